// The table that the Linux runtime serves is written by the build from the IDL that the Windows
// build compiles into the module's type library. What the generator wrote, compiled, must say
// what the IDL says, item by item, or a client would meet different methods on the two platforms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tamrixcom/automation_support.h"
#include "tamrixcom/idl/idl_reader.h"
#include "tamrixcom/idl_description.h"

namespace {

using automation_testing::GuidKey;
using idl_testing::ExpectSameDescription;

std::string ReadText(const char* path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Unbraced(const GUID* guid) {
  if (guid == nullptr) return "<null>";
  const std::string key = GuidKey(*guid);
  return key.substr(1, key.size() - 2);
}

std::string Text(const char* text) { return text == nullptr ? "<null>" : text; }

// The runtime's table in the reader's shape.
idl::Library FromTable(const TLIBRESOURCE& table) {
  idl::Library library{Unbraced(table.libid), Text(table.name), Text(table.help), table.major,
                       table.minor, table.lcid, {}, {}};
  for (uint16_t i = 0; i < table.interfaceCount; ++i) {
    const TLIBINTERFACE& t = table.interfaces[i];
    idl::Interface itf{Unbraced(t.iid), Text(t.name), Text(t.help), t.base, t.typeFlags, {}};
    for (uint16_t k = 0; k < t.methodCount; ++k) {
      const TLIBMETHOD& m = t.methods[k];
      idl::Method method{m.dispid, m.slot, Text(m.name), Text(m.help), {}};
      for (uint16_t p = 0; p < m.paramCount; ++p) {
        method.params.push_back({Text(m.params[p].name), m.params[p].vt, m.params[p].flags});
      }
      itf.methods.push_back(std::move(method));
    }
    library.interfaces.push_back(std::move(itf));
  }
  for (uint16_t i = 0; i < table.coclassCount; ++i) {
    const TLIBCOCLASS& c = table.coclasses[i];
    library.coclasses.push_back({Unbraced(c.clsid), Text(c.name), Text(c.help),
                                 c.defaultInterface, c.typeFlags});
  }
  return library;
}

TEST(InterfaceDescriptionTest, TypeLibraryTableSaysWhatTheIdlSays) {
  const idl::ReadResult idl = idl::Read(ReadText(TAMRIXCOM_IDL_PATH));
  ASSERT_EQ(idl.error, "") << TAMRIXCOM_IDL_PATH;
  const TLIBRESOURCE* table = DllTypeLibResource(1);
  ASSERT_NE(table, nullptr);
  ExpectSameDescription(idl.library, FromTable(*table), "table");
}

// The comparison is only as good as the reader is strict: whatever it cannot read must stop it,
// never pass unread into a library that then compares equal.
TEST(IdlReaderTest, StopsAtWhatItCannotRead) {
  const std::string valid =
      "import \"oaidl.idl\";\n"                                                      // 1
      "[uuid(00000000-0000-0000-0000-000000000001), version(1.0)]\n"                 // 2
      "library L\n"                                                                  // 3
      "{\n"                                                                          // 4
      "  importlib(\"stdole2.tlb\");\n"                                              // 5
      "  [object, uuid(00000000-0000-0000-0000-000000000002), dual]\n"               // 6
      "  interface I : IDispatch\n"                                                  // 7
      "  {\n"                                                                        // 8
      "    [id(1), helpstring(\"m\")] HRESULT M([in] int a, [out, retval] int* b);\n"  // 9
      "  };\n"                                                                       // 10
      "  [uuid(00000000-0000-0000-0000-000000000003)]\n"                             // 11
      "  coclass C { [default] interface I; };\n"                                    // 12
      "};\n";                                                                        // 13
  const idl::ReadResult read = idl::Read(valid);
  ASSERT_EQ(read.error, "");
  ASSERT_EQ(read.library.interfaces.size(), 1u);
  ASSERT_EQ(read.library.interfaces[0].methods.size(), 1u);
  EXPECT_EQ(read.library.interfaces[0].methods[0].slot, 7);

  const struct {
    std::string replace;
    std::string with;
    std::string error;
  } cases[] = {
      {"[id(1), ", "[id(1), propget, ", "line 9: attribute propget is not read on a method"},
      {"[id(1), helpstring(\"m\")] ", "", "line 9: a method needs the attribute id"},
      {"id(1)", "id(0x1g)", "line 9: attribute id needs a number, not 0x1g"},
      {"helpstring(\"m\")", "helpstring(\"m\\\"\")",
       "line 9: a quoted text ends on its line, without escapes"},
      {"[in] int a", "[in] int* a", "line 9: an [in] parameter is a value"},
      {"[out, retval] int* b", "[out, retval] int b", "line 9: an [out] parameter is a pointer"},
      {"[in] int a", "[in] float a", "line 9: type float is not read here"},
      {"[in] int a", "[in, in] int a", "line 9: attribute in twice"},
      {"[in] int a", "int a", "line 9: a parameter needs [in] or [out]"},
      {"[in] int a, [out, retval] int* b", "[out, retval] int* b, [in] int a",
       "line 9: a parameter after the retval of M"},
      {"I : IDispatch", "I : IUnknown", "line 7: base IUnknown is neither IDispatch nor declared before"},
      {"[object, ", "[", "line 7: interface I is not an object"},
      {"uuid(00000000-0000-0000-0000-000000000002)", "uuid(0000-0002)",
       "line 6: malformed uuid 0000-0002"},
      {"version(1.0)", "version(1)", "line 2: version needs major.minor, not 1"},
      {"  [object", "  cpp_quote(\"x\");\n  [object", "line 6: expected an interface or a coclass"},
      {"[default] interface I;", "interface I;", "line 12: a coclass lists its [default] interface"},
      {"  };\n  [uuid", "  };\n  /* open\n  [uuid", "line 11: unterminated comment"},
      {"};\n", "};\nextra\n", "line 14: text after the library"},
  };
  for (const auto& c : cases) {
    std::string text = valid;
    const size_t at = text.rfind(c.replace);
    ASSERT_NE(at, std::string::npos) << c.replace;
    text.replace(at, c.replace.size(), c.with);
    const idl::ReadResult r = idl::Read(text);
    EXPECT_EQ(r.error, c.error) << "after replacing " << c.replace;
    EXPECT_TRUE(r.library.interfaces.empty()) << "a refused text gives no library";
  }
}

}  // namespace
