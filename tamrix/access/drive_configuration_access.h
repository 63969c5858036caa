// The drive configuration's operations that need the drive on the link or a node's offline
// copy: operating mode, setup switch, model and command source.
#pragma once

#include <cstdint>

#include "tamrix/catalogue/drive_configuration.h"

namespace tamrix {

class RegisterMap;

// The configuration operations that need the drive or the node's offline values.
class DriveConfigurationAccess {
 public:
  DriveConfigurationAccess(DriveConfiguration& config, RegisterMap& registers)
      : config_(config), registers_(registers) {}

  int32_t GetMode(int32_t& units);
  int32_t SetOpMode(int32_t opMode);
  int32_t SetSetupS21(int32_t setup);
  int32_t GetModeOnline(bool positionAsOwnUnits, int32_t& units);
  int32_t SetOpModeOnline(int32_t opMode);
  int32_t GetModelOnline(int32_t& model);
  int32_t CheckModel();
  // The node's offline command source, kept in its configuration; 23 if not 0-2.
  int32_t GetCommandSource(int node, int32_t& source);

 private:
  DriveConfiguration& config_;
  RegisterMap& registers_;
};

}  // namespace tamrix
