#include "tamrix/catalogue/drive_configuration.h"

#include "status/drive_status.h"

namespace tamrix {

std::optional<int32_t> UnitsFromOpMode(int32_t opMode, int32_t setupS21,
                                       bool positionAsOwnUnits) {
  switch (static_cast<uint32_t>(opMode)) {
    case 0: return kUnitsTorque;
    case 1: return kUnitsVelocity;
    case 2:
      if (setupS21 == 1) return kUnitsTorque;
      if (setupS21 == 0) return kUnitsVelocity;
      return std::nullopt;
    case 3: return positionAsOwnUnits ? kUnitsPosition : kUnitsVelocity;
    default: return std::nullopt;
  }
}

int32_t DriveConfiguration::SetLinkDriveType(int32_t type) {
  if (type != kDriveTypeSerial && type != kDriveTypeNetwork) return drive_status::kOutOfRange;
  nodes_[0].driveType = type;
  return drive_status::kOk;
}

int32_t DriveConfiguration::SetActiveUnits(int node, int32_t units) {
  if (units != kUnitsTorque && units != kUnitsVelocity) return drive_status::kWrongOpMode;
  Node(node).activeUnits = units;
  Node(node).setupS21 = 1 - units;
  return drive_status::kOk;
}

}  // namespace tamrix
