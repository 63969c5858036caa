// A library as read from the IDL, one line per item, each naming where it sits, so that two
// descriptions of the server's interfaces compare line by line and a difference reads on its own.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tamrixcom/idl/idl_reader.h"

namespace idl_testing {

inline std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

inline std::string Directions(USHORT flags) {
  std::string text;
  if ((flags & PARAMFLAG_FIN) != 0) text += "in ";
  if ((flags & PARAMFLAG_FOUT) != 0) text += "out ";
  if ((flags & PARAMFLAG_FRETVAL) != 0) text += "retval ";
  return "[" + text + Hex(flags) + "]";
}

inline std::string InterfaceName(const idl::Library& library, int index) {
  if (index == -1) return "IDispatch";
  if (index < 0 || static_cast<size_t>(index) >= library.interfaces.size()) {
    return "<index " + std::to_string(index) + ">";
  }
  return library.interfaces[static_cast<size_t>(index)].name;
}

inline std::vector<std::string> Describe(const idl::Library& library) {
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

// The IDL's description against another's (named `other`); the first few differences tell the
// story, since after a line missing on one side every later line differs.
inline void ExpectSameDescription(const idl::Library& fromIdl, const idl::Library& fromOther,
                                  const char* other) {
  const std::vector<std::string> a = Describe(fromIdl);
  const std::vector<std::string> b = Describe(fromOther);
  int shown = 0;
  for (size_t i = 0; i < std::max(a.size(), b.size()) && shown < 5; ++i) {
    const std::string idlLine = i < a.size() ? a[i] : "<nothing>";
    const std::string otherLine = i < b.size() ? b[i] : "<nothing>";
    if (idlLine != otherLine) {
      ADD_FAILURE() << "item " << i << "\n  IDL:   " << idlLine << "\n  " << other << ": "
                    << otherLine;
      ++shown;
    }
  }
  EXPECT_EQ(a.size(), b.size());
}

}  // namespace idl_testing
