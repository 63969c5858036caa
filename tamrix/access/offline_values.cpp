#include "tamrix/access/offline_values.h"

#include <utility>

#include "tamrix/access/drive_configuration_access.h"
#include "tamrix/access/status.h"
#include "tamrix/access/unit_scaling.h"
#include "tamrix/catalogue/value_strings.h"
#include "tamrix/library.h"

namespace tamrix {
namespace {

// A current limit on old logic is one of four choices.
constexpr int32_t kCodeOldCurrentLimit = static_cast<int32_t>(Conversion::kChoice);

bool IsCurrentLimit(std::string_view name) { return name == "ILmtPlus" || name == "ILmtMinus"; }

int32_t NewCurrentLimitCode(std::string_view name) {
  return name == "ILmtMinus" ? kFormatCurrentLimitMinus : kFormatCurrentLimitPlus;
}

}  // namespace

void OfflineValues::ApplyCurrentLimitRule(std::string_view name, int node) {
  if (!IsCurrentLimit(name)) return;
  int32_t version = 0;
  if (node == 0) {
    if (library_.registers.ReadRegister("LogicVer", version) != status::kOk) version = 0;
  } else {
    version = library_.configuration().Node(node).logicVersion;
  }
  library_.layouts.SetConversionLayout(*CurrentLimitNamed(name), CurrentLimitLayoutFor(version));
}

int32_t OfflineValues::GetOfflineValue(std::string_view name, int node, double& value) {
  ApplyCurrentLimitRule(name, node);
  const VariableDefinition* definition = library_.catalogue.find(name);
  if (definition == nullptr) return status::kInvalidParameter;
  NodeCopy copy(library_.registers, library_.configuration().Node(node), node);
  return library_.variables.Get(*definition, name, copy, value);
}

int32_t OfflineValues::PutOfflineValue(std::string_view name, double value, int node) {
  const VariableDefinition* definition = library_.catalogue.find(name);
  if (definition == nullptr) return status::kInvalidParameter;
  NodeCopy copy(library_.registers, library_.configuration().Node(node), node);
  return library_.variables.Put(*definition, name, copy, value);
}

int32_t OfflineValues::GetProperties(std::string_view name, int node, VariableProperties& p) {
  RegisterMap& registers = library_.registers;
  DriveConfiguration& configuration = library_.configuration();
  const int32_t model = node == 0 ? configuration.onlineModel : configuration.Node(node).model;
  const int32_t units = node == 0 ? configuration.onlineUnits : configuration.Node(node).activeUnits;
  UnitScaling& scaling = library_.scaling;

  if (IsCurrentLimit(name)) {
    const CurrentLimit limit = *CurrentLimitNamed(name);
    const int32_t newCode = NewCurrentLimitCode(name);
    if (node == 0) {
      int32_t version = 0;
      if (registers.ReadRegister("LogicVer", version) != status::kOk) version = 0;
      registers.SetILmtPlusLayout(version);
      registers.SetILmtMinusLayout(version);
      library_.layouts.SetConversionLayout(limit, CurrentLimitLayoutFor(version));
      int32_t min = 0, max = 0, cached = 0;
      if (!registers.GetRegisterRange(name, units, min, max, cached)) return status::kInvalidParameter;
      if (version < 3) {
        p = {kCodeOldCurrentLimit, 0.0, 3.0, static_cast<double>(cached > 3 ? 3 : cached)};
        return status::kOk;
      }
      p.datatype = newCode;
      for (auto [raw, out] : {std::pair{min, &p.min}, {max, &p.max}, {cached, &p.def}}) {
        if (const int32_t r = scaling.RawToEng(newCode, units, model, raw, 0, *out);
            r != status::kOk) {
          return r;
        }
      }
      return status::kOk;
    }
    const int32_t version = configuration.Node(node).logicVersion;
    registers.SetILmtPlusLayout(version);
    registers.SetILmtMinusLayout(version);
    if (version < 3) {
      library_.layouts.SetConversionLayout(limit, CurrentLimitLayout::kOld);
      p = {kCodeOldCurrentLimit, 0.0, 3.0, 3.0};
    } else {
      library_.layouts.SetConversionLayout(limit, CurrentLimitLayout::kNew);
      p = {newCode, 0.0, 100.0, 100.0};
    }
    return status::kOk;
  }

  const VariableDefinition* definition = library_.catalogue.find(name);
  if (definition == nullptr) return status::kInvalidParameter;
  OnlineAccess& online = library_.online;

  if (node == 0 && name == "CmdSrc") {
    double source = 0.0;
    if (const int32_t r = online.ReadVariableOnline("CmdSrc", source); r != status::kOk) return r;
    if (source == 3.0) {
      if (const int32_t r = online.WriteVariableOnline("CmdSrc", 2.0); r != status::kOk) return r;
    }
  }
  int32_t commandSource = 0;
  double gain = 0.0;
  double offset = 0.0;
  if (name == "CmdGain" || name == "CmdOffset") {
    if (node == 0) {
      double source = 0.0;
      if (const int32_t r = online.ReadVariableOnline("CmdSrc", source); r != status::kOk) return r;
      commandSource = TruncToInt(source);
      if (const int32_t r = online.ReadVariableOnline("CmdGain", gain); r != status::kOk) return r;
      if (const int32_t r = online.ReadVariableOnline("CmdOffset", offset); r != status::kOk) {
        return r;
      }
    } else {
      if (const int32_t r = registers.GetNodeRaw("CmdSrc", node, commandSource); r != status::kOk) {
        return r;
      }
      if (const int32_t r = GetOfflineValue("CmdGain", node, gain); r != status::kOk) return r;
      if (const int32_t r = GetOfflineValue("CmdOffset", node, offset); r != status::kOk) return r;
    }
  }

  const int32_t code = definition->conversionCode;
  int32_t min = 0, max = 0, cached = 0;
  const auto convertRange = [&](int32_t rule, std::string_view entry) {
    if (!registers.GetRegisterRange(entry, units, min, max, cached)) return status::kInvalidParameter;
    for (auto [raw, out] : {std::pair{min, &p.min}, {max, &p.max}, {cached, &p.def}}) {
      if (const int32_t r = scaling.RawToEng(rule, units, model, raw, node, *out); r != status::kOk) {
        return r;
      }
    }
    p.datatype = rule;
    return status::kOk;
  };

  const ConversionRule* rule = FindConversion(code);
  if (rule == nullptr) return status::kWrongDataType;
  switch (rule->shape) {
    case Shape::kRegister:
    case Shape::kModel:
      if (!registers.GetRegisterRange(name, units, min, max, cached)) return status::kInvalidParameter;
      p = {code, static_cast<double>(min), static_cast<double>(max), static_cast<double>(cached)};
      return status::kOk;
    case Shape::kAuxFBType:
      p = {code, 0.0, 6.0, 1.0};
      return status::kOk;
    case Shape::kCommandPair: {
      int32_t minusMin = 0, minusMax = 0, minusCached = 0;
      int32_t plusMin = 0, plusMax = 0, plusCached = 0;
      if (!registers.GetRegisterRange("PWMMinus", units, minusMin, minusMax, minusCached) ||
          !registers.GetRegisterRange("PWMPlus", units, plusMin, plusMax, plusCached)) {
        return status::kInvalidParameter;
      }
      p.datatype = code;
      if (rule->code == Conversion::kCommandGain) {
        double limit = 0.0;
        if (const int32_t r = CmdGainLimit(offset, plusMax, commandSource, units, model, limit);
            r != status::kOk) {
          return r;
        }
        p.max = limit;
        p.min = -limit;
        return CmdGainFromPWM(plusCached, minusCached, commandSource, units, model, p.def);
      }
      if (const int32_t r =
              CmdOffsetLimits(gain, plusMax, commandSource, units, model, p.min, p.max);
          r != status::kOk) {
        return r;
      }
      return CmdOffsetFromPWM(plusCached, minusCached, commandSource, model, p.def);
    }
    case Shape::kExtFaults:
      p = {1, 0.0, 31.0, 0.0};
      return status::kOk;
    case Shape::kHeatSinkTrip:
      return convertRange(static_cast<int32_t>(Conversion::kHeatSinkTrip), "HstSet");
    case Shape::kScaled:
    case Shape::kPwmRegister:
      return convertRange(code, name);
  }
  return status::kWrongDataType;
}

std::optional<std::string> OfflineValues::UnitTextFor(std::string_view name, int node) {
  const VariableDefinition* definition = library_.catalogue.find(name);
  if (definition == nullptr) return std::nullopt;
  DriveConfiguration& configuration = library_.configuration();
  int32_t source = 0;
  int32_t units = 0;
  if (node == 0) {
    units = configuration.onlineUnits;
    if (library_.registers.ReadRegister("CmdSrc", source) != status::kOk) return std::nullopt;
  } else {
    units = configuration.Node(node).activeUnits;
    if (library_.registers.GetNodeRaw("CmdSrc", node, source) != status::kOk) return std::nullopt;
  }
  return std::string(VariableCatalogue::unitText(*definition, source == 1, units == kUnitsTorque));
}

bool OfflineValues::IsLogic4(int node) {
  double version = 0.0;
  const int32_t r = node == 0 ? library_.online.ReadVariableOnline("LogicVer", version)
                              : GetOfflineValue("LogicVer", node, version);
  return r == status::kOk && version >= 4.0;
}

int32_t OfflineValues::SelectDefaultTable(DefaultSet set, int node, const DefaultTable*& table,
                                          int& column) {
  DriveConfiguration& configuration = library_.configuration();
  const int32_t link = node == 0 ? library_.link.Type() : configuration.Node(node).driveType;
  if (link != kDriveTypeSerial && link != kDriveTypeNetwork) return link;
  const bool logic4 = IsLogic4(node);
  const bool network = link == kDriveTypeNetwork;
  if (set == DefaultSet::kUser) {
    table = network ? (logic4 ? &UserNetworkDefaults4() : &UserNetworkDefaults())
                    : (logic4 ? &UserSerialDefaults4() : &UserSerialDefaults());
  } else {
    table = network ? (logic4 ? &MfgNetworkDefaults4() : &MfgNetworkDefaults())
                    : (logic4 ? &MfgSerialDefaults4() : &MfgSerialDefaults());
  }
  int32_t model = configuration.Node(node).model;
  if (node == 0) {
    // A drive that does not answer leaves the last model known from it.
    if (DriveConfigurationAccess(configuration, library_.registers).GetModelOnline(model) !=
        status::kOk) {
      model = configuration.onlineModel;
    }
  }
  column = DefaultColumnOf(model);
  return column < 0 ? status::kWrongModel : status::kOk;
}

}  // namespace tamrix
