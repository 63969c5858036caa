// A type library as the runtime holds it: its own copy of a module's resource table, so that it
// outlives the module it came from.
#ifndef TAMRIX_RUNTIME_TYPE_LIBRARY_H
#define TAMRIX_RUNTIME_TYPE_LIBRARY_H

#include <memory>
#include <string>
#include <vector>

#include "include/tamrixrt.h"

namespace automation {

struct ParameterModel {
  std::string name;
  VARTYPE vt;
  USHORT flags;
  bool out() const { return (flags & (PARAMFLAG_FOUT | PARAMFLAG_FRETVAL)) != 0; }
  bool retval() const { return (flags & PARAMFLAG_FRETVAL) != 0; }
};

struct MethodModel {
  DISPID dispid;
  int slot;
  std::string name;
  std::string help;
  std::vector<ParameterModel> params;
};

struct InterfaceModel {
  GUID iid;
  std::string name;
  std::string help;
  int base;
  WORD typeFlags;
  std::vector<MethodModel> methods;
};

struct CoclassModel {
  GUID clsid;
  std::string name;
  std::string help;
  int defaultInterface;
  WORD typeFlags;
};

struct LibraryModel {
  GUID libid;
  std::string name;
  std::string help;
  WORD major;
  WORD minor;
  LCID lcid;
  std::vector<InterfaceModel> interfaces;
  std::vector<CoclassModel> coclasses;

  // Copies and checks a resource: null when it is malformed (a null text or table, a base
  // index out of range, a parameter type late binding cannot pass).
  static std::shared_ptr<const LibraryModel> FromResource(const TLIBRESOURCE& resource);
};

// Calls method `method` of interface pointer `instance` with arguments already in the types the
// method takes (see type_library.cpp); returns the method's HRESULT.
HRESULT CallMethod(void* instance, const MethodModel& method, void** arguments);

}  // namespace automation

#endif
