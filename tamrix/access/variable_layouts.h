// The layouts that follow the drive's logic and persist between calls, held in one place:
//  - each current limit's register layout: from logic 3 a byte register of its own (84, 85) on a
//    percentage scale, before it two-bit fields of register 13 holding one of four steps;
//  - each current limit's conversion: the percentage (43, 44) or the step (a choice);
//  - DeadBand's field: five bits wide, or six from logic version byte 3.
// The register layout and the conversion of a limit are set at different moments (a write checks
// its range in the layout the entry has, a read puts the layout back), so they are kept apart.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "tamrix/access/conversion.h"

namespace tamrix {

struct VariableDefinition;

enum class CurrentLimit : size_t { kPlus = 0, kMinus = 1 };
enum class CurrentLimitLayout { kOld, kNew };

// DeadBand is five bits wide in the narrow layout, six in the wide one.
inline constexpr int kDeadBandNarrow = 1;
inline constexpr int kDeadBandWide = 2;

class VariableLayouts {
 public:
  CurrentLimitLayout RegisterLayout(CurrentLimit limit) const { return registers_[Index(limit)]; }
  void SetRegisterLayout(CurrentLimit limit, CurrentLimitLayout layout) {
    registers_[Index(limit)] = layout;
  }

  CurrentLimitLayout ConversionLayout(CurrentLimit limit) const {
    return conversions_[Index(limit)];
  }
  void SetConversionLayout(CurrentLimit limit, CurrentLimitLayout layout) {
    conversions_[Index(limit)] = layout;
  }
  // The conversion a limit is read and written with now.
  static Conversion ConversionFor(CurrentLimit limit, CurrentLimitLayout layout) {
    if (layout == CurrentLimitLayout::kOld) return Conversion::kChoice;
    return limit == CurrentLimit::kMinus ? Conversion::kCurrentLimitMinus
                                         : Conversion::kCurrentLimitPlus;
  }
  // The conversion of a definition as it is in force now: the catalogue's, or for a current
  // limit the one its conversion layout gives.
  Conversion ConversionOf(const VariableDefinition& definition) const;

  // kDeadBandNarrow or kDeadBandWide.
  int DeadBandLayout() const { return deadBand_; }
  // False for a layout other than the two.
  bool SetDeadBandLayout(int layout) {
    if (layout != kDeadBandNarrow && layout != kDeadBandWide) return false;
    deadBand_ = layout;
    return true;
  }
  int DeadBandWidth() const { return deadBand_ == kDeadBandWide ? 6 : 5; }

 private:
  static size_t Index(CurrentLimit limit) { return static_cast<size_t>(limit); }

  // As the tables give them: the new layouts and the narrow DeadBand.
  std::array<CurrentLimitLayout, 2> registers_{CurrentLimitLayout::kNew, CurrentLimitLayout::kNew};
  std::array<CurrentLimitLayout, 2> conversions_{CurrentLimitLayout::kNew,
                                                 CurrentLimitLayout::kNew};
  int deadBand_ = kDeadBandNarrow;
};

// The one place that decides which layouts a drive's logic gives. The current limits follow the
// logic version (the LogicVer register, or the version a node records); DeadBand follows the
// major version byte of the motor-data window, which is read at other moments. Callers apply the
// part of the answer their moment needs: a range check before a write takes only the register
// layout, a read of a node only the conversion, and so on.
class LayoutPolicy {
 public:
  // Old (a step of four in register 13) before logic 3, the percentage registers from it on.
  static constexpr CurrentLimitLayout CurrentLimitsFor(int32_t logicVersion) {
    return logicVersion < 3 ? CurrentLimitLayout::kOld : CurrentLimitLayout::kNew;
  }
  static constexpr bool OldCurrentLimits(int32_t logicVersion) {
    return CurrentLimitsFor(logicVersion) == CurrentLimitLayout::kOld;
  }
  // Wide from major version 3 on; the special builds (128 and up, shown as "S" versions) keep
  // it narrow.
  static constexpr int DeadBandFor(uint8_t majorVersionByte) {
    return majorVersionByte >= 3 && majorVersionByte <= 127 ? kDeadBandWide : kDeadBandNarrow;
  }

  static void ApplyRegisterLayout(VariableLayouts& layouts, CurrentLimit limit,
                                  int32_t logicVersion) {
    layouts.SetRegisterLayout(limit, CurrentLimitsFor(logicVersion));
  }
  static void ApplyRegisterLayouts(VariableLayouts& layouts, int32_t logicVersion) {
    ApplyRegisterLayout(layouts, CurrentLimit::kPlus, logicVersion);
    ApplyRegisterLayout(layouts, CurrentLimit::kMinus, logicVersion);
  }
  static void ApplyConversionLayout(VariableLayouts& layouts, CurrentLimit limit,
                                    int32_t logicVersion) {
    layouts.SetConversionLayout(limit, CurrentLimitsFor(logicVersion));
  }
  static void ApplyDeadBand(VariableLayouts& layouts, uint8_t majorVersionByte) {
    layouts.SetDeadBandLayout(DeadBandFor(majorVersionByte));
  }
};

}  // namespace tamrix
