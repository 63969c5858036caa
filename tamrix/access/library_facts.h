// The catalogue's questions about a node answered from the library's state: the drive on the link
// through the register map and online access, the other nodes from their offline copies.
#pragma once

#include "tamrix/catalogue/node_facts.h"

namespace tamrix {

class DriveLink;
class OfflineValues;
class OnlineAccess;
class RegisterMap;
class VariableCatalogue;

class LibraryFacts final : public NodeFacts {
 public:
  LibraryFacts(DriveLink& link, VariableCatalogue& catalogue, RegisterMap& registers,
               OnlineAccess& online, OfflineValues& offline)
      : link_(link), catalogue_(catalogue), registers_(registers), online_(online),
        offline_(offline) {}

  int32_t LinkType() override;
  DriveConfiguration& Configuration() override;
  const std::string& FirmwareVersion() override;
  int32_t LiveRaw(std::string_view name, int32_t& raw) override;
  int32_t NodeRaw(std::string_view name, int node, int32_t& raw) override;
  int32_t LiveValue(std::string_view name, double& value) override;
  int32_t NodeValue(std::string_view name, int node, double& value) override;
  bool IsLogic4(int node) override;

 private:
  DriveLink& link_;
  VariableCatalogue& catalogue_;
  RegisterMap& registers_;
  OnlineAccess& online_;
  OfflineValues& offline_;
};

}  // namespace tamrix
