#include "tamrix/access/variable_access.h"

#include <utility>

#include "tamrix/access/register_map.h"
#include "status/drive_status.h"
#include "tamrix/access/unit_scaling.h"
#include "tamrix/access/variable_dictionary.h"
#include "tamrix/access/variable_layouts.h"
#include "tamrix/catalogue/value_strings.h"
#include "tamrix/catalogue/variable_catalogue.h"

namespace tamrix {

// ---- The stores -------------------------------------------------------------------------------

int32_t LiveRegisters::Read(std::string_view name, int32_t& raw) {
  return registers_.ReadRegister(name, raw);
}

int32_t LiveRegisters::Write(std::string_view name, int32_t raw) {
  return registers_.WriteRegister(name, raw, units_);
}

int32_t LiveRegisters::ReadModel(std::string_view name, double& value) {
  int32_t raw = 0;
  if (const int32_t r = Read(name, raw); r != status::kOk) return r;
  value = raw;
  return status::kOk;
}

int32_t LiveRegisters::WriteModel(std::string_view name, int32_t model) {
  return Write(name, model);
}

int32_t NodeCopy::Units() const { return node_.activeUnits; }

int32_t NodeCopy::Model() const { return node_.model; }

int32_t NodeCopy::Read(std::string_view name, int32_t& raw) {
  return registers_.GetNodeRaw(name, number_, raw);
}

int32_t NodeCopy::Write(std::string_view name, int32_t raw) {
  return registers_.SetNodeRaw(name, raw, node_.activeUnits, number_);
}

int32_t NodeCopy::ReadModel(std::string_view, double& value) {
  value = node_.model;
  return status::kOk;
}

int32_t NodeCopy::WriteModel(std::string_view, int32_t model) {
  node_.model = model;
  return status::kOk;
}

// ---- The rules --------------------------------------------------------------------------------

int32_t VariableAccess::Get(const VariableDefinition& definition, std::string_view name,
                            RawStore& store, double& value) {
  const Conversion code = layouts_.ConversionOf(definition);
  const VariableEntry* entry = VariableDictionary::EntryOf(code);
  if (entry == nullptr) return status::kWrongDataType;
  return entry->get(*this, {definition, code, FindConversion(code)->code, name, store}, value);
}

int32_t VariableAccess::Put(const VariableDefinition& definition, std::string_view name,
                            RawStore& store, double value) {
  const Conversion code = layouts_.ConversionOf(definition);
  const VariableEntry* entry = VariableDictionary::EntryOf(code);
  if (entry == nullptr) return status::kWrongDataType;
  return entry->put(*this, {definition, code, FindConversion(code)->code, name, store}, value);
}

int32_t VariableAccess::GetAuxFBType(RawStore& store, double& value) {
  int32_t halls = 0, divisor = 0, endat = 0, src = 0, mit = 0;
  for (auto [bit, target] : {std::pair{"AFBHallsDis", &halls}, {"AFBDivisorSrc", &divisor},
                             {"AFBEnDatEnb", &endat}, {"AFBSrc", &src}, {"AFBMitEn", &mit}}) {
    if (const int32_t r = store.Read(bit, *target); r != status::kOk) return r;
  }
  // Offline, the Mitutoyo encoder's bit only counts on firmware that drives that encoder.
  if (!store.Live() && !FirmwareDrivesMitutoyo(catalogue_.firmwareVersion)) mit = 1;
  value = AuxFBTypeFromBits(mit, halls, endat, divisor, src);
  return status::kOk;
}

int32_t VariableAccess::PutAuxFBType(RawStore& store, double value) {
  AuxFBBits bits{};
  if (const int32_t r = AuxFBTypeToBits(value, bits); r != status::kOk) return r;
  for (auto [bit, raw] : {std::pair{"AFBMitEn", bits.mitEn}, {"AFBHallsDis", bits.hallsDis},
                          {"AFBDivisorSrc", bits.divisorSrc}, {"AFBEnDatEnb", bits.enDatEnb},
                          {"AFBSrc", bits.src}}) {
    if (const int32_t r = store.Write(bit, raw); r != status::kOk) return r;
  }
  return status::kOk;
}

namespace {

struct PwmPair {
  int32_t minus = 0, plus = 0, source = 0;
};

int32_t ReadPwmPair(RawStore& store, PwmPair& pair) {
  if (const int32_t r = store.Read("PWMMinus", pair.minus); r != status::kOk) return r;
  if (const int32_t r = store.Read("PWMPlus", pair.plus); r != status::kOk) return r;
  return store.Read("CmdSrc", pair.source);
}

// PWMMinus first, then PWMPlus.
int32_t WritePwmPair(RawStore& store, int32_t minus, int32_t plus) {
  if (const int32_t r = store.Write("PWMMinus", minus); r != status::kOk) return r;
  return store.Write("PWMPlus", plus);
}

}  // namespace

int32_t VariableAccess::GetCommandPair(Conversion code, RawStore& store, double& value) {
  PwmPair pair;
  if (const int32_t r = ReadPwmPair(store, pair); r != status::kOk) return r;
  return code == Conversion::kCommandGain
             ? CmdGainFromPWM(pair.plus, pair.minus, pair.source, store.Units(), store.Model(),
                              value)
             : CmdOffsetFromPWM(pair.plus, pair.minus, pair.source, store.Model(), value);
}

int32_t VariableAccess::PutCommandPair(Conversion code, RawStore& store, double value) {
  PwmPair pair;
  if (const int32_t r = ReadPwmPair(store, pair); r != status::kOk) return r;
  if (const int32_t r = PWMPairWithCommand(code, value, pair.source,
                                           store.Units(), store.Model(), pair.plus, pair.minus);
      r != status::kOk) {
    return r;
  }
  return WritePwmPair(store, pair.minus, pair.plus);
}

// The drive takes the pair together: the other register is read and written back with it.
int32_t VariableAccess::PutOnePwmRegister(Conversion code, RawStore& store, double value) {
  const bool minusGiven = code == Conversion::kPwmMinus;
  int32_t given = 0;
  if (const int32_t r = scaling_.EngToRaw(code, store.Units(),
                                          store.Model(), value, store.Node(), given);
      r != status::kOk) {
    return r;
  }
  int32_t other = 0;
  if (const int32_t r = store.Read(minusGiven ? "PWMPlus" : "PWMMinus", other); r != status::kOk) {
    return r;
  }
  return minusGiven ? WritePwmPair(store, given, other) : WritePwmPair(store, other, given);
}

int32_t VariableAccess::GetExtFaults(RawStore& store, double& value) {
  int32_t first = 0, second = 0;
  if (const int32_t r = store.Read("ExtFaults1", first); r != status::kOk) return r;
  if (const int32_t r = store.Read("ExtFaults2", second); r != status::kOk) return r;
  value = ExtFaultNumber(first, second);
  return status::kOk;
}

}  // namespace tamrix
