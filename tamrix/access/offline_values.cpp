#include "tamrix/access/offline_values.h"

#include <utility>

#include "tamrix/access/drive_configuration_access.h"
#include "status/drive_status.h"
#include "tamrix/access/unit_scaling.h"
#include "tamrix/catalogue/value_strings.h"
#include "tamrix/access/online_access.h"
#include "tamrix/access/register_map.h"
#include "tamrix/access/variable_access.h"
#include "tamrix/catalogue/variable_catalogue.h"
#include "tamrix/link/drive_link.h"

namespace tamrix {
namespace {

Conversion CurrentLimitCode(CurrentLimit limit, CurrentLimitLayout layout) {
  return VariableLayouts::ConversionFor(limit, layout);
}

}  // namespace

DriveConfiguration& OfflineValues::Configuration() { return catalogue_.configuration(); }

int32_t OfflineValues::GetOfflineValue(std::string_view name, int node, double& value) {
  if (const CurrentLimitEntry* limit = VariableDictionary::CurrentLimitEntryNamed(name)) {
    limit->followNodeLogic(*this, limit->limit, node);
  }
  const VariableDefinition* definition = catalogue_.find(name);
  if (definition == nullptr) return status::kInvalidParameter;
  NodeCopy copy(registers_, Configuration().Node(node), node);
  return variables_.Get(*definition, name, copy, value);
}

int32_t OfflineValues::PutOfflineValue(std::string_view name, double value, int node) {
  const VariableDefinition* definition = catalogue_.find(name);
  if (definition == nullptr) return status::kInvalidParameter;
  NodeCopy copy(registers_, Configuration().Node(node), node);
  return variables_.Put(*definition, name, copy, value);
}

// The unit mode and model a node's properties are converted in: the drive's for node 0.
PropertyScale OfflineValues::ScaleOf(int node) {
  DriveConfiguration& configuration = Configuration();
  if (node == 0) return {node, configuration.onlineUnits, configuration.onlineModel};
  return {node, configuration.Node(node).activeUnits, configuration.Node(node).model};
}

int32_t OfflineValues::GetProperties(std::string_view name, int node, VariableProperties& p) {
  const PropertyScale scale = ScaleOf(node);
  if (const CurrentLimitEntry* limit = VariableDictionary::CurrentLimitEntryNamed(name)) {
    return limit->properties(*this, limit->limit, name, scale, p);
  }
  const VariableDefinition* definition = catalogue_.find(name);
  if (definition == nullptr) return status::kInvalidParameter;
  // A drive left on the command source 3 (no longer offered) is put on the command variable.
  if (node == 0 && name == "CmdSrc") {
    if (const int32_t r = LeaveRetiredCommandSource(); r != status::kOk) return r;
  }
  CommandScaling command;
  if (name == "CmdGain" || name == "CmdOffset") {
    if (const int32_t r = ReadCommandScaling(node, command); r != status::kOk) return r;
  }

  const Conversion code = definition->conversion;
  const VariableEntry* entry = VariableDictionary::EntryOf(code);
  if (entry == nullptr) return status::kWrongDataType;
  return entry->properties(*this, {code, FindConversion(code)->code, name, scale, command}, p);
}

// The limits follow the node's logic: a step 0-3 before logic 3, a percentage from it on. Both
// limits take the layout; the one asked for also its conversion.
int32_t OfflineValues::CurrentLimitProperties(CurrentLimit limit, std::string_view name,
                                              const PropertyScale& scale, VariableProperties& p) {
  RegisterMap& registers = registers_;
  const Conversion newCode = CurrentLimitCode(limit, CurrentLimitLayout::kNew);
  const Conversion oldCode = CurrentLimitCode(limit, CurrentLimitLayout::kOld);
  const int32_t version = registers.LogicVersionOf(scale.node, Configuration());
  LayoutPolicy::ApplyRegisterLayouts(layouts_, version);
  LayoutPolicy::ApplyConversionLayout(layouts_, limit, version);
  const bool old = LayoutPolicy::OldCurrentLimits(version);
  if (scale.node != 0) {
    p = old ? VariableProperties{oldCode, 0.0, 3.0, 3.0}
            : VariableProperties{newCode, 0.0, 100.0, 100.0};
    return status::kOk;
  }
  int32_t min = 0, max = 0, cached = 0;
  if (!registers.GetRegisterRange(name, scale.units, min, max, cached)) {
    return status::kInvalidParameter;
  }
  if (old) {
    p = {oldCode, 0.0, 3.0, static_cast<double>(cached > 3 ? 3 : cached)};
    return status::kOk;
  }
  p.datatype = newCode;
  return ConvertRaws(newCode, {min, max, cached}, PropertyScale{0, scale.units, scale.model}, p);
}

int32_t OfflineValues::LeaveRetiredCommandSource() {
  OnlineAccess& online = online_;
  double source = 0.0;
  if (const int32_t r = online.ReadVariableOnline("CmdSrc", source); r != status::kOk) return r;
  if (source != 3.0) return status::kOk;
  return online.WriteVariableOnline("CmdSrc", 2.0);
}

int32_t OfflineValues::ReadCommandScaling(int node, CommandScaling& command) {
  if (node == 0) {
    OnlineAccess& online = online_;
    double source = 0.0;
    if (const int32_t r = online.ReadVariableOnline("CmdSrc", source); r != status::kOk) return r;
    command.source = TruncToInt(source);
    if (const int32_t r = online.ReadVariableOnline("CmdGain", command.gain); r != status::kOk) {
      return r;
    }
    return online.ReadVariableOnline("CmdOffset", command.offset);
  }
  if (const int32_t r = registers_.GetNodeRaw("CmdSrc", node, command.source);
      r != status::kOk) {
    return r;
  }
  if (const int32_t r = GetOfflineValue("CmdGain", node, command.gain); r != status::kOk) return r;
  return GetOfflineValue("CmdOffset", node, command.offset);
}

// The gain's limits leave room for the offset, the offset's for the gain, within the largest raw
// magnitude of the pair; the default is the pair's cached value.
int32_t OfflineValues::CommandPairProperties(Conversion code, const CommandScaling& command,
                                             const PropertyScale& scale, VariableProperties& p) {
  RegisterMap& registers = registers_;
  int32_t minusMin = 0, minusMax = 0, minusCached = 0;
  int32_t plusMin = 0, plusMax = 0, plusCached = 0;
  if (!registers.GetRegisterRange("PWMMinus", scale.units, minusMin, minusMax, minusCached) ||
      !registers.GetRegisterRange("PWMPlus", scale.units, plusMin, plusMax, plusCached)) {
    return status::kInvalidParameter;
  }
  p.datatype = code;
  if (code == Conversion::kCommandGain) {
    double limit = 0.0;
    if (const int32_t r = CmdGainLimit(command.offset, plusMax, command.source, scale.units,
                                       scale.model, limit);
        r != status::kOk) {
      return r;
    }
    p.max = limit;
    p.min = -limit;
    return CmdGainFromPWM(plusCached, minusCached, command.source, scale.units, scale.model,
                          p.def);
  }
  if (const int32_t r = CmdOffsetLimits(command.gain, plusMax, command.source, scale.units,
                                        scale.model, p.min, p.max);
      r != status::kOk) {
    return r;
  }
  return CmdOffsetFromPWM(plusCached, minusCached, command.source, scale.model, p.def);
}

// The register's range and its node-0 value through the conversion.
int32_t OfflineValues::ConvertedRange(Conversion code, std::string_view entry,
                                      const PropertyScale& scale, VariableProperties& p) {
  int32_t min = 0, max = 0, cached = 0;
  if (!registers_.GetRegisterRange(entry, scale.units, min, max, cached)) {
    return status::kInvalidParameter;
  }
  if (const int32_t r = ConvertRaws(code, {min, max, cached}, scale, p); r != status::kOk) return r;
  p.datatype = code;
  return status::kOk;
}

int32_t OfflineValues::ConvertRaws(Conversion code, const std::array<int32_t, 3>& minMaxDefault,
                                   const PropertyScale& scale, VariableProperties& p) {
  const std::array<double*, 3> outputs = {&p.min, &p.max, &p.def};
  for (size_t i = 0; i < outputs.size(); ++i) {
    if (const int32_t r = scaling_.RawToEng(code, scale.units, scale.model,
                                                    minMaxDefault[i], scale.node, *outputs[i]);
        r != status::kOk) {
      return r;
    }
  }
  return status::kOk;
}

std::optional<std::string> OfflineValues::UnitTextFor(std::string_view name, int node) {
  const VariableDefinition* definition = catalogue_.find(name);
  if (definition == nullptr) return std::nullopt;
  DriveConfiguration& configuration = Configuration();
  int32_t source = 0;
  int32_t units = 0;
  if (node == 0) {
    units = configuration.onlineUnits;
    if (registers_.ReadRegister("CmdSrc", source) != status::kOk) return std::nullopt;
  } else {
    units = configuration.Node(node).activeUnits;
    if (registers_.GetNodeRaw("CmdSrc", node, source) != status::kOk) return std::nullopt;
  }
  return std::string(VariableCatalogue::unitText(*definition, source == 1, units == kUnitsTorque));
}

bool OfflineValues::IsLogic4(int node) {
  double version = 0.0;
  const int32_t r = node == 0 ? online_.ReadVariableOnline("LogicVer", version)
                              : GetOfflineValue("LogicVer", node, version);
  return r == status::kOk && version >= 4.0;
}

int32_t OfflineValues::SelectDefaultTable(DefaultSet set, int node, const DefaultTable*& table,
                                          int& column) {
  DriveConfiguration& configuration = Configuration();
  const int32_t link = node == 0 ? link_.Type() : configuration.Node(node).driveType;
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
    if (DriveConfigurationAccess(configuration, registers_).GetModelOnline(model) !=
        status::kOk) {
      model = configuration.onlineModel;
    }
  }
  column = DefaultColumnOf(model);
  return column < 0 ? status::kWrongModel : status::kOk;
}

}  // namespace tamrix
