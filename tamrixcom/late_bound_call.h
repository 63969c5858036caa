// A late-bound call of one of the object's methods, served from the type information of its
// interface: the arguments of an IDispatch::Invoke become a call through the function table, and
// the method's outputs go back into the caller's VARIANTs.
#ifndef TAMRIXCOM_LATE_BOUND_CALL_H
#define TAMRIXCOM_LATE_BOUND_CALL_H

#include "include/tamrixcom.h"

namespace tamrixcom {

// Calls method dispid of instance, an interface pointer of the type info describes. An [out]
// argument may be a VARIANT by reference (scripting clients pass their variables so): the method
// then writes a value of its parameter's type, which the VARIANT receives, starting from the
// number the VARIANT holds when the parameter is a number (UseComPort reads its ringlinkVersion).
HRESULT LateBoundCall(ITypeInfo* info, void* instance, DISPID dispid, WORD flags,
                      DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception, UINT* argError);

}  // namespace tamrixcom

#endif
