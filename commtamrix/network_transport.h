// What the register commands need of a motion-network node: four byte-level operations, each
// reporting success as true.
#pragma once

#include <cstdint>

#include "status/link_type.h"

namespace commtamrix {

class NetworkTransport {
 public:
  virtual ~NetworkTransport() = default;
  virtual bool ReadFPGAByte(uint32_t address, uint8_t& value) = 0;
  virtual bool WriteFPGAByte(uint32_t address, uint8_t value) = 0;
  virtual bool ReadISPStatus(uint8_t& value) = 0;
  virtual bool WriteISPByte(uint8_t value) = 0;
};

using link_type::LinkType;

// Which link the register commands run over.
struct LinkState {
  LinkType type = LinkType::kSerial;
  NetworkTransport* transport = nullptr;  // the current network transport, if any
};

}  // namespace commtamrix
