// The logic-programming channel opened through the link library's exports, on whatever line the
// link has open (the in-process one or a pseudo-terminal): the unlock sequence and the program
// command at the frame rate, the line re-timed to the channel's rate, and the drive's statuses
// read up to its ready status.
#pragma once

#include <commtamrix.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/logic_programming.h"
#include "sim/logic_programmer.h"

namespace testing_support {

// Success once the drive has said it is ready for the image; else what went wrong.
inline ::testing::AssertionResult ProgramCommandAnsweredReady() {
  namespace isp = platform::logic_programming;
  constexpr uint8_t kProgram = 0x03;  // enable and program
  for (const uint8_t byte : {isp::kFirstUnlockByte, isp::kSecondUnlockByte, kProgram}) {
    if (PutVarToFPGA(isp::kIspRegister, byte) != 1) {
      return ::testing::AssertionFailure() << "register 77 refused " << int{byte};
    }
  }
  if (ChangeBaudRate(sim::LogicProgrammer::kIspBaud) != 1) {
    return ::testing::AssertionFailure() << "the line cannot be re-timed";
  }
  uint8_t status = 0;
  do {
    if (GetISPStatus(&status, 1000) != 1) {
      return ::testing::AssertionFailure() << "no status on the programming channel";
    }
  } while (status == sim::LogicProgrammer::kBusy);
  if (status != sim::LogicProgrammer::kReady) {
    return ::testing::AssertionFailure() << "status " << int{status} << " instead of ready";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace testing_support
