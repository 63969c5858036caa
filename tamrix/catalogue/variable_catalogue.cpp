#include "tamrix/catalogue/variable_catalogue.h"

namespace tamrix {
namespace {

bool Matches(const VariableDefinition& d, Selection selection) {
  const bool nv = d.Has(Flag::kNvParameter);
  const bool user = d.Has(Flag::kUserLevel);
  const bool listed = d.Has(Flag::kListed);
  const bool transferred = d.Has(Flag::kTransferred);
  const bool presented = d.Has(Flag::kPresented);
  switch (selection) {
    case Selection::kTransferSet: return nv && transferred;
    case Selection::kUserWriteSet: return listed && nv && user && transferred;
    case Selection::kUserNetworkWriteSet:
      return listed && nv && user && transferred && d.Has(Flag::kNetworkWritable);
    case Selection::kMfgTransferSet: return nv && transferred && !user;
    case Selection::kMfgFileSet: return nv && presented && !user;
    case Selection::kUserFileCandidates: return listed && nv && user && presented;
  }
  return false;
}

}  // namespace

VariableCatalogue::VariableCatalogue() : records_(VariableTable()) {
  entryCount_ = static_cast<int32_t>(kCatalogueEntryCount);
  for (const auto& record : records_) {
    if (record.name != nullptr) index_[Key(record.name)] = &record;
  }
  command_ = find("Command");
}

std::string VariableCatalogue::Key(std::string_view name) {
  std::string key(name);
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

const VariableDefinition* VariableCatalogue::find(std::string_view name) const {
  const auto it = index_.find(Key(name));
  return it == index_.end() ? nullptr : it->second;
}

const VariableDefinition* VariableCatalogue::at(int position) const {
  if (position < 1 || position > entryCount_) return nullptr;
  return &records_[static_cast<size_t>(position - 1)];
}

int VariableCatalogue::PositionOf(const VariableDefinition& definition) const {
  return static_cast<int>(&definition - records_.data()) + 1;
}

std::vector<const VariableDefinition*> VariableCatalogue::select(Selection selection) const {
  std::vector<const VariableDefinition*> selected;
  for (const auto& record : records_) {
    if (Matches(record, selection)) selected.push_back(&record);
  }
  return selected;
}

const char* VariableCatalogue::unitText(const VariableDefinition& definition,
                                        bool commandSourceIsPwm, bool activeUnitsAreTorque) {
  const int index = (commandSourceIsPwm ? 2 : 0) + (activeUnitsAreTorque ? 1 : 0);
  return definition.unitTexts[static_cast<size_t>(index)];
}

bool VariableCatalogue::ReadOnly(const VariableDefinition& definition, std::string_view nameAsGiven,
                                 Link link) {
  if (nameAsGiven == "Command") commandReadOnly_ = link == Link::kNetwork;
  if (&definition == command_ && commandReadOnly_) return *commandReadOnly_;
  return definition.Has(Flag::kReadOnly);
}

bool VariableCatalogue::ForUser(const VariableDefinition& d, Link link) {
  const Flag offered = link == Link::kNetwork ? Flag::kUserOnNetwork : Flag::kUserOnSerial;
  return d.Has(Flag::kListed) && d.Has(Flag::kUserLevel) && d.Has(Flag::kPresented) &&
         d.Has(offered);
}

bool VariableCatalogue::UserNVPara(const VariableDefinition& d, int32_t logicVersion) {
  return d.Has(Flag::kListed) && d.Has(Flag::kNvParameter) && d.Has(Flag::kUserLevel) &&
         d.Has(Flag::kPresented) && d.minLogicVersion <= logicVersion;
}

bool VariableCatalogue::MfgNVPara(const VariableDefinition& d, int32_t logicVersion) {
  return d.Has(Flag::kNvParameter) && !d.Has(Flag::kUserLevel) && d.Has(Flag::kPresented) &&
         d.minLogicVersion <= logicVersion;
}

}  // namespace tamrix
