#include "tamrix/access/library_facts.h"

#include "tamrix/library.h"

namespace tamrix {

int32_t LibraryFacts::LinkType() { return library_.link.Type(); }

DriveConfiguration& LibraryFacts::Configuration() { return library_.configuration(); }

const std::string& LibraryFacts::FirmwareVersion() { return library_.catalogue.firmwareVersion; }

int32_t LibraryFacts::LiveRaw(std::string_view name, int32_t& raw) {
  return library_.registers.ReadRegister(name, raw);
}

int32_t LibraryFacts::NodeRaw(std::string_view name, int node, int32_t& raw) {
  return library_.registers.GetNodeRaw(name, node, raw);
}

int32_t LibraryFacts::LiveValue(std::string_view name, double& value) {
  return library_.online.ReadVariableOnline(name, value);
}

int32_t LibraryFacts::NodeValue(std::string_view name, int node, double& value) {
  return library_.offline.GetOfflineValue(name, node, value);
}

bool LibraryFacts::IsLogic4(int node) { return library_.offline.IsLogic4(node); }

}  // namespace tamrix
