// What the library knows about one drive variable: its name, its flags, the first logic version
// that has it, how its value is converted and which unit text goes with it.
#pragma once

#include <array>
#include <cstdint>

#include "tamrix/catalogue/conversion_code.h"

namespace tamrix {

enum class Flag : uint8_t {
  kReadOnly = 0,
  kUserLevel = 1,        // a user parameter; clear: a manufacturer parameter
  kNvParameter = 2,      // held in non-volatile memory, part of a parameter set
  kNetworkWritable = 3,  // written when a user set goes to the drive over the network
  kUserOnSerial = 4,     // offered to the user on the serial link
  kUserOnNetwork = 5,    // offered to the user on the network link
  kStaticVariable = 6,
  kQrvSelect = 7,        // a motor parameter the drive can take from the feedback device
  kQrvSelector = 8,      // the variable that makes that choice
  kEnabledUnchange = 9,  // not to be changed while the drive is enabled
  kUnused10 = 10,
  kListed = 11,
  kPresented = 12,   // as the user sees it and parameter files carry it
  kTransferred = 13, // carried when parameter sets move
};

// A definition's flags as bits, spelt with the flags' names: kListed | kPresented.
constexpr uint16_t Bit(Flag flag) { return static_cast<uint16_t>(1u << static_cast<int>(flag)); }
constexpr uint16_t operator|(Flag a, Flag b) { return static_cast<uint16_t>(Bit(a) | Bit(b)); }
constexpr uint16_t operator|(uint16_t bits, Flag b) { return static_cast<uint16_t>(bits | Bit(b)); }

// Unit text index: (command source is PWM ? 2 : 0) + (active units are torque ? 1 : 0).
inline constexpr int kUnitTextCount = 4;

struct VariableDefinition {
  uint32_t id;
  const char* name;  // null only in the terminator
  uint16_t flags;    // bit k is flag k
  int32_t minLogicVersion;
  Conversion conversion;
  std::array<const char*, kUnitTextCount> unitTexts;
  const char* description;

  bool Has(Flag flag) const { return (flags & Bit(flag)) != 0; }
};

inline constexpr size_t kVariableCount = 159;
inline constexpr size_t kCatalogueEntryCount = kVariableCount + 1;  // with the terminator

// The catalogue in its fixed order, terminator last.
const std::array<VariableDefinition, kCatalogueEntryCount>& VariableTable();

}  // namespace tamrix
