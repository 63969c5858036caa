// The parameter library's process-wide state: the register map with its node caches and the
// variable catalogue with the drive configuration. Built when the library is loaded, before any
// export runs. This is where the components are put together: each names in its constructor the
// parts it works with, and none of them reaches for this object.
#pragma once

#include <memory>

#include "platform/clock.h"
#include "tamrix/access/connection.h"
#include "tamrix/access/drive_configuration_access.h"
#include "tamrix/access/library_facts.h"
#include "tamrix/access/online_access.h"
#include "tamrix/access/parameter_files.h"
#include "tamrix/access/parameter_sets.h"
#include "tamrix/access/register_map.h"
#include "tamrix/access/set_operations.h"
#include "tamrix/access/unit_scaling.h"
#include "tamrix/access/variable_access.h"
#include "tamrix/access/offline_values.h"
#include "tamrix/catalogue/variable_catalogue.h"
#include "tamrix/feedback/feedback_device.h"
#include "tamrix/link/drive_link.h"
#include "tamrix/update/logic_update.h"

namespace tamrix {

struct TamrixLibrary {
  explicit TamrixLibrary(platform::Clock& clock) : link(clock) {}

  DriveLink link;
  // What the drive's logic makes of the current limits and DeadBand, as last found out.
  VariableLayouts layouts;
  RegisterMap registers{link, layouts};
  VariableCatalogue catalogue;
  UnitScaling scaling{registers, catalogue.configuration()};
  VariableAccess variables{scaling, catalogue, layouts};
  OnlineAccess online{link, registers, catalogue, layouts, variables};
  OfflineValues offline{link, registers, catalogue, layouts, scaling, variables, online};
  feedback::FeedbackDevice feedback{link, registers, online};
  LogicUpdate logicUpdate{link, online};
  LibraryFacts facts{link, catalogue, registers, online, offline};
  PendingCommand pendingCommand;
  // Asked before each variable of a set write into NV whether to go on (SetNVWriteHook_Tamrix).
  NvWriteHook nvWriteHook;
  ParameterFiles files{registers, catalogue, layouts, scaling,       variables,
                       online,    offline,   facts,   pendingCommand};
  ParameterSets sets{link, registers, catalogue, layouts, scaling, online, offline, files,
                     nvWriteHook};
  SetOperations setOperations{registers, catalogue, online, sets, files};
  Connection connection{link, catalogue.configuration(), registers, online};

  DriveConfiguration& configuration() { return catalogue.configuration(); }
  DriveConfigurationAccess configurationAccess() {
    return DriveConfigurationAccess(catalogue.configuration(), registers);
  }
};

TamrixLibrary& Library();

// A fresh state, as after loading the library anew (tests start each case from it), on the clock
// the library ran on so far; or on `clock`, which the link the library is put on runs on.
void ReloadLibrary();
void ReloadLibrary(platform::Clock& clock);

}  // namespace tamrix
