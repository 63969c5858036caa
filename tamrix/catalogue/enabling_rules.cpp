#include "tamrix/catalogue/enabling_rules.h"

#include <unordered_map>

#include "status/drive_status.h"
#include "tamrix/catalogue/drive_configuration.h"
#include "tamrix/catalogue/parameter_availability.h"

namespace tamrix {
namespace {

using S = EnablingSetting;

// The variables holding the settings, in the order of EnablingSetting.
constexpr std::array<std::string_view, kEnablingSettingCount> kSettingNames = {
    "OpMode",      "SetupS2-1", "SetupS2-2", "CmdSrc",   "FBSrc",
    "SelQRVParam", "PosCmdSrc", "FbType",    "CommMode", "AuxFBType"};

// "FbType" value of the QRV feedback device; "AuxFBType" values of the EnDat 2.1 and Mitutoyo
// auxiliary encoders; the "FBSrc" value of feedback through the option card; "CommMode" values.
constexpr double kFbTypeQrv = 15.0;
constexpr double kAuxFbEnDat21 = 4.0;
constexpr double kAuxFbMitutoyo = 6.0;
constexpr int32_t kFbSrcOptionCard = 1;
constexpr int32_t kCommModeBySwitchS22 = 0;
constexpr int32_t kCommModeQrv = 1;
constexpr int32_t kCmdSrcCommandVariable = 2;

// Operating modes.
constexpr int32_t kOpModeTorque = 0;
constexpr int32_t kOpModeVelocity = 1;
constexpr int32_t kOpModeBySwitchS21 = 2;
constexpr int32_t kOpModePosition = 3;

bool BelowPositionMode(int32_t opMode) {
  return opMode == kOpModeTorque || opMode == kOpModeVelocity || opMode == kOpModeBySwitchS21;
}

// Network firmware lines whose drives cannot take their motor parameters from the QRV device on
// logic older than 4 (the firmware text without its minor number and letter).
bool FirmwareWithoutQrvSelection(std::string_view firmware) {
  if (firmware.size() < 2) return false;
  const std::string_view line = firmware.substr(0, firmware.size() - 2);
  return line == "100." || line == "102." || line == "103." || line == "104." || line == "106.";
}

int32_t Enabled(EnablingQuery& q, bool enabled) {
  return q.Answer(enabled ? kParamEnabled : kParamDisabled);
}

// Motor data taken from the QRV device when "SelQRVParam" is 1 is not the user's to set.
int32_t UnlessQrvSelected(EnablingQuery& q) {
  int32_t selected = 0;
  if (!q.Raw(S::kSelQRVParam, selected)) return q.Failed();
  return Enabled(q, selected != 1);
}

// Variables that only matter while the QRV device is in use: not with feedback through the
// option card, and only while commutation comes from the QRV device.
int32_t WhileQrvDeviceInUse(EnablingQuery& q) {
  if (q.Network()) {
    double source = 0.0;
    if (!q.Value(S::kFBSrc, source)) return q.Failed();
    if (source == kFbSrcOptionCard) return q.Answer(kParamDisabled);
  }
  int32_t commutation = 0;
  if (!q.Raw(S::kCommMode, commutation)) return q.Failed();
  if (commutation == kCommModeQrv) return q.Answer(kParamEnabled);
  if (commutation != kCommModeBySwitchS22) return q.Answer(kParamDisabled);
  // Commutation chosen by setup switch S2-2: the drive's switch; an offline node may have either
  // position.
  if (!q.Live()) return q.Answer(kParamEnabled);
  int32_t s22 = 0;
  if (!q.Raw(S::kSetupS22, s22)) return q.Failed();
  return Enabled(q, s22 != 0);
}

// Disabled in torque mode; in the mode chosen by setup switch S2-1, only while the switch selects
// velocity.
int32_t OutsideTorqueMode(EnablingQuery& q, int32_t opMode) {
  if (opMode == kOpModeTorque) return q.Answer(kParamDisabled);
  if (!q.Serial() || opMode != kOpModeBySwitchS21) return q.Answer(kParamEnabled);
  int32_t s21 = 0;
  if (!q.Raw(S::kSetupS21, s21)) return q.Failed();
  return Enabled(q, s21 == 0);
}

constexpr uint32_t kVariant = kEnablingFactVariant;

// One row per group of variables that answer alike.
constexpr EnablingRule kRules[] = {
    {{"ARF0", "ARF1"}, {S::kOpMode, S::kSetupS21}, kVariant,
     [](EnablingQuery& q) {
       int32_t opMode = 0;
       if (!q.Raw(S::kOpMode, opMode)) return q.Failed();
       if (q.Serial()) {
         if (opMode == kOpModeVelocity || opMode == kOpModePosition) {
           return q.Answer(kParamEnabled);
         }
         if (opMode != kOpModeBySwitchS21) return q.Answer(kParamDisabled);
         int32_t s21 = 0;
         if (!q.Raw(S::kSetupS21, s21)) return q.Failed();
         return Enabled(q, s21 == 0);
       }
       if (q.Network()) {
         return Enabled(q, opMode == kOpModeVelocity || opMode == kOpModeBySwitchS21);
       }
       return drive_status::kNoSuchVariant;  // `enabled` stays 1
     }},

    {{"CmdInNullEnb"}, {}, kVariant, [](EnablingQuery& q) { return Enabled(q, !q.Network()); }},

    {{"Command"}, {S::kCmdSrc}, kVariant,
     [](EnablingQuery& q) {
       if (!q.Serial()) return q.Answer(kParamDisabled);
       int32_t source = 0;
       if (!q.Raw(S::kCmdSrc, source)) return q.Failed();
       return Enabled(q, source == kCmdSrcCommandVariable);
     }},

    {{"CommMode"}, {S::kFBSrc}, kVariant,
     [](EnablingQuery& q) {
       if (!q.Network()) return q.Answer(kParamEnabled);
       int32_t source = 0;
       if (!q.Raw(S::kFBSrc, source)) return q.Failed();
       return Enabled(q, source != kFbSrcOptionCard);
     }},

    // Motor data the drive can take from the QRV device.
    {{"I2TF0", "I2TTrip", "ILmtMinus", "ILmtPlus", "KIP", "DPoles"},
     {S::kSelQRVParam, S::kFBSrc},
     kVariant,
     [](EnablingQuery& q) {
       if (q.Serial()) return UnlessQrvSelected(q);
       if (!q.Network()) return q.Answer(kParamDisabled);
       int32_t source = 0;
       if (!q.Raw(S::kFBSrc, source)) return q.Failed();
       return source == 0 ? UnlessQrvSelected(q) : q.Answer(kParamEnabled);
     }},

    {{"EncOut", "EncOutPPR"}, {S::kOpMode, S::kPosCmdSrc}, kVariant,
     [](EnablingQuery& q) {
       int32_t opMode = 0;
       if (!q.Raw(S::kOpMode, opMode)) return q.Failed();
       if (!q.Serial() || opMode != kOpModePosition) return q.Answer(kParamEnabled);
       int32_t source = 0;
       if (!q.Raw(S::kPosCmdSrc, source)) return q.Failed();
       return Enabled(q, source != 0);
     }},

    {{"GearIn", "GearOut"}, {S::kOpMode}, kVariant,
     [](EnablingQuery& q) {
       int32_t opMode = 0;
       if (!q.Raw(S::kOpMode, opMode)) return q.Failed();
       if (q.Serial()) return Enabled(q, !BelowPositionMode(opMode));
       return q.Answer(q.Network() ? kParamNotApplicable : kParamDisabled);
     }},

    {{"KPP", "KVFF", "PosCmdSrc", "PosErrorMax"}, {S::kOpMode}, kVariant,
     [](EnablingQuery& q) {
       int32_t opMode = 0;
       if (!q.Raw(S::kOpMode, opMode)) return q.Failed();
       return Enabled(q, q.Serial() && !BelowPositionMode(opMode));
     }},

    {{"KVI"}, {S::kOpMode, S::kSetupS21}, kVariant,
     [](EnablingQuery& q) {
       int32_t opMode = 0;
       if (!q.Raw(S::kOpMode, opMode)) return q.Failed();
       return OutsideTorqueMode(q, opMode);
     }},

    {{"KVP"}, {S::kOpMode, S::kSelQRVParam, S::kSetupS21, S::kFBSrc}, kVariant,
     [](EnablingQuery& q) {
       int32_t opMode = 0;
       if (!q.Raw(S::kOpMode, opMode)) return q.Failed();
       if (opMode == kOpModeTorque) return q.Answer(kParamDisabled);
       if (q.Serial()) {
         if (opMode == kOpModeVelocity || opMode == kOpModePosition) return UnlessQrvSelected(q);
         if (opMode != kOpModeBySwitchS21) return q.Answer(kParamEnabled);
         int32_t selected = 0;
         if (!q.Raw(S::kSelQRVParam, selected)) return q.Failed();
         if (selected != 0) return q.Answer(kParamDisabled);
         return OutsideTorqueMode(q, opMode);
       }
       if (!q.Network()) return q.Answer(kParamDisabled);
       int32_t source = 0;
       if (!q.Raw(S::kFBSrc, source)) return q.Failed();
       return source != 0 ? q.Answer(kParamEnabled) : UnlessQrvSelected(q);
     }},

    // Whether the drive can take its motor parameters from the QRV device at all: on logic 4 when
    // the motor's feedback is a QRV device; on older logic unless the firmware is one of the
    // network lines without it.
    {{"SelQRVParam"},
     {S::kFbType, S::kCommMode, S::kSetupS22, S::kFBSrc},
     kVariant | kEnablingFactLogic | kEnablingFactFirmware,
     [](EnablingQuery& q) {
       if (q.IsLogic4()) {
         double feedback = 0.0;
         if (!q.Value(S::kFbType, feedback)) return q.Failed();
         if (feedback != kFbTypeQrv) return q.Answer(kParamDisabled);
       } else {
         const std::string& firmware = q.Firmware();
         // The error number the front end knows this answer by.
         if (firmware.size() < 3) return drive_status::kNoFirmwareText;
         if (FirmwareWithoutQrvSelection(firmware)) return q.Answer(kParamDisabled);
       }
       return WhileQrvDeviceInUse(q);
     }},

    {{"QRVSpan", "QRVExtFaults", "QRVPosMT", "QRVDiag"},
     {S::kCommMode, S::kSetupS22, S::kFBSrc},
     kVariant,
     WhileQrvDeviceInUse},

    {{"EnDatNumClks", "EnDatDistMT"}, {S::kAuxFBType}, kVariant,
     [](EnablingQuery& q) {
       if (q.Serial()) return q.Answer(kParamNotApplicable);
       double type = 0.0;
       if (!q.Value(S::kAuxFBType, type)) return q.Failed();
       return Enabled(q, type == kAuxFbEnDat21 || type == kAuxFbMitutoyo);
     }},

    {{"AuxFBDivisor"}, {S::kAuxFBType}, kVariant,
     [](EnablingQuery& q) {
       if (q.Serial()) return q.Answer(kParamNotApplicable);
       double type = 0.0;
       if (!q.Value(S::kAuxFBType, type)) return q.Failed();
       return Enabled(q, type != kAuxFbEnDat21);
     }},

    {{"EnDatPPR"}, {S::kAuxFBType}, kVariant,
     [](EnablingQuery& q) {
       if (q.Serial()) return q.Answer(kParamDisabled);
       double type = 0.0;
       if (!q.Value(S::kAuxFBType, type)) return q.Failed();
       return Enabled(q, type == kAuxFbEnDat21);
     }},

    // The logic update's registers.
    {{"ISPConfig", "ISPEnable", "ISPErase", "ISPProgram", "ISPVerify"}, {}, 0,
     [](EnablingQuery& q) { return q.Answer(kParamNotApplicable); }},

    // The option card's auxiliary feedback settings and faults.
    {{"AuxFBType", "FBSrc", "AFBDivisorSrc", "AFBEnDatEnb", "AFBSrc", "AFBHallsDis", "AuxFBComAng",
      "AuxFBEnDatFlt", "AuxFBHallFlt", "AuxFBPTCFlt", "AuxFBSCDFlt"},
     {},
     kVariant,
     [](EnablingQuery& q) {
       if (q.Serial()) return q.Answer(kParamNotApplicable);
       return Enabled(q, q.Network());
     }},

    {{"VerLW", "AuxFBMitFlt", "AuxFBMitAlrm", "FAULTHISPNTR", "FaultHistory"}, {}, 0,
     [](EnablingQuery& q) { return q.Answer(kParamDisabled); }},
};

// The longest list of settings as text, with its terminator: what a caller's buffer must hold.
constexpr size_t LongestSettingsText() {
  size_t longest = 0;
  for (const EnablingRule& rule : kRules) {
    size_t size = 1;
    for (const EnablingSetting setting : rule.settings) {
      size += kSettingNames[static_cast<size_t>(setting)].size() + (size > 1 ? 1 : 0);
    }
    longest = size > longest ? size : longest;
  }
  return longest;
}
static_assert(LongestSettingsText() <= TAMRIX_ENABLING_SETTINGS_SIZE);

const std::unordered_map<std::string_view, const EnablingRule*>& RuleIndex() {
  static const auto* const index = [] {
    auto* built = new std::unordered_map<std::string_view, const EnablingRule*>();
    for (const EnablingRule& rule : kRules) {
      for (const std::string_view variable : rule.variables) built->emplace(variable, &rule);
    }
    return built;
  }();
  return *index;
}

}  // namespace

std::string_view EnablingSettingName(EnablingSetting setting) {
  return kSettingNames[static_cast<size_t>(setting)];
}

bool EnablingQuery::Serial() { return Variant() == kDriveTypeSerial; }

bool EnablingQuery::Network() { return Variant() == kDriveTypeNetwork; }

int32_t EnablingQuery::Variant() {
  if (!variantRead_) {
    variant_ = reader_.Variant();
    variantRead_ = true;
  }
  return variant_;
}

bool EnablingQuery::Ok(int32_t status) {
  failed_ = status;
  return status == drive_status::kOk;
}

int32_t EnablingQuery::Answer(int32_t enabled) {
  enabled_ = enabled;
  return drive_status::kOk;
}

std::span<const EnablingRule> EnablingRules() { return kRules; }

const EnablingRule* FindEnablingRule(std::string_view variable) {
  const auto& index = RuleIndex();
  const auto found = index.find(variable);
  return found == index.end() ? nullptr : found->second;
}

std::optional<DecidingSettings> DecidingSettingsOf(std::string_view variable) {
  // Every catalogue variable has a row of the version support table, under its exact spelling.
  if (FindVersionSupportRow(variable) == nullptr) return std::nullopt;
  DecidingSettings deciding;
  if (const EnablingRule* rule = FindEnablingRule(variable); rule != nullptr) {
    for (const EnablingSetting setting : rule->settings) {
      if (deciding.count++ > 0) deciding.text += ';';
      deciding.text += EnablingSettingName(setting);
    }
  }
  return deciding;
}

}  // namespace tamrix
