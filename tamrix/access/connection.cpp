#include "tamrix/access/connection.h"

#include "status/drive_status.h"
#include "tamrix/access/online_access.h"
#include "tamrix/access/register_map.h"
#include "tamrix/access/unit_scaling.h"

namespace tamrix {
namespace {

// Nodes prepared offline get the logic version of the drives they stand for.
constexpr int32_t kOfflineLogicVersion = 3;

}  // namespace

int32_t Connection::Open(int32_t type, uint32_t port, int32_t baud,
                         const NetworkAddress& network) {
  DriveConfiguration& config = configuration_;
  if (type == static_cast<int32_t>(LinkType::kSerial)) {
    config.Node(0).driveType = kDriveTypeSerial;
    return link_.OpenSerial(port, baud);
  }
  if (type == static_cast<int32_t>(LinkType::kNetwork)) {
    config.Node(0).driveType = kDriveTypeNetwork;
    return link_.OpenNetwork(network);
  }
  return status::kInvalidLinkType;
}

int32_t Connection::Close() {
  if (link_.IsNetwork()) return link_.CloseNetwork();
  return link_.OpenSerial(0, 19200);
}

int32_t Connection::SetNode(int32_t node) {
  if (static_cast<uint32_t>(node) >= static_cast<uint32_t>(kNodeCount)) return status::kOutOfRange;
  DriveConfiguration& config = configuration_;
  config.SetCurrentNode(node);
  int32_t version = 0;
  if (node == 0) {
    // A drive that does not answer counts as old logic.
    double value = 0.0;
    (void)online_.ReadVariableOnline("LogicVer", value);
    version = TruncToInt(value);
  } else {
    version = config.Node(node).logicVersion;
  }
  registers_.SetCurrentLimitLayouts(version);
  return status::kOk;
}

int32_t Connection::SetupOfflineNode(int32_t node) {
  // The seven per-node slots are all there is; another node number is refused like SetNode's.
  if (static_cast<uint32_t>(node) >= static_cast<uint32_t>(kNodeCount)) return status::kOutOfRange;
  configuration_.Node(node).logicVersion = kOfflineLogicVersion;
  return status::kOk;
}

}  // namespace tamrix
