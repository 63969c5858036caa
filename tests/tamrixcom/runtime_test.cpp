// The component runtime's pieces: BSTRs, code-page texts, VARIANT conversions, GUID texts and the
// file-kept registry.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "tamrixcom/automation_support.h"

namespace {

using namespace automation_testing;

TEST(BstrTest, CarriesItsLengthAndATerminator) {
  const char16_t withNul[] = {u'a', 0, u'b'};
  const struct {
    std::u16string_view text;
  } cases[] = {{u""}, {u"KVP"}, {std::u16string_view(withNul, 3)}, {u"\U0001F600"}};
  for (const auto& c : cases) {
    Bstr b = MakeBstr(c.text);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(SysStringLen(b.get()), c.text.size());
    EXPECT_EQ(Text(b.get()), c.text);
    EXPECT_EQ(b.get()[c.text.size()], 0);
  }
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  SysFreeString(nullptr);
  Bstr zeros(SysAllocStringLen(nullptr, 4));
  EXPECT_EQ(Text(zeros.get()), std::u16string(4, u'\0'));
  EXPECT_EQ(SysAllocStringLen(u"x", 0x7FFFFFFF), nullptr) << "a length that cannot be had";
}

TEST(CodePageTest, ConvertsBothWaysAndReplacesWhatCannotBe) {
  const char16_t lone[] = {u'a', 0xDC00, u'b', 0};
  const struct {
    UINT codePage;
    std::u16string wide;
    std::string narrow;
    bool replaced;
  } cases[] = {
      {CP_UTF8, u"KVP", "KVP", false},
      {CP_UTF8, u"\u00e9\u20ac", "\xc3\xa9\xe2\x82\xac", false},
      {CP_UTF8, u"\U0001F600", "\xf0\x9f\x98\x80", false},
      {CP_UTF8, std::u16string(lone, 3), "a?b", true},
  };
  for (const auto& c : cases) {
    BOOL used = -1;
    char out[32] = {};
    const int n = WideCharToMultiByte(c.codePage, 0, c.wide.data(),
                                      static_cast<int>(c.wide.size()), out, sizeof out, nullptr,
                                      &used);
    EXPECT_EQ(std::string(out, static_cast<size_t>(n)), c.narrow);
    EXPECT_EQ(used != 0, c.replaced);
    if (!c.replaced) {
      OLECHAR back[32] = {};
      const int m = MultiByteToWideChar(c.codePage, 0, c.narrow.data(),
                                        static_cast<int>(c.narrow.size()), back, 32);
      EXPECT_EQ(std::u16string(back, static_cast<size_t>(m)), c.wide);
    }
  }
  // Bytes that are no UTF-8 become the default character, one per byte.
  OLECHAR back[8] = {};
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\xff\xc3", 3, back, 8), 3);
  EXPECT_EQ(std::u16string(back, 3), u"a??");
  // The terminator is counted when the length is -1; a buffer too small gets nothing.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"abc", -1, nullptr, 0, nullptr, nullptr), 4);
  char small[2];
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"abc", -1, small, 2, nullptr, nullptr), 0);
  EXPECT_EQ(WideCharToMultiByte(12345, 0, u"abc", -1, nullptr, 0, nullptr, nullptr), 0)
      << "unknown code page";
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, nullptr, -1, nullptr, 0, nullptr, nullptr), 0);
  EXPECT_STRNE(AnsiCodePageName(), "");
}

TEST(VariantTest, ConvertsBetweenTheAutomationTypes) {
  const struct {
    VARIANT from;
    VARTYPE to;
    HRESULT hr;
    double number;  // the result read as a number, for numeric targets
  } cases[] = {
      {IntArg(42), VT_R8, S_OK, 42},
      {DoubleArg(2.5), VT_I4, S_OK, 2},   // halves to even
      {DoubleArg(3.5), VT_I4, S_OK, 4},
      {DoubleArg(-2.5), VT_INT, S_OK, -2},
      {DoubleArg(1e10), VT_I4, DISP_E_OVERFLOW, 0},
      {IntArg(256), VT_UI1, DISP_E_OVERFLOW, 0},
      {IntArg(255), VT_UI1, S_OK, 255},
      {TextArg(" 12 "), VT_I4, S_OK, 12},
      {TextArg("-0.25"), VT_R8, S_OK, -0.25},
      {TextArg("12abc"), VT_I4, DISP_E_TYPEMISMATCH, 0},
      {TextArg(""), VT_R8, DISP_E_TYPEMISMATCH, 0},
      {TextArg("True"), VT_I4, S_OK, -1},
      {IntArg(7), VT_I8, S_OK, 7},
  };
  for (const auto& c : cases) {
    VARIANT from = c.from;
    VARIANT to;
    VariantInit(&to);
    EXPECT_EQ(VariantChangeType(&to, &from, 0, c.to), c.hr);
    if (c.hr == S_OK) {
      EXPECT_EQ(to.vt, c.to);
      VARIANT number;
      VariantInit(&number);
      ASSERT_EQ(VariantChangeType(&number, &to, 0, VT_R8), S_OK);
      EXPECT_EQ(number.dblVal, c.number);
    } else {
      EXPECT_EQ(to.vt, VT_EMPTY) << "nothing is left behind on failure";
    }
    VariantClear(&to);
    VariantClear(&from);
  }
  // Numbers to text and back, in place; by-reference sources are read through.
  VARIANT v = DoubleArg(0.1);
  ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_BSTR), S_OK);
  EXPECT_EQ(Text(v.bstrVal), u"0.1");
  VARIANT copy;
  VariantInit(&copy);
  ASSERT_EQ(VariantCopy(&copy, &v), S_OK);
  EXPECT_NE(copy.bstrVal, v.bstrVal) << "a copy owns its own text";
  VariantClear(&v);
  VariantClear(&copy);
  int32_t target = 9;
  VARIANT byref;
  VariantInit(&byref);
  byref.vt = VT_BYREF | VT_I4;
  byref.plVal = &target;
  ASSERT_EQ(VariantChangeType(&copy, &byref, 0, VT_R8), S_OK);
  EXPECT_EQ(copy.dblVal, 9);
  EXPECT_EQ(VariantClear(&byref), S_OK) << "a reference owns nothing";
  VARIANT bad;
  VariantInit(&bad);
  bad.vt = 0x0FFE;
  EXPECT_EQ(VariantClear(&bad), DISP_E_BADVARTYPE);
  EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
}

TEST(GuidTest, TextRoundTripsAndMalformedTextsAreRefused) {
  char text[39];
  ASSERT_EQ(StringFromGUID2(CLSID_Tamrix, text, sizeof text), 39);
  EXPECT_STREQ(text, "{B6D6B754-B11B-43D2-B802-6895B001EF9B}");
  GUID back{};
  ASSERT_EQ(GUIDFromString(text, &back), S_OK);
  EXPECT_TRUE(back == CLSID_Tamrix);
  EXPECT_EQ(GUIDFromString("{b6d6b754-b11b-43d2-b802-6895b001ef9b}", &back), S_OK);
  for (const char* bad : {"", "B6D6B754-B11B-43D2-B802-6895B001EF9B",
                          "{B6D6B754-B11B-43D2-B802-6895B001EF9B", "{+6D6B754-B11B-43D2-B802-6895B001EF9B}",
                          "{B6D6B754-B11B-43D2-B802-6895B001EF9BX}", "{B6D6B754xB11B-43D2-B802-6895B001EF9B}"}) {
    EXPECT_EQ(GUIDFromString(bad, &back), CO_E_CLASSSTRING) << bad;
  }
  EXPECT_EQ(StringFromGUID2(CLSID_Tamrix, text, 38), 0) << "too small";
}

class RegistryTest : public ::testing::Test {
 protected:
  std::string Contents() {
    std::ifstream in(registry_.file());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  TemporaryRegistry registry_;
};

TEST_F(RegistryTest, KeysAndValuesAnyLetterCase) {
  ASSERT_EQ(RegSetStringValue(HKEY_CLASSES_ROOT, "Demo\\Sub", nullptr, "default"), ERROR_SUCCESS);
  ASSERT_EQ(RegSetStringValue(HKEY_CLASSES_ROOT, "demo\\SUB", "Named", "one"), ERROR_SUCCESS);
  ASSERT_EQ(RegSetStringValue(HKEY_CLASSES_ROOT, "DEMO\\sub", "named", "two"), ERROR_SUCCESS);
  EXPECT_EQ(RegistryValue("Demo\\Sub"), "default");
  EXPECT_EQ(RegistryValue("Demo\\Sub", "NAMED"), "two");
  char name[16];
  ASSERT_EQ(RegEnumKeyName(HKEY_CLASSES_ROOT, "", 0, name, sizeof name), ERROR_SUCCESS);
  EXPECT_STREQ(name, "Demo") << "the case it was created with";
  EXPECT_EQ(RegEnumKeyName(HKEY_CLASSES_ROOT, "", 1, name, sizeof name), ERROR_NO_MORE_ITEMS);
  DWORD size = 3;
  char small[3];
  EXPECT_EQ(RegGetStringValue(HKEY_CLASSES_ROOT, "Demo\\Sub", nullptr, small, &size),
            ERROR_MORE_DATA);
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(RegDeleteEmptyKey(HKEY_CLASSES_ROOT, "Demo"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyTree(HKEY_CLASSES_ROOT, "Demo"), ERROR_SUCCESS);
  EXPECT_EQ(RegOpenKeyPath(HKEY_CLASSES_ROOT, "Demo\\Sub"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyTree(HKEY_CLASSES_ROOT, "Demo"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyTree(HKEY_CLASSES_ROOT, ""), ERROR_ACCESS_DENIED) << "the root stays";
  EXPECT_EQ(RegSetStringValue(reinterpret_cast<HKEY>(1), "x", nullptr, "y"),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegSetStringValue(HKEY_CLASSES_ROOT, nullptr, nullptr, "y"), ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryTest, AnUnreadableFileIsReportedAndNeverOverwritten) {
  ASSERT_EQ(RegSetStringValue(HKEY_CLASSES_ROOT, "Keep", nullptr, "me"), ERROR_SUCCESS);
  const std::string good = Contents();
  // Every change replaces the file whole: no temporary file is left beside it.
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(registry_.dir())) {
    files += entry.path().filename().string()[0] == '.' ? 0 : 1;
  }
  EXPECT_EQ(files, 1u);
  for (const std::string& broken : {good.substr(0, good.size() / 2), std::string("[1, 2]"),
                                   std::string("{\"name\": 5}")}) {
    { std::ofstream(registry_.file(), std::ios::trunc) << broken; }
    EXPECT_EQ(RegSetStringValue(HKEY_CLASSES_ROOT, "Other", nullptr, "x"), ERROR_BADDB);
    EXPECT_EQ(RegOpenKeyPath(HKEY_CLASSES_ROOT, "Keep"), ERROR_BADDB);
    EXPECT_EQ(Contents(), broken) << "left for the user to repair";
  }
}

}  // namespace
