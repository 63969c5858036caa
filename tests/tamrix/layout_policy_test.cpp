#include <gtest/gtest.h>

#include <cstdint>

#include "tamrix/access/variable_layouts.h"

namespace {

using tamrix::CurrentLimit;
using tamrix::CurrentLimitLayout;
using tamrix::LayoutPolicy;

// The versions at which the drive's logic changes a layout, and those beside them: the current
// limits move to their own percentage registers at logic 3, DeadBand widens at major version 3
// but not on the special builds (major byte 128 and up).
TEST(LayoutPolicyTest, EachLayoutChangesAtItsOwnVersion) {
  struct {
    int32_t logicVersion;
    CurrentLimitLayout limits;
  } const logics[] = {{0, CurrentLimitLayout::kOld},
                      {2, CurrentLimitLayout::kOld},
                      {3, CurrentLimitLayout::kNew},
                      {4, CurrentLimitLayout::kNew},
                      {-1, CurrentLimitLayout::kOld}};
  for (const auto& c : logics) {
    SCOPED_TRACE(c.logicVersion);
    EXPECT_EQ(LayoutPolicy::CurrentLimitsFor(c.logicVersion), c.limits);
  }
  struct {
    uint8_t majorByte;
    int deadBand;
  } const bytes[] = {{0, tamrix::kDeadBandNarrow},   {2, tamrix::kDeadBandNarrow},
                     {3, tamrix::kDeadBandWide},     {127, tamrix::kDeadBandWide},
                     {128, tamrix::kDeadBandNarrow}, {255, tamrix::kDeadBandNarrow}};
  for (const auto& c : bytes) {
    SCOPED_TRACE(static_cast<int>(c.majorByte));
    EXPECT_EQ(LayoutPolicy::DeadBandFor(c.majorByte), c.deadBand);
  }
}

// A caller applies only the part of the answer its moment needs: the register layout of one
// limit leaves the other limit and both conversions as they were.
TEST(LayoutPolicyTest, APartOfTheAnswerLeavesTheRestAlone) {
  tamrix::VariableLayouts layouts;
  LayoutPolicy::ApplyRegisterLayout(layouts, CurrentLimit::kMinus, 2);
  EXPECT_EQ(layouts.RegisterLayout(CurrentLimit::kMinus), CurrentLimitLayout::kOld);
  EXPECT_EQ(layouts.RegisterLayout(CurrentLimit::kPlus), CurrentLimitLayout::kNew);
  EXPECT_EQ(layouts.ConversionLayout(CurrentLimit::kMinus), CurrentLimitLayout::kNew);

  LayoutPolicy::ApplyConversionLayout(layouts, CurrentLimit::kPlus, 1);
  EXPECT_EQ(layouts.ConversionLayout(CurrentLimit::kPlus), CurrentLimitLayout::kOld);
  EXPECT_EQ(layouts.RegisterLayout(CurrentLimit::kPlus), CurrentLimitLayout::kNew);

  LayoutPolicy::ApplyRegisterLayouts(layouts, 3);
  EXPECT_EQ(layouts.RegisterLayout(CurrentLimit::kMinus), CurrentLimitLayout::kNew);
  EXPECT_EQ(layouts.ConversionLayout(CurrentLimit::kPlus), CurrentLimitLayout::kOld);

  LayoutPolicy::ApplyDeadBand(layouts, 200);
  EXPECT_EQ(layouts.DeadBandWidth(), 5);
  LayoutPolicy::ApplyDeadBand(layouts, 3);
  EXPECT_EQ(layouts.DeadBandWidth(), 6);
}

}  // namespace
