// Opening and closing the link to a drive, choosing the node that later operations address, and
// preparing nodes that are only handled offline.
#pragma once

#include <cstdint>

#include "tamrix/link/drive_link.h"

namespace tamrix {

struct TamrixLibrary;


class Connection {
 public:
  explicit Connection(TamrixLibrary& library) : library_(library) {}

  // Node 0's drive type becomes `type` first, whatever the outcome. 3 for a type other than 1 or 2.
  int32_t Open(int32_t type, uint32_t port, int32_t baud, const NetworkAddress& network);
  int32_t Close();
  // 23 for a node outside 0-6. Adapts the current limits' layout to the node's logic version.
  int32_t SetNode(int32_t node);
  int32_t SetupOfflineNode(int32_t node);

 private:
  TamrixLibrary& library_;
};

}  // namespace tamrix
