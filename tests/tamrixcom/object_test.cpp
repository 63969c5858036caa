// The automation object in-process on the simulated drive and the virtual clock: the methods that
// take long on a real line (logic update, erase) and the text conversions of the forwarding.
#include <gtest/gtest.h>

#include "support/logic_files.h"
#include "support/simulated_drive.h"
#include "support/text_files.h"
#include "tamrixcom/automation_support.h"

namespace {

using namespace automation_testing;
using testing_support::IscFile;
using testing_support::PatternImage;
using testing_support::ScratchDirectory;

class TamrixObjectTest : public testing_support::SimulatedDriveTest {
 protected:
  void SetUp() override {
    SimulatedDriveTest::SetUp();
    Ref<IClassFactory> factory;
    ASSERT_EQ(DllGetClassObject(CLSID_Tamrix, IID_IClassFactory, factory.out()), S_OK);
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_ITamrix4, object_.out()), S_OK);
    int version = 3, stat = 0;
    ASSERT_EQ(object_->UseComPort(1, 19200, 1, 0, 0, &version, &stat), S_OK);
    ASSERT_EQ(stat, 1);
  }
  void TearDown() override {
    object_.reset();
    SimulatedDriveTest::TearDown();
  }

  Ref<ITamrix4> object_;
  ScratchDirectory files;
};

TEST_F(TamrixObjectTest, LogicMethodsReturnTheStatusAsTheirResult) {
  int stat = 0;
  // Success is status 1, which a client that tests for failure sees as S_FALSE.
  EXPECT_EQ(object_->EraseFlash(&stat), S_FALSE);
  EXPECT_EQ(stat, 1);
  const auto image = PatternImage(testing_support::kIscImage, 7);
  auto path = MakeBstr(Wide(files.Write("logic.isc", IscFile(image).Text())));
  EXPECT_EQ(object_->HandleISCFile(path.get(), 0, 0x0000000100000042, &stat), S_FALSE);
  EXPECT_EQ(stat, 1);
  EXPECT_EQ(standard.programmer().Contents(sim::LogicProgrammer::Memory::kProm), image);
  EXPECT_EQ(object_->HandleISCFile(path.get(), 1, 0, &stat), S_FALSE) << "verifies";
  auto broken = MakeBstr(Wide(files.Write("broken.isc", "Initialize\r\n")));
  EXPECT_EQ(object_->HandleISCFile(broken.get(), 0, 0, &stat), 32);
  EXPECT_EQ(stat, 32);
  EXPECT_EQ(object_->HandleI00File(broken.get(), 0, 0, &stat), 32);
  EXPECT_EQ(object_->ConfigFlash(&stat), S_FALSE);
  EXPECT_EQ(stat, 1);
}

// The library sees a file name only up to its first NUL: "py\0x.txt" would read or write "py".
// Such a name is refused with the status of a file that cannot be opened, and the file that the
// part before the NUL names is neither written nor read.
TEST_F(TamrixObjectTest, AFileNameWithANulIsRefusedAsAFileThatCannotBeOpened) {
  int stat = 0;
  const std::string py = files.Write("py", "");
  auto whole = MakeBstr(Wide(py));
  ASSERT_EQ(object_->WRToFileUser(whole.get(), &stat), S_OK);
  ASSERT_EQ(stat, 1) << "a parameter file at the name before the NUL";
  const std::string written = testing_support::ReadText(py);
  const std::u16string cut = Wide(py) + u'\0' + u"x.txt";
  auto name = MakeBstr(cut);
  ASSERT_EQ(SysStringLen(name.get()), cut.size());
  const struct {
    const char* method;
    HRESULT (STDMETHODCALLTYPE ITamrix4::*call)(BSTR, int*);
    int status;
  } cases[] = {
      {"WRToFileUser", &ITamrix4::WRToFileUser, 60031},
      {"WRToFileMfg", &ITamrix4::WRToFileMfg, 60031},
      {"RDFromFileUser", &ITamrix4::RDFromFileUser, 50031},
      {"RDFromFileMfg", &ITamrix4::RDFromFileMfg, 50031},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    stat = 0;
    EXPECT_EQ((object_.get()->*c.call)(name.get(), &stat), S_OK);
    EXPECT_EQ(stat, c.status);
    EXPECT_EQ(testing_support::ReadText(py), written) << "the file before the NUL is kept";
  }
  // A logic file: nothing is programmed from the file the name before the NUL names.
  const auto image = PatternImage(testing_support::kIscImage, 3);
  const std::string logic = files.Write("logic", IscFile(image).Text());
  auto logicName = MakeBstr(Wide(logic) + u'\0' + u".isc");
  const auto before = standard.programmer().Contents(sim::LogicProgrammer::Memory::kProm);
  EXPECT_EQ(object_->HandleISCFile(logicName.get(), 0, 0, &stat), 31);
  EXPECT_EQ(stat, 31);
  EXPECT_EQ(object_->HandleI00File(logicName.get(), 0, 0, &stat), 31);
  EXPECT_EQ(stat, 31);
  EXPECT_EQ(standard.programmer().Contents(sim::LogicProgrammer::Memory::kProm), before);
}

TEST_F(TamrixObjectTest, NetworkOpenMethodsUseTheSerialLinkForTypeOne) {
  int stat = 0, version = 3;
  LONG errorCode = 5;
  BSTR message = reinterpret_cast<BSTR>(1);
  EXPECT_EQ(object_->UseComPort2(1, 19200, 1, 0, 0, nullptr, 0, &stat), S_OK);
  EXPECT_EQ(stat, 1);
  EXPECT_EQ(object_->UseComPort3(1, 19200, 1, 0, 0, nullptr, 0, &version, &errorCode, &message,
                                 &stat),
            S_OK);
  EXPECT_EQ(stat, 1);
  EXPECT_EQ(errorCode, 0);
  EXPECT_EQ(message, nullptr);
  EXPECT_EQ(object_->UseComPort2(1, 19200, 5, 0, 0, nullptr, 0, &stat), S_OK);
  EXPECT_EQ(stat, 3) << "no such link type";
}

TEST_F(TamrixObjectTest, TextsCrossInTheAnsiCodePage) {
  int stat = 0;
  // A serial number with a character beyond ASCII goes to the drive in the code page and comes
  // back the same.
  auto serial = MakeBstr(u"SN-\u00e9-42"), name = MakeBstr(u"SerialNum");
  ASSERT_EQ(object_->PutStringOnline(name.get(), serial.get(), &stat), S_OK);
  ASSERT_EQ(stat, 1);
  BSTR read = nullptr;
  ASSERT_EQ(object_->GetStringOnline(name.get(), &read, &stat), S_OK);
  ASSERT_EQ(stat, 1);
  EXPECT_EQ(Text(read), u"SN-\u00e9-42");
  SysFreeString(read);
  // A name in another letter case comes back canonical; a lone surrogate is no character and
  // becomes the default character, so the name is unknown.
  BSTR canonical = nullptr;
  auto lower = MakeBstr(u"kvp");
  ASSERT_EQ(object_->GetStdVarName(lower.get(), &canonical, &stat), S_OK);
  EXPECT_EQ(stat, 1);
  EXPECT_EQ(Text(canonical), u"KVP");
  SysFreeString(canonical);
  const char16_t broken[] = {u'K', u'V', 0xD800, u'P'};
  auto brokenName = MakeBstr(std::u16string_view(broken, 4));
  canonical = reinterpret_cast<BSTR>(1);
  ASSERT_EQ(object_->GetStdVarName(brokenName.get(), &canonical, &stat), S_OK);
  EXPECT_EQ(stat, 0);
  EXPECT_EQ(canonical, nullptr);
}

TEST_F(TamrixObjectTest, FlagsAreWidenedToZeroOrOne) {
  const struct {
    const char* name;
    HRESULT (STDMETHODCALLTYPE ITamrix::*method)(BSTR, int*, int*);
    bool (TAMRIX_CALL* query)(const char*, bool*);
  } cases[] = {
      {"ReadOnly", &ITamrix::VarReadOnly, ReadOnly_Tamrix},
      {"ForUser", &ITamrix::VarForUser, ForUser_Tamrix},
      {"UserNVPara", &ITamrix::VarUserNVPara, UserNVPara_Tamrix},
      {"MfgNVPara", &ITamrix::VarMfgNVPara, MfgNVPara_Tamrix},
      {"StatVar", &ITamrix::VarStatVar, StatVar_Tamrix},
      {"QRVSelect", &ITamrix::VarQRVSelect, QRVSelect_Tamrix},
      {"EnabledUnchange", &ITamrix::VarEnabledUnchange, EnabledUnchange_Tamrix},
  };
  for (const auto& c : cases) {
    for (const char* variable : {"KVP", "VelFB", "MotorType", "NoSuchName", ""}) {
      SCOPED_TRACE(std::string(c.name) + " " + variable);
      auto name = MakeBstr(Wide(variable));
      int flag = 77, stat = 77;
      ASSERT_EQ((object_.get()->*c.method)(name.get(), &flag, &stat), S_OK);
      bool expected = false;
      const bool known = c.query(variable, &expected);
      EXPECT_EQ(stat, known ? 1 : 0);
      EXPECT_EQ(flag, expected ? 1 : 0);
    }
  }
}

}  // namespace
