#include "tamrix/access/variable_dictionary.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "platform/c_locale.h"
#include "status/drive_status.h"
#include "tamrix/access/current_limit_steps.h"
#include "tamrix/access/offline_values.h"
#include "tamrix/access/online_access.h"
#include "tamrix/access/parameter_files.h"
#include "tamrix/access/parameter_sets.h"
#include "tamrix/access/register_map.h"
#include "tamrix/access/unit_scaling.h"
#include "tamrix/access/variable_access.h"
#include "tamrix/catalogue/value_strings.h"
#include "tamrix/catalogue/variable_catalogue.h"

namespace tamrix {

const std::array<CurrentLimitEntry, 2>& VariableDictionary::CurrentLimitEntries() {
  static constexpr auto kFollowNodeLogic = [](OfflineValues& offline, CurrentLimit limit,
                                              int node) {
    const int32_t version = offline.registers_.LogicVersionOf(node, offline.Configuration());
    LayoutPolicy::ApplyConversionLayout(offline.layouts_, limit, version);
  };
  static constexpr auto kProperties = [](OfflineValues& offline, CurrentLimit limit,
                                         std::string_view limitName, const PropertyScale& scale,
                                         VariableProperties& p) {
    return offline.CurrentLimitProperties(limit, limitName, scale, p);
  };
  static constexpr auto kPutText = [](ParameterFiles& files, CurrentLimit limit,
                                      const TextPut& put) {
    return files.PutCurrentLimit(put, limit);
  };
  static constexpr auto kFollowDriveLogic = [](OnlineAccess& online, CurrentLimit limit,
                                               bool setLayout) {
    int32_t version = 0;
    if (setLayout) {
      if (online.registers_.ReadRegister("LogicVer", version) != status::kOk) return;
    } else {
      double value = 0.0;
      if (online.ReadVariableOnline("LogicVer", value) != status::kOk) return;
      version = TruncToInt(value);
    }
    LayoutPolicy::ApplyConversionLayout(online.layouts_, limit, version);
    if (setLayout) LayoutPolicy::ApplyRegisterLayout(online.layouts_, limit, version);
  };
  static constexpr auto kTranslate = [](ParameterSets& sets, CurrentLimit limit,
                                        const VariableDefinition& variable, int node,
                                        int32_t nodeVersion, int32_t driveVersion) {
    return sets.TranslateCurrentLimit(variable, limit, node, nodeVersion, driveVersion);
  };
  static constexpr auto kRestore = [](ParameterSets& sets, CurrentLimit limit,
                                      const VariableDefinition& variable, int node,
                                      int32_t nodeVersion, bool changed) {
    LayoutPolicy::ApplyRegisterLayout(sets.layouts_, limit, nodeVersion);
    if (changed) {
      sets.StoreCached(variable.name, node, sets.savedCurrentLimits_[static_cast<size_t>(limit)]);
    }
  };
  static constexpr auto kFollowRegisterLayout = [](RegisterMap& registers, CurrentLimit limit,
                                                   bool restoreNew) {
    const auto version = registers.LiveLogicVersion();
    if (!version) return;
    if (LayoutPolicy::OldCurrentLimits(*version) || restoreNew) {
      LayoutPolicy::ApplyRegisterLayout(registers.layouts_, limit, *version);
    }
  };
  static constexpr auto kNvValue = [](RegisterMap& registers, CurrentLimit limit,
                                      std::string_view limitName, int32_t raw) {
    const RegisterEntry* entry = registers.FindRegister(limitName);
    if (entry == nullptr || registers.InForce(*entry).formatCode == kFormatOldCurrentLimit) {
      return raw;
    }
    if (const auto version = registers.LiveLogicVersion();
        version && LayoutPolicy::OldCurrentLimits(*version)) {
      return OldCurrentLimitCode(limit == CurrentLimit::kMinus, raw);
    }
    return raw;
  };
  // In the order of CurrentLimit.
  static constexpr std::array<CurrentLimitEntry, 2> kLimits = {{
      {"ILmtPlus", CurrentLimit::kPlus, kFollowNodeLogic, kProperties, kPutText, kFollowDriveLogic,
       kTranslate, kRestore, kFollowRegisterLayout, kNvValue},
      {"ILmtMinus", CurrentLimit::kMinus, kFollowNodeLogic, kProperties, kPutText, kFollowDriveLogic,
       kTranslate, kRestore, kFollowRegisterLayout, kNvValue},
  }};
  return kLimits;
}

const CurrentLimitEntry* VariableDictionary::CurrentLimitEntryNamed(std::string_view name) {
  for (const CurrentLimitEntry& entry : CurrentLimitEntries()) {
    if (name == entry.name) return &entry;
  }
  return nullptr;
}

const CurrentLimitEntry& VariableDictionary::CurrentLimitEntryOf(CurrentLimit limit) {
  return CurrentLimitEntries()[static_cast<size_t>(limit)];
}

const DeadBandEntry& VariableDictionary::DeadBand() {
  static constexpr DeadBandEntry kDeadBand = {
      "DeadBand", [](const VariableLayouts& layouts, RegisterEntry& laid) {
        const bool wide = layouts.DeadBandLayout() == kDeadBandWide;
        laid.msbPosition = wide ? 5 : 4;
        laid.bitWidth = layouts.DeadBandWidth();
        laid.maxA = laid.maxB = wide ? 63 : 31;
      }};
  return kDeadBand;
}

const VariableEntry* VariableDictionary::EntryOf(Conversion code) {
  const ConversionRule* rule = FindConversion(code);
  return rule == nullptr ? nullptr : &EntryOf(rule->shape);
}

const VariableEntry& VariableDictionary::EntryOf(Shape shape) {
  // Shared by several shapes.
  static constexpr auto kReadRegister = [](VariableAccess&, const ValueCall& call,
                                           double& value) {
    int32_t raw = 0;
    if (const int32_t r = call.store.Read(call.name, raw); r != status::kOk) return r;
    value = raw;
    return status::kOk;
  };
  static constexpr auto kReadScaled = [](VariableAccess& access, const ValueCall& call,
                                         double& value) {
    RawStore& store = call.store;
    int32_t raw = 0;
    if (const int32_t r = store.Read(call.name, raw); r != status::kOk) return r;
    // Live, a gain or filter read in the format of the wrong logic would be a wrong value
    // reported read: a drive that does not tell its version gives the status of that read.
    return access.scaling_.RawToEng(call.code, store.Units(), store.Model(), raw, store.Node(),
                                    value, store.Live());
  };
  static constexpr auto kWriteScaled = [](VariableAccess& access, const ValueCall& call,
                                          double value) {
    RawStore& store = call.store;
    int32_t raw = 0;
    // Live, a gain or filter value in the format of the wrong logic would be written and
    // reported set: a drive that does not tell its version gets nothing.
    if (const int32_t r = access.scaling_.EngToRaw(call.code, store.Units(), store.Model(), value,
                                                   store.Node(), raw, store.Live());
        r != status::kOk) {
      return r;
    }
    return store.Write(call.name, raw);
  };
  static constexpr auto kRegisterRange = [](OfflineValues& offline, const PropertiesCall& call,
                                            VariableProperties& p) {
    int32_t min = 0, max = 0, cached = 0;
    if (!offline.registers_.GetRegisterRange(call.name, call.scale.units, min, max, cached)) {
      return status::kInvalidParameter;
    }
    p = {call.code, static_cast<double>(min), static_cast<double>(max),
         static_cast<double>(cached)};
    return status::kOk;
  };
  static constexpr auto kConvertedRange = [](OfflineValues& offline, const PropertiesCall& call,
                                             VariableProperties& p) {
    return offline.ConvertedRange(call.code, call.name, call.scale, p);
  };
  static constexpr auto kTextAsChoice = [](ParameterFiles& files, const TextCall& call) {
    return files.PutChoice(call.put, call.put.text);
  };
  static constexpr auto kNoValue = [](VariableAccess&, const ValueCall&, double) {
    return status::kWrongDataType;
  };
  static constexpr auto kNoText = [](ParameterFiles&, const TextCall&) {
    return status::kInvalidParameter;
  };
  static constexpr auto kChoiceLine = [](ParameterFiles& files, const TextGetCall& call,
                                         std::string& out) {
    return files.AppendLine(call, TextForm::kChoiceText, 0, out);
  };
  static constexpr auto kCommandLine = [](ParameterFiles& files, const TextGetCall& call,
                                          std::string& out) {
    return files.AppendCommandLine(call, out);
  };

  static constexpr std::array<VariableEntry, 8> kEntries = {{
      {Shape::kRegister, kReadRegister,
       [](VariableAccess&, const ValueCall& call, double value) {
         return call.store.Write(call.name, TruncToInt(value));
       },
       kRegisterRange, kTextAsChoice, kChoiceLine},
      {Shape::kModel,
       [](VariableAccess&, const ValueCall& call, double& value) {
         return call.store.ReadModel(call.name, value);
       },
       [](VariableAccess&, const ValueCall& call, double value) {
         return call.store.WriteModel(call.name, TruncToInt(value));
       },
       kRegisterRange, kTextAsChoice, kChoiceLine},
      {Shape::kAuxFBType,
       [](VariableAccess& access, const ValueCall& call, double& value) {
         return access.GetAuxFBType(call.store, value);
       },
       [](VariableAccess& access, const ValueCall& call, double value) {
         return access.PutAuxFBType(call.store, value);
       },
       [](OfflineValues&, const PropertiesCall& call, VariableProperties& p) {
         p = {call.code, 0.0, 6.0, 1.0};
         return status::kOk;
       },
       [](ParameterFiles& files, const TextCall& call) {
         const TextPut& put = call.put;
         const int32_t type =
             ValueStrings(files.facts_).ValueOfFileText(put.name, put.text, put.node);
         if (type == kNotEnumerated) return status::kInvalidParameter;
         if (type == kNoSuchEntry) return status::kOutOfRange;
         NodeCopy copy(files.registers_, files.Configuration().Node(put.node), put.node);
         return files.variables_.Put(call.definition, put.name, copy, type);
       },
       [](ParameterFiles& files, const TextGetCall& call, std::string& out) {
         // The auxiliary encoder is the network variant's.
         if (call.get.driveType != kDriveTypeNetwork) return status::kOk;
         return files.AppendLine(call, TextForm::kChoiceText, 0, out);
       }},
      {Shape::kScaled, kReadScaled, kWriteScaled, kConvertedRange,
       [](ParameterFiles& files, const TextCall& call) {
         return files.PutScaled(call.put, call.code);
       },
       [](ParameterFiles& files, const TextGetCall& call, std::string& out) {
         // The electronic gearing exists on the serial variant, the auxiliary encoder on the
         // network one.
         const int32_t type = call.get.driveType;
         if (call.ruleCode == Conversion::kGearOut || call.ruleCode == Conversion::kGearIn) {
           if (type != kDriveTypeSerial) return status::kOk;
           return files.AppendLine(call, TextForm::kFixedPoint, 0, out);
         }
         if (call.ruleCode == Conversion::kAuxDivisor) {
           if (type != kDriveTypeNetwork) return status::kOk;
           return files.AppendLine(call, TextForm::kFixedPoint, 0, out);
         }
         if (ParameterFiles::IsFeedbackDivisor(call.definition)) {
           return files.AppendLine(call, TextForm::kWholeNumber, 0, out);
         }
         return files.AppendCommandLine(call, out);
       }},
      {Shape::kPwmRegister, kReadScaled,
       [](VariableAccess& access, const ValueCall& call, double value) {
         if (call.store.Live()) return access.PutOnePwmRegister(call.ruleCode, call.store, value);
         return kWriteScaled(access, call, value);
       },
       kConvertedRange, kNoText, kCommandLine},
      {Shape::kCommandPair,
       [](VariableAccess& access, const ValueCall& call, double& value) {
         return access.GetCommandPair(call.ruleCode, call.store, value);
       },
       [](VariableAccess& access, const ValueCall& call, double value) {
         return access.PutCommandPair(call.ruleCode, call.store, value);
       },
       [](OfflineValues& offline, const PropertiesCall& call, VariableProperties& p) {
         return offline.CommandPairProperties(call.ruleCode, call.command, call.scale, p);
       },
       [](ParameterFiles& files, const TextCall& call) {
         // Gain and offset wait for the end step, which turns them into the PWM pair together.
         (call.ruleCode == Conversion::kCommandGain ? files.pending_.gain
                                                    : files.pending_.offset) =
             platform::LeadingNumberInCLocale(std::string(call.put.text));
         return status::kOk;
       },
       kCommandLine},
      {Shape::kExtFaults,
       [](VariableAccess& access, const ValueCall& call, double& value) {
         if (!call.store.Live()) return status::kWrongDataType;
         return access.GetExtFaults(call.store, value);
       },
       kNoValue,
       [](OfflineValues&, const PropertiesCall&, VariableProperties& p) {
         p = {Conversion::kChoice, 0.0, 31.0, 0.0};
         return status::kOk;
       },
       kNoText, kCommandLine},
      {Shape::kHeatSinkTrip,
       [](VariableAccess& access, const ValueCall& call, double& value) {
         // A reading of the trip setting's own register, in its units.
         RawStore& store = call.store;
         if (!store.Live()) return status::kWrongDataType;
         int32_t raw = 0;
         if (const int32_t r = store.Read("HstSet", raw); r != status::kOk) return r;
         return access.scaling_.RawToEng(Conversion::kHeatSinkTrip, store.Units(), store.Model(),
                                         raw, store.Node(), value);
       },
       kNoValue,
       [](OfflineValues& offline, const PropertiesCall& call, VariableProperties& p) {
         return offline.ConvertedRange(Conversion::kHeatSinkTrip, "HstSet", call.scale, p);
       },
       kNoText, kCommandLine},
  }};
  static_assert([] {
    for (size_t i = 0; i < kEntries.size(); ++i) {
      if (static_cast<size_t>(kEntries[i].shape) != i) return false;
    }
    return true;
  }(), "the entries stand in the order of the shapes");
  return kEntries[static_cast<size_t>(shape)];
}

}  // namespace tamrix
