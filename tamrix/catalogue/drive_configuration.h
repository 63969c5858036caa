// The facts about each of the seven nodes that conversions depend on (model, command units, setup
// switch S2-1, command source, drive type, logic version), the drive on the link's own model and
// units, and the rules that derive command units from the operating mode.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "status/link_type.h"

namespace tamrix {

// The drive on the link and the six nodes prepared offline beside it.
inline constexpr int kNodeCount = 7;

inline constexpr int32_t kModelM7QB = 31;

// A node's drive type is the link it is prepared for.
inline constexpr int32_t kDriveTypeSerial = link_type::kSerial;
inline constexpr int32_t kDriveTypeNetwork = link_type::kNetwork;
enum CommandUnits : int32_t { kUnitsTorque = 0, kUnitsVelocity = 1, kUnitsPosition = 2 };

struct NodeConfiguration {
  int32_t driveType = kDriveTypeSerial;
  int32_t activeUnits = kUnitsTorque;
  int32_t model = kModelM7QB;
  int32_t setupS21 = 0;
  int32_t commandSource = 0;  // 0 analog input, 1 PWM input, 2 command variable
  int32_t logicVersion = 0;
  uint8_t programmableOutput = 0;
};

// Units from the operating mode (0 torque, 1 velocity, 2 chosen by S2-1, 3 position) and S2-1:
// mode 2 with S2-1 = 1 is torque, with 0 velocity. Position mode counts as velocity, or as
// position when `positionAsOwnUnits`. Anything else has no units.
std::optional<int32_t> UnitsFromOpMode(int32_t opMode, int32_t setupS21, bool positionAsOwnUnits);

class DriveConfiguration {
 public:
  int CurrentNode() const { return currentNode_; }
  void SetCurrentNode(int node) { currentNode_ = node; }

  // A node outside 0-6 means node 0.
  NodeConfiguration& Node(int node) { return nodes_[Slot(node)]; }
  const NodeConfiguration& Node(int node) const { return nodes_[Slot(node)]; }
  NodeConfiguration& Current() { return Node(currentNode_); }

  int32_t onlineModel = kModelM7QB;
  int32_t onlineUnits = kUnitsTorque;

  // Node 0's drive type when a link is opened. 23 for a type other than 1 or 2.
  int32_t SetLinkDriveType(int32_t type);
  // Units 0 or 1 with S2-1 set to match, as a parameter file states them; 22 otherwise.
  int32_t SetActiveUnits(int node, int32_t units);

 private:
  static int Slot(int node) { return node >= 0 && node < kNodeCount ? node : 0; }
  std::array<NodeConfiguration, kNodeCount> nodes_{};
  int currentNode_ = 0;
};

}  // namespace tamrix
