// The whole stack on a simulated drive: the parameter library freshly loaded, its link on COM1 of
// a simulated M7Q-B on virtual time.
#pragma once

#include "support/simulated_link.h"
#include "tamrix.h"
#include "tamrix/library.h"

namespace testing_support {

class SimulatedDriveTest : public SimulatedLinkTest {
 protected:
  void SetUp() override {
    SimulatedLinkTest::SetUp();
    world.LoadLibrary();
  }

  tamrix::TamrixLibrary& library() { return tamrix::Library(); }
  tamrix::RegisterMap& registers() { return tamrix::Library().registers; }
  tamrix::VariableCatalogue& catalogue() { return tamrix::Library().catalogue; }
  tamrix::DriveConfiguration& configuration() { return tamrix::Library().configuration(); }

};

}  // namespace testing_support
