// The parameter library's process-wide state: the register map with its node caches and the
// variable catalogue with the drive configuration. Built when the library is loaded, before any
// export runs.
#pragma once

#include <memory>

#include "tamrix/access/online_access.h"
#include "tamrix/access/register_map.h"
#include "tamrix/access/unit_scaling.h"
#include "tamrix/catalogue/offline_values.h"
#include "tamrix/catalogue/variable_catalogue.h"
#include "tamrix/feedback/feedback_device.h"
#include "tamrix/update/logic_update.h"

namespace tamrix {

struct TamrixLibrary {
  RegisterMap registers;
  VariableCatalogue catalogue;
  UnitScaling scaling{registers, catalogue.configuration()};
  OnlineAccess online{registers, catalogue, scaling};
  OfflineValues offline{*this};
  feedback::FeedbackDevice feedback{registers, online};
  LogicUpdate logicUpdate{online};

  DriveConfiguration& configuration() { return catalogue.configuration(); }
  DriveConfigurationAccess configurationAccess() {
    return DriveConfigurationAccess(catalogue.configuration(), registers);
  }
};

TamrixLibrary& Library();

// A fresh state, as after loading the library anew (tests start each case from it).
void ReloadLibrary();

}  // namespace tamrix
