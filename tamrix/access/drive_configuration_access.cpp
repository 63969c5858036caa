#include "tamrix/access/drive_configuration_access.h"

#include "tamrix/access/register_map.h"
#include "status/drive_status.h"

namespace tamrix {

int32_t DriveConfigurationAccess::GetMode(int32_t& units) {
  NodeConfiguration& node = config_.Current();
  int32_t opMode = 0;
  if (const int32_t r = registers_.GetNodeRaw("OpMode", config_.CurrentNode(), opMode);
      r != status::kOk) {
    return r;
  }
  const auto derived = UnitsFromOpMode(opMode, node.setupS21, false);
  if (!derived) return status::kOutOfRange;
  node.activeUnits = *derived;
  units = *derived;
  return status::kOk;
}

int32_t DriveConfigurationAccess::SetOpMode(int32_t opMode) {
  NodeConfiguration& node = config_.Current();
  if (const int32_t r =
          registers_.SetNodeRaw("OpMode", opMode, node.activeUnits, config_.CurrentNode());
      r != status::kOk) {
    return r;
  }
  const auto derived = UnitsFromOpMode(opMode, node.setupS21, false);
  if (!derived) return status::kOutOfRange;
  node.activeUnits = *derived;
  return status::kOk;
}

int32_t DriveConfigurationAccess::SetSetupS21(int32_t setup) {
  NodeConfiguration& node = config_.Current();
  int32_t opMode = 0;
  if (const int32_t r = registers_.GetNodeRaw("OpMode", config_.CurrentNode(), opMode);
      r != status::kOk) {
    return r;
  }
  if (setup != 0 && setup != 1) return status::kOutOfRange;
  node.setupS21 = setup;
  const auto derived = UnitsFromOpMode(opMode, setup, false);
  if (!derived) return status::kOutOfRange;
  node.activeUnits = *derived;
  return status::kOk;
}

int32_t DriveConfigurationAccess::GetModeOnline(bool positionAsOwnUnits, int32_t& units) {
  int32_t opMode = 0;
  int32_t setupS21 = 0;
  if (const int32_t r = registers_.ReadRegister("OpMode", opMode); r != status::kOk) return r;
  if (const int32_t r = registers_.ReadRegister("SetupS2-1", setupS21); r != status::kOk) return r;
  const auto derived = UnitsFromOpMode(opMode, setupS21, positionAsOwnUnits);
  if (!derived) return status::kOutOfRange;
  config_.onlineUnits = *derived;
  units = *derived;
  return status::kOk;
}

int32_t DriveConfigurationAccess::SetOpModeOnline(int32_t opMode) {
  if (const int32_t r = registers_.WriteRegister("OpMode", opMode, config_.onlineUnits);
      r != status::kOk) {
    return r;
  }
  int32_t setupS21 = 0;
  if (const int32_t r = registers_.ReadRegister("SetupS2-1", setupS21); r != status::kOk) return r;
  const auto derived = UnitsFromOpMode(opMode, setupS21, false);
  if (!derived) return status::kOutOfRange;
  config_.onlineUnits = *derived;
  return status::kOk;
}

int32_t DriveConfigurationAccess::GetModelOnline(int32_t& model) {
  int32_t value = 0;
  if (const int32_t r = registers_.ReadRegister("Model", value); r != status::kOk) return r;
  config_.onlineModel = value;
  config_.Node(0).model = value;
  model = value;
  return status::kOk;
}

int32_t DriveConfigurationAccess::CheckModel() {
  const int32_t expected = config_.Current().model;
  int32_t model = 0;
  if (const int32_t r = GetModelOnline(model); r != status::kOk) return r;
  return model == expected ? status::kOk : status::kWrongModel;
}

int32_t DriveConfigurationAccess::GetCommandSource(int node, int32_t& source) {
  int32_t value = 0;
  if (const int32_t r = registers_.GetNodeRaw("CmdSrc", node, value); r != status::kOk) return r;
  if (value < 0 || value > 2) return status::kOutOfRange;
  config_.Node(node).commandSource = value;
  source = value;
  return status::kOk;
}

}  // namespace tamrix
