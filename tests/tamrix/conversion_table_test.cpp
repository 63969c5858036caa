// The conversion table against the catalogue: every variable's conversion has a rule, and a rule
// that scales a register can at least be read. A variable added with a code the table lacks, or a
// scaled row without its formula, fails here rather than as "Wrong data type" on a drive.
#include <gtest/gtest.h>

#include <string_view>

#include "tamrix/access/conversion.h"
#include "tamrix/access/register_entry.h"
#include "tamrix/access/variable_layouts.h"
#include "tamrix/catalogue/variable_catalogue.h"

namespace {

using tamrix::Conversion;
using tamrix::FindConversion;
using tamrix::Shape;

TEST(ConversionTableTest, EveryVariableOfTheCatalogueHasARule) {
  tamrix::VariableCatalogue catalogue;
  for (int position = 1; position < catalogue.count(); ++position) {
    const tamrix::VariableDefinition& definition = *catalogue.at(position);
    SCOPED_TRACE(definition.name);
    const tamrix::ConversionRule* rule = FindConversion(definition.conversion);
    ASSERT_NE(rule, nullptr);
    if (rule->shape == Shape::kScaled || rule->shape == Shape::kPwmRegister) {
      EXPECT_NE(rule->toValue, nullptr) << "a scaled register that cannot be read";
    }
    if (rule->oldFormatThrough != tamrix::kNoOldFormat) {
      EXPECT_NE(rule->needs & tamrix::kNeedsLogicVersion, 0) << "an old format needs the logic";
    }
  }
  // Both layouts of both current limits convert.
  for (const auto limit : {tamrix::CurrentLimit::kPlus, tamrix::CurrentLimit::kMinus}) {
    for (const auto layout : {tamrix::CurrentLimitLayout::kOld, tamrix::CurrentLimitLayout::kNew}) {
      EXPECT_NE(FindConversion(tamrix::VariableLayouts::ConversionFor(limit, layout)), nullptr);
    }
  }
}

TEST(ConversionTableTest, UnknownCodesHaveNoRule) {
  for (const int32_t code : {-1, 4, 9, 23, 600, 605, 700, 753, 100000}) {
    EXPECT_EQ(FindConversion(static_cast<Conversion>(code)), nullptr) << code;
  }
  EXPECT_EQ(FindConversion(static_cast<Conversion>(27))->code, Conversion::kVelocityGain);
  EXPECT_EQ(FindConversion(static_cast<Conversion>(752))->code, Conversion::kBiquadCoefficient);
}

TEST(ConversionTableTest, OldFormatsFollowTheLogicVersion) {
  struct {
    int32_t code;
    int32_t version;
    std::optional<bool> old;
  } const cases[] = {
      {27, 2, true}, {27, 3, false}, {28, 2, true}, {32, 3, false},
      {29, 1, true}, {29, 2, false},  // the I2T filter changed a generation earlier
      {11, 0, std::nullopt}, {752, 1, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tamrix::OldFormat(static_cast<Conversion>(c.code), c.version), c.old) << c.code << " at logic " << c.version;
  }
}

}  // namespace

namespace {

// A variable read from a register of its own name needs a row in the register table.
TEST(ConversionTableTest, EveryRegisterShapedVariableHasARegister) {
  tamrix::VariableCatalogue catalogue;
  const auto& registers = tamrix::RegisterTable();
  const auto hasRegister = [&](std::string_view name) {
    for (const auto& entry : registers) {
      if (name == entry.name) return true;
    }
    return false;
  };
  for (int position = 1; position < catalogue.count(); ++position) {
    const tamrix::VariableDefinition& definition = *catalogue.at(position);
    const Shape shape = FindConversion(definition.conversion)->shape;
    if (shape != Shape::kRegister && shape != Shape::kModel && shape != Shape::kScaled &&
        shape != Shape::kPwmRegister) {
      continue;
    }
    EXPECT_TRUE(hasRegister(definition.name)) << definition.name;
  }
}

}  // namespace
