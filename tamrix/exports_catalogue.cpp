// Exported catalogue queries.
#include "tamrix.h"
#include "tamrix/access/error_message.h"
#include "tamrix/exports.h"
#include "tamrix/library.h"

using tamrix::Flag;
using tamrix::ExportLock;
using tamrix::Guarded;
using tamrix::Library;
using tamrix::VariableCatalogue;
using tamrix::VariableDefinition;

namespace {

tamrix::Link CurrentLink() {
  return Library().link.IsNetwork() ? tamrix::Link::kNetwork : tamrix::Link::kSerial;
}

const VariableDefinition* Find(const char* name) {
  return name == nullptr ? nullptr : Library().catalogue.find(name);
}

// A plain flag of a known variable.
bool QueryFlag(const char* name, bool* out, Flag flag) {
  return Guarded(
      [&] {
        const VariableDefinition* definition = Find(name);
        if (definition == nullptr || out == nullptr) return false;
        *out = definition->Has(flag);
        return true;
      },
      false);
}

bool LiveLogicVersion(int32_t& version) {
  return Library().registers.ReadRegister("LogicVer", version) == tamrix::status::kOk;
}

}  // namespace

extern "C" {

int32_t GetVarNum_Tamrix(void) {
  const ExportLock lock;
  return Library().catalogue.VariableCount();
}

bool GetVarName_Tamrix(int32_t idx, char* varname) {
  const ExportLock lock;
  const VariableDefinition* definition = Library().catalogue.at(idx);
  if (definition == nullptr || definition->name == nullptr || varname == nullptr) return false;
  tamrix::CopyText(varname, definition->name);
  return true;
}

bool GetStdVarName_Tamrix(const char* vname, char* varname) {
  return Guarded(
      [&] {
        const VariableDefinition* definition = Find(vname);
        if (definition == nullptr || varname == nullptr || !definition->Has(Flag::kListed)) {
          return false;
        }
        tamrix::CopyText(varname, definition->name);
        return true;
      },
      false);
}

bool ReadOnly_Tamrix(const char* name, bool* readonly) {
  return Guarded(
      [&] {
        const VariableDefinition* definition = Find(name);
        if (definition == nullptr || readonly == nullptr) return false;
        *readonly = Library().catalogue.ReadOnly(*definition, name, CurrentLink());
        return true;
      },
      false);
}

bool ForUser_Tamrix(const char* name, bool* foruse) {
  return Guarded(
      [&] {
        if (foruse != nullptr) *foruse = false;
        const VariableDefinition* definition = Find(name);
        if (definition == nullptr) return false;
        if (foruse != nullptr) *foruse = VariableCatalogue::ForUser(*definition, CurrentLink());
        return true;
      },
      false);
}

bool UserNVPara_Tamrix(const char* name, bool* nvpara) {
  return Guarded(
      [&] {
        if (nvpara != nullptr) *nvpara = false;
        const VariableDefinition* definition = Find(name);
        if (definition == nullptr) return false;
        int32_t version = 0;
        if (nvpara != nullptr && LiveLogicVersion(version)) {
          *nvpara = VariableCatalogue::UserNVPara(*definition, version);
        }
        return true;
      },
      false);
}

bool MfgNVPara_Tamrix(const char* name, bool* nvpara) {
  return Guarded(
      [&] {
        const VariableDefinition* definition = Find(name);
        int32_t version = 0;
        if (definition == nullptr || nvpara == nullptr || !LiveLogicVersion(version)) return false;
        *nvpara = VariableCatalogue::MfgNVPara(*definition, version);
        return true;
      },
      false);
}

bool NVParaForLogic_Tamrix(const char* name, int32_t logicVersion, bool* userNv, bool* mfgNv) {
  return Guarded(
      [&] {
        const VariableDefinition* definition = Find(name);
        if (definition == nullptr) return false;
        if (userNv != nullptr) *userNv = VariableCatalogue::UserNVPara(*definition, logicVersion);
        if (mfgNv != nullptr) *mfgNv = VariableCatalogue::MfgNVPara(*definition, logicVersion);
        return true;
      },
      false);
}

bool StatVar_Tamrix(const char* name, bool* statvar) {
  return QueryFlag(name, statvar, Flag::kStaticVariable);
}

bool QRVSelect_Tamrix(const char* name, bool* qrvsel) {
  return QueryFlag(name, qrvsel, Flag::kQrvSelect);
}

bool EnabledUnchange_Tamrix(const char* name, bool* enunchange) {
  return QueryFlag(name, enunchange, Flag::kEnabledUnchange);
}

void ErrorMessage_Tamrix(int32_t errcode, char* errmsg) {
  if (errmsg == nullptr) return;
  Guarded(
      [&] {
        tamrix::CopyText(errmsg, tamrix::ErrorMessage(errcode, Library().catalogue));
        return 0;
      },
      0);
}

}  // extern "C"
