// Status codes turned into messages: error text, context suffix and the variable part.
// The codes are written as numbers, an oracle independent of TAMRIX_STATUS and the table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/simulated_drive.h"

namespace {

using testing_support::SimulatedDriveTest;

class ErrorMessageTest : public SimulatedDriveTest {
 protected:
  std::string Message(int32_t code) {
    char text[TAMRIX_MESSAGE_SIZE];
    std::memset(text, 'x', sizeof text);
    ErrorMessage_Tamrix(code, text);
    return text;
  }
};

TEST_F(ErrorMessageTest, ComposesErrorContextAndVariable) {
  char fifth[TAMRIX_NAME_SIZE] = {};
  ASSERT_TRUE(GetVarName_Tamrix(5, fifth));
  struct {
    int32_t code;
    std::string message;
  } const cases[] = {
      {0, "No Response from drive"},
      {1, "System Error"},
      {-7, "System Error"},
      {-10001, "System Error"},
      {-10000, "No Response from drive"},
      {52, "Error when checking QRV EEPROM Ready"},
      {53, "System Error"},
      {50332, "Wrong file format when reading file at No.3 variable"},
      {50032, "Wrong file format when reading file at No.0 variable"},
      {80000, "No Response from drive when geting drive mode or model"},
      {90000, "No Response from drive when checking drive logic version"},
      {100009, "Wrong model when loading default value"},
      {10000, "No Response from drive when loading from FPGA"},
      {10500, std::string("No Response from drive when loading from FPGA at variable--") + fifth},
      {67923, "Data is out of range when writing file at variable--FBDivisor"},
      {70523, "Data is out of range when erasing EEPROM"},
      {110000, "No Response from drive"},
      {10000 + 150 * 100, "No Response from drive when sending to FPGA at variable--DInp3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(Message(c.code), c.message);
  }
  ErrorMessage_Tamrix(1, nullptr);
}

TEST_F(ErrorMessageTest, LongestMessageFitsItsBuffer) {
  // Error 42 in context 3 at the longest catalogue name.
  size_t longest = 0;
  int position = 0;
  for (int i = 1; i <= 99; ++i) {
    char name[TAMRIX_NAME_SIZE] = {};
    ASSERT_TRUE(GetVarName_Tamrix(i, name));
    if (std::strlen(name) > longest) {
      longest = std::strlen(name);
      position = i;
    }
  }
  const std::string message = Message(30000 + position * 100 + 42);
  EXPECT_EQ(message.size(), 98u) << message;
  EXPECT_LT(message.size(), size_t{TAMRIX_MESSAGE_SIZE});
}

}  // namespace
