// Opening and closing the link to a drive, choosing the node that later operations address, and
// preparing nodes that are only handled offline.
#pragma once

#include <cstdint>

#include "tamrix/catalogue/drive_configuration.h"
#include "tamrix/link/drive_link.h"

namespace tamrix {

class OnlineAccess;
class RegisterMap;

class Connection {
 public:
  Connection(DriveLink& link, DriveConfiguration& configuration, RegisterMap& registers,
             OnlineAccess& online)
      : link_(link), configuration_(configuration), registers_(registers), online_(online) {}

  // Node 0's drive type becomes `type` first, whatever the outcome. 3 for a type other than 1 or 2.
  int32_t Open(int32_t type, uint32_t port, int32_t baud, const NetworkAddress& network);
  int32_t Close();
  // 23 for a node outside 0-6. Adapts the current limits' layout to the node's logic version.
  int32_t SetNode(int32_t node);
  int32_t SetupOfflineNode(int32_t node);

 private:
  DriveLink& link_;
  DriveConfiguration& configuration_;
  RegisterMap& registers_;
  OnlineAccess& online_;
};

}  // namespace tamrix
