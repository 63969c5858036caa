// The tamrix tool's pieces that need no drive: the names it offers for a slip of the keyboard.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "suggestions.h"

namespace {

using Names = std::vector<std::string>;

// A few of the drive's variable names, with near neighbours of each other.
const Names kVariables = {"KPP", "KVP", "KVI", "KVFF", "ILmtPlus", "ILmtMinus", "OpMode",
                          "VelFB", "IFB"};

TEST(NearestNames, SlipsOfOneEditFindTheNamesMeant) {
  struct {
    const char* typed;
    Names expected;
  } const cases[] = {
      {"KPV", {"KPP", "KVP"}},         // swapped letters count as one edit, as a wrong letter does
      {"KVQ", {"KVP", "KVI"}},         // one wrong letter
      {"kvp", {"KVP"}},                // letter case is no edit
      {"ILmtPuls", {"ILmtPlus"}},      // a swap inside a longer name
      {"IlmtMinsu", {"ILmtMinus"}},    // ... at its end
      {"OpModee", {"OpMode"}},         // a letter too many
      {"VelB", {"VelFB"}},             // a letter left out
      {"VFBel", {}},                   // letters moved further are more than a slip
      {"XYZ", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(tamrix_cli::NearestNames(c.typed, kVariables), c.expected);
  }
}

TEST(NearestNames, ASwapIsOneEditNotTwo) {
  // Two swaps in a six-letter word are two edits, within the two allowed; counted as four
  // replacements they would put the name out of reach.
  EXPECT_EQ(tamrix_cli::NearestNames("pOMdoe", kVariables), Names{"OpMode"});
}

TEST(DidYouMean, NamesEveryNearestCandidate) {
  EXPECT_EQ(tamrix_cli::DidYouMean("KPV", kVariables), " (did you mean KPP or KVP?)");
  EXPECT_EQ(tamrix_cli::DidYouMean("KVX", {"KVP", "KVI", "KVF"}),
            " (did you mean KVP, KVI or KVF?)");
  EXPECT_EQ(tamrix_cli::DidYouMean("XYZ", kVariables), "");
}

}  // namespace
