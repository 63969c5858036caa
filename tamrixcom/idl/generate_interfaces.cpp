// Writes what the build derives from the server's IDL, so that the IDL stays the one description
// of the automation interfaces:
//
//   generate_interfaces IDL header OUTPUT   the identities and the interfaces' C++ declarations
//                                           for Linux (tamrixcom_idl.h; widl writes it on Windows)
//   generate_interfaces IDL table OUTPUT    the type library as the runtime's constant table
//                                           (Linux; Windows carries widl's compiled library)
//   generate_interfaces IDL object OUTPUT   the object's declarations of every method it
//                                           implements, both platforms
//   generate_interfaces IDL version OUTPUT  the type library's version and locale, by which the
//                                           server registers and loads it, both platforms
//
// It runs on the build machine, also in a cross build. A text the reader refuses stops the build
// with the IDL's line; the output is replaced whole, so a failed run leaves no half-written file.
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>

#include "tamrixcom/idl/idl_reader.h"

namespace {

// The C++ type of a parameter as the interfaces declare it: an [out] one points to its type.
std::string CppType(const idl::Parameter& p) {
  std::string type;
  switch (p.vt) {
    case VT_INT: type = "int"; break;
    case VT_I4: type = "LONG"; break;
    case VT_R8: type = "double"; break;
    case VT_BSTR: type = "BSTR"; break;
    case VT_UI1: type = "unsigned char"; break;
    case VT_I8: type = "int64_t"; break;
    default: throw std::runtime_error("no C++ type for VARTYPE " + std::to_string(p.vt));
  }
  return (p.flags & PARAMFLAG_FOUT) != 0 ? type + "*" : type;
}

const char* VtName(VARTYPE vt) {
  switch (vt) {
    case VT_INT: return "VT_INT";
    case VT_I4: return "VT_I4";
    case VT_R8: return "VT_R8";
    case VT_BSTR: return "VT_BSTR";
    case VT_UI1: return "VT_UI1";
    case VT_I8: return "VT_I8";
    default: throw std::runtime_error("no name for VARTYPE " + std::to_string(vt));
  }
}

struct FlagName {
  unsigned flag;
  const char* name;
};

// Flags as the sum of their names, "0" for none.
std::string FlagNames(unsigned flags, std::initializer_list<FlagName> names) {
  std::string text;
  for (const FlagName& n : names) {
    if ((flags & n.flag) != 0) text += (text.empty() ? "" : " | ") + std::string(n.name);
  }
  return text.empty() ? "0" : text;
}

std::string ParamFlags(USHORT flags) {
  return FlagNames(flags, {{PARAMFLAG_FIN, "PARAMFLAG_FIN"},
                           {PARAMFLAG_FOUT, "PARAMFLAG_FOUT"},
                           {PARAMFLAG_FRETVAL, "PARAMFLAG_FRETVAL"}});
}

std::string TypeFlags(WORD flags) {
  return FlagNames(flags, {{TYPEFLAG_FCANCREATE, "TYPEFLAG_FCANCREATE"},
                           {TYPEFLAG_FDUAL, "TYPEFLAG_FDUAL"},
                           {TYPEFLAG_FOLEAUTOMATION, "TYPEFLAG_FOLEAUTOMATION"}});
}

// A C string literal; the reader admits no quote, backslash or line break, this keeps it so.
std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// "92EC6B58-1B14-46F6-BE15-E47C4949F635" as a GUID initialiser.
std::string GuidInitialiser(const std::string& uuid) {
  const auto hex = [&](size_t at, size_t digits) { return "0x" + uuid.substr(at, digits); };
  std::string text = "{" + hex(0, 8) + ", " + hex(9, 4) + ", " + hex(14, 4) + ", {" + hex(19, 2) +
                     ", " + hex(21, 2);
  for (size_t at = 24; at < 36; at += 2) text += ", " + hex(at, 2);
  return text + "}}";
}

std::string Signature(const idl::Method& m) {
  std::string text = m.name + "(";
  for (size_t i = 0; i < m.params.size(); ++i) {
    text += (i == 0 ? "" : ", ") + CppType(m.params[i]) + " " + m.params[i].name;
  }
  return text + ")";
}

constexpr const char* kWritten = "written by the build from tamrixcom/tamrixcom.idl: do not edit";

std::string Header(const idl::Library& library) {
  std::ostringstream out;
  out << "/* The automation server's identities and interfaces,\n * " << kWritten << ".\n"
      << " * Each interface is a table of functions after IDispatch's seven, in the order below;\n"
      << " * every method returns an HRESULT. Included by tamrixcom.h, after the runtime's types\n"
      << " * (tamrixrt.h). */\n"
      << "#ifndef TAMRIXCOM_IDL_H\n#define TAMRIXCOM_IDL_H\n\n"
      << "#if defined(__GNUC__)\n#define TAMRIXCOM_IDL_UNUSED __attribute__((unused))\n#else\n"
      << "#define TAMRIXCOM_IDL_UNUSED\n#endif\n\n";
  const auto guid = [&](const std::string& name, const std::string& uuid, const std::string& what) {
    out << "/* {" << uuid << "} " << what << " */\nstatic const GUID " << name
        << " TAMRIXCOM_IDL_UNUSED = " << GuidInitialiser(uuid) << ";\n";
  };
  guid("LIBID_" + library.name, library.uuid,
       "type library " + library.name + ", version " + std::to_string(library.major) + "." +
           std::to_string(library.minor));
  for (const idl::Coclass& c : library.coclasses) guid("CLSID_" + c.name, c.uuid, "class " + c.name);
  for (const idl::Interface& itf : library.interfaces) {
    guid("IID_" + itf.name, itf.uuid, "interface " + itf.name);
  }
  out << "\n#ifdef __cplusplus\n";
  for (const idl::Interface& itf : library.interfaces) {
    const std::string base = itf.base < 0 ? "IDispatch" : library.interfaces[itf.base].name;
    out << "\n/* " << itf.help << " */\nstruct " << itf.name << " : " << base << " {\n";
    for (const idl::Method& m : itf.methods) {
      out << "  virtual HRESULT STDMETHODCALLTYPE " << Signature(m) << " = 0;\n";
    }
    out << "};\n";
  }
  out << "\n#endif /* __cplusplus */\n\n#endif /* TAMRIXCOM_IDL_H */\n";
  return out.str();
}

std::string Table(const idl::Library& library) {
  std::ostringstream out;
  out << "// The server's type library as the constant table the runtime reads from the module (its\n"
      << "// resource 1), " << kWritten << ".\n"
      << "#include \"tamrixcom/type_library.h\"\n\n#include \"include/tamrixcom.h\"\n\n"
      << "namespace tamrixcom {\nnamespace {\n\n";
  for (const idl::Interface& itf : library.interfaces) {
    for (const idl::Method& m : itf.methods) {
      if (m.params.empty()) continue;
      out << "constexpr TLIBPARAM k" << itf.name << "_" << m.name << "[] = {\n";
      for (const idl::Parameter& p : m.params) {
        out << "    {" << Quoted(p.name) << ", " << VtName(p.vt) << ", " << ParamFlags(p.flags)
            << "},\n";
      }
      out << "};\n";
    }
    out << "constexpr TLIBMETHOD k" << itf.name << "Methods[] = {\n";
    for (const idl::Method& m : itf.methods) {
      out << "    {" << m.dispid << ", " << m.slot << ", " << Quoted(m.name) << ", "
          << Quoted(m.help) << ", " << m.params.size() << ", "
          << (m.params.empty() ? "nullptr" : "k" + itf.name + "_" + m.name) << "},\n";
    }
    out << "};\n\n";
  }
  out << "constexpr TLIBINTERFACE kInterfaces[] = {\n";
  for (const idl::Interface& itf : library.interfaces) {
    out << "    {&IID_" << itf.name << ", " << Quoted(itf.name) << ", " << Quoted(itf.help) << ", "
        << itf.base << ", " << TypeFlags(itf.typeFlags) << ", " << itf.methods.size() << ", k"
        << itf.name << "Methods},\n";
  }
  out << "};\n\nconstexpr TLIBCOCLASS kCoclasses[] = {\n";
  for (const idl::Coclass& c : library.coclasses) {
    out << "    {&CLSID_" << c.name << ", " << Quoted(c.name) << ", " << Quoted(c.help) << ", "
        << c.defaultInterface << ", " << TypeFlags(c.typeFlags) << "},\n";
  }
  out << "};\n\nconstexpr TLIBRESOURCE kTypeLibrary = {\n"
      << "    &LIBID_" << library.name << ", " << Quoted(library.name) << ", "
      << Quoted(library.help) << ", " << library.major << ", " << library.minor << ", 0x"
      << std::hex << library.lcid << std::dec << ", " << library.interfaces.size()
      << ", kInterfaces, " << library.coclasses.size() << ", kCoclasses};\n\n"
      << "}  // namespace\n\n"
      << "const TLIBRESOURCE& TypeLibraryResource() { return kTypeLibrary; }\n\n"
      << "}  // namespace tamrixcom\n";
  return out.str();
}

// The library's version and locale, by which the server registers and finds its type library.
std::string Version(const idl::Library& library) {
  std::ostringstream out;
  out << "// The type library's version and locale, " << kWritten << ".\n"
      << "#pragma once\n\nnamespace tamrixcom {\n\n"
      << "inline constexpr WORD kTypeLibraryMajor = " << library.major << ";\n"
      << "inline constexpr WORD kTypeLibraryMinor = " << library.minor << ";\n"
      << "inline constexpr LCID kTypeLibraryLocale = 0x" << std::hex << library.lcid << std::dec
      << ";\n\n}  // namespace tamrixcom\n";
  return out.str();
}

// Every method of every interface, for the body of the class that implements them all (the
// default interface of the class and its bases).
std::string Object(const idl::Library& library) {
  std::ostringstream out;
  out << "// The automation object's methods, one per method of its interfaces, " << kWritten
      << ".\n// Included in the body of the class that implements them.\n";
  for (const idl::Interface& itf : library.interfaces) {
    out << "\n// " << itf.name << "\n";
    for (const idl::Method& m : itf.methods) {
      out << "HRESULT STDMETHODCALLTYPE " << Signature(m) << " override;\n";
    }
  }
  return out.str();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Written beside its place and renamed over it: whole or not at all.
void WriteFile(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) throw std::runtime_error("cannot write " + temporary);
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    throw std::runtime_error("cannot replace " + path);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: " << argv[0] << " IDL header|table|object|version OUTPUT\n";
    return 2;
  }
  const std::string idlPath = argv[1];
  const std::string kind = argv[2];
  try {
    const idl::ReadResult read = idl::Read(ReadFile(idlPath));
    if (!read.error.empty()) {
      std::cerr << idlPath << ": " << read.error << "\n";
      return 1;
    }
    std::string text;
    if (kind == "header") {
      text = Header(read.library);
    } else if (kind == "table") {
      text = Table(read.library);
    } else if (kind == "object") {
      text = Object(read.library);
    } else if (kind == "version") {
      text = Version(read.library);
    } else {
      std::cerr << argv[0] << ": unknown output " << kind << " (header, table, object or version)\n";
      return 2;
    }
    WriteFile(argv[3], text);
  } catch (const std::exception& e) {
    std::cerr << argv[0] << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}
