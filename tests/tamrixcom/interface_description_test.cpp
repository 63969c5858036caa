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

namespace {

using automation_testing::GuidKey;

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

std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

std::string Directions(USHORT flags) {
  std::string text;
  if ((flags & PARAMFLAG_FIN) != 0) text += "in ";
  if ((flags & PARAMFLAG_FOUT) != 0) text += "out ";
  if ((flags & PARAMFLAG_FRETVAL) != 0) text += "retval ";
  return "[" + text + Hex(flags) + "]";
}

std::string InterfaceName(const idl::Library& library, int index) {
  if (index == -1) return "IDispatch";
  if (index < 0 || static_cast<size_t>(index) >= library.interfaces.size()) {
    return "<index " + std::to_string(index) + ">";
  }
  return library.interfaces[static_cast<size_t>(index)].name;
}

// One line per item, each naming where it sits, so that a difference reads on its own.
std::vector<std::string> Describe(const idl::Library& library) {
  std::vector<std::string> lines;
  lines.push_back("library " + library.name + " {" + library.uuid + "} " +
                  std::to_string(library.major) + "." + std::to_string(library.minor) + " lcid " +
                  Hex(library.lcid) + " \"" + library.help + "\"");
  for (const idl::Interface& itf : library.interfaces) {
    lines.push_back("interface " + itf.name + " {" + itf.uuid + "} : " +
                    InterfaceName(library, itf.base) + " flags " + Hex(itf.typeFlags) + " \"" +
                    itf.help + "\"");
    for (const idl::Method& m : itf.methods) {
      lines.push_back(itf.name + "." + m.name + " dispid " + std::to_string(m.dispid) + " slot " +
                      std::to_string(m.slot) + " \"" + m.help + "\" " +
                      std::to_string(m.params.size()) + " parameters");
      for (size_t p = 0; p < m.params.size(); ++p) {
        lines.push_back(itf.name + "." + m.name + " parameter " + std::to_string(p) + " " +
                        m.params[p].name + " vt " + std::to_string(m.params[p].vt) + " " +
                        Directions(m.params[p].flags));
      }
    }
  }
  for (const idl::Coclass& c : library.coclasses) {
    lines.push_back("coclass " + c.name + " {" + c.uuid + "} default " +
                    InterfaceName(library, c.defaultInterface) + " flags " + Hex(c.typeFlags) +
                    " \"" + c.help + "\"");
  }
  return lines;
}

TEST(InterfaceDescriptionTest, TypeLibraryTableSaysWhatTheIdlSays) {
  const idl::ReadResult idl = idl::Read(ReadText(TAMRIXCOM_IDL_PATH));
  ASSERT_EQ(idl.error, "") << TAMRIXCOM_IDL_PATH;
  const TLIBRESOURCE* table = DllTypeLibResource(1);
  ASSERT_NE(table, nullptr);
  const std::vector<std::string> fromIdl = Describe(idl.library);
  const std::vector<std::string> fromTable = Describe(FromTable(*table));
  // After a line missing on one side every later line differs: the first few tell the story.
  int shown = 0;
  for (size_t i = 0; i < std::max(fromIdl.size(), fromTable.size()) && shown < 5; ++i) {
    const std::string idlLine = i < fromIdl.size() ? fromIdl[i] : "<nothing>";
    const std::string tableLine = i < fromTable.size() ? fromTable[i] : "<nothing>";
    if (idlLine != tableLine) {
      ADD_FAILURE() << "item " << i << "\n  IDL:   " << idlLine << "\n  table: " << tableLine;
      ++shown;
    }
  }
  EXPECT_EQ(fromIdl.size(), fromTable.size());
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
