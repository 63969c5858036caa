// m7q-sim's command line as scripts and the tools meet it: a usage error, or an option the
// simulator cannot act on, ends it at once with a non-zero status and a message on standard error,
// before anything is served.
#include <gtest/gtest.h>

#include <string>

#include "integration/program_run.h"

namespace {

// What `timeout` exits with when it had to stop the simulator: it was serving.
constexpr int kStillServing = 124;

using testing_support::Outcome;

// Runs m7q-sim with `arguments`, keeping what `redirections` leave on the pipe; a simulator that
// starts serving instead of ending is stopped after five seconds.
Outcome Sim(const std::string& arguments, const std::string& redirections) {
  return testing_support::RunProgram("timeout 5 " + std::string(M7Q_SIM_PATH) + " " + arguments +
                                     " </dev/null " + redirections);
}

TEST(SimOptions, WhatCannotBeActedOnEndsItWithAMessageOnStandardError) {
  // The parser's usage errors have statuses of their own; any other than 0, ours and the timeout's.
  constexpr int kUsageError = -1;
  struct Case {
    const char* arguments;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"--no-such-option", kUsageError, "The following argument was not expected: --no-such-option"},
      {"--node 3", kUsageError, "--node requires --ringlink"},
      {"--listen 0.0.0.0", kUsageError, "--listen requires --ringlink"},
      {"--logic-letter 26", kUsageError, "--logic-letter: Value 26 not in range 0 to 25"},
      {"--serial ABCDEFGHIJKLMNOPQRSTUVWXYZ", kUsageError,
       "--serial: a serial number has at most 24 characters"},
      {"--qrv-image /nonexistent", kUsageError, "--qrv-image: File does not exist: /nonexistent"},
      {"--fault late:400@3x1 --fault bogus", 2, "m7q-sim: cannot read fault \"bogus\""},
      {"--isp-fault bogus", 2, "m7q-sim: cannot read ISP fault \"bogus\""},
      {"--window-byte 0x1FF=4 --window-byte 512=1", 2,
       "m7q-sim: cannot read window byte \"512=1\": expected ADDR=VALUE"},
      {"--window-file /nonexistent", 2, "m7q-sim: cannot open window file \"/nonexistent\""},
      {"--eeprom-file /dev/null", 2, "m7q-sim: /dev/null is not an EEPROM image of 512 bytes"},
      {"--eeprom-file /nonexistent/drive.eeprom", 2,
       "m7q-sim: cannot keep the EEPROM in /nonexistent/drive.eeprom: No such file or directory"},
      {"--ringlink 0 --node 3 --node 3", 2, "m7q-sim: a node number is given twice"},
      {"--ringlink 0 --node 2 --window-file /nonexistent", 2,
       "m7q-sim: cannot open window file \"/nonexistent\""},
      {"--idle-timeout 5", kUsageError, "--idle-timeout requires --ringlink"},
      {"--ringlink 0 --idle-timeout 0", kUsageError,
       "--idle-timeout: the idle timeout is a number of seconds above 0, at most a day"},
      {"--wire-time=maybe", kUsageError, "Could not convert: --wire-time = maybe"},
      {"--ringlink 0 --wire-time", 2,
       "m7q-sim: --wire-time paces the drive on the pseudo-terminal only, not --ringlink"},
      {"--ringlink 0 --listen 999.1.1.1", 1,
       "m7q-sim: cannot read listening address \"999.1.1.1\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Outcome run = Sim(c.arguments, "2>&1 >/dev/null");
    if (c.status == kUsageError) {
      EXPECT_TRUE(run.status > 2 && run.status != kStillServing) << run.status;
      EXPECT_NE(run.out.find("Run with --help for more information."), std::string::npos);
    } else {
      EXPECT_EQ(run.status, c.status);
    }
    EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
  }
}

TEST(SimOptions, HelpListsTheOptionsAndServesNothing) {
  const Outcome help = Sim("--help", "2>/dev/null");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Simulated M7Q servo drive on a pseudo-terminal.", 0), 0u) << help.out;
  for (const char* option : {"--baud", "--eeprom-file", "--fault", "--isp-fault", "--window-file",
                             "--qrv-generation", "--verbose", "--ringlink", "--node", "--listen",
                             "--idle-timeout", "--wire-time"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
}

}  // namespace
