// A strict reader of the interface description language, for the server's own IDL: what it
// describes (library, dual interfaces, their methods and parameters, the class) in the shape of
// the runtime's type-library table. The build writes the Linux type library and the interfaces'
// C++ declarations from what it reads (generate_interfaces.cpp), so the IDL is their one source.
//
// It reads only the subset the server's IDL is written in and refuses everything else with the
// line it stopped at, rather than skip what it does not understand: a construct it passed over
// would be missing from what the build writes while widl compiled it into the Windows library.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The automation types and flags: the system's own on Windows (where a test holds the type
// library widl compiled to what this reads), the runtime's on Linux.
#if defined(_WIN32)
#include <windows.h>
#include <oleauto.h>
#else
#include "include/tamrixrt.h"
#endif

namespace idl {

struct Parameter {
  std::string name;
  VARTYPE vt;    // an [out] parameter's type is what its pointer points to
  USHORT flags;  // PARAMFLAG_FIN, PARAMFLAG_FOUT, PARAMFLAG_FRETVAL
};

struct Method {
  DISPID dispid;
  int slot;  // in the function table, bases included
  std::string name;
  std::string help;
  std::vector<Parameter> params;
};

struct Interface {
  std::string uuid;  // upper case, without braces
  std::string name;
  std::string help;
  int base;  // index of the base interface in the library, -1 for IDispatch
  WORD typeFlags;
  std::vector<Method> methods;  // its own, in slot order
};

struct Coclass {
  std::string uuid;
  std::string name;
  std::string help;
  int defaultInterface;
  WORD typeFlags;
};

struct Library {
  std::string uuid;
  std::string name;
  std::string help;
  WORD major = 0;
  WORD minor = 0;
  LCID lcid = 0;
  std::vector<Interface> interfaces;
  std::vector<Coclass> coclasses;
};

struct ReadResult {
  Library library;
  std::string error;  // "line N: what", empty when the text was read whole
};

ReadResult Read(std::string_view text);

}  // namespace idl
