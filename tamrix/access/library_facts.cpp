#include "tamrix/access/library_facts.h"

#include "tamrix/access/offline_values.h"
#include "tamrix/access/online_access.h"
#include "tamrix/access/register_map.h"
#include "tamrix/catalogue/variable_catalogue.h"
#include "tamrix/link/drive_link.h"

namespace tamrix {

int32_t LibraryFacts::LinkType() { return link_.Type(); }

DriveConfiguration& LibraryFacts::Configuration() { return catalogue_.configuration(); }

const std::string& LibraryFacts::FirmwareVersion() { return catalogue_.firmwareVersion; }

int32_t LibraryFacts::LiveRaw(std::string_view name, int32_t& raw) {
  return registers_.ReadRegister(name, raw);
}

int32_t LibraryFacts::NodeRaw(std::string_view name, int node, int32_t& raw) {
  return registers_.GetNodeRaw(name, node, raw);
}

int32_t LibraryFacts::LiveValue(std::string_view name, double& value) {
  return online_.ReadVariableOnline(name, value);
}

int32_t LibraryFacts::NodeValue(std::string_view name, int node, double& value) {
  return offline_.GetOfflineValue(name, node, value);
}

bool LibraryFacts::IsLogic4(int node) { return offline_.IsLogic4(node); }

}  // namespace tamrix
