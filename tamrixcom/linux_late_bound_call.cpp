// On Linux the component runtime's type information makes the call, VARIANTs by reference
// included.
#include "tamrixcom/late_bound_call.h"

namespace tamrixcom {

HRESULT LateBoundCall(ITypeInfo* info, void* instance, DISPID dispid, WORD flags,
                      DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception, UINT* argError) {
  return info->Invoke(instance, dispid, flags, params, result, exception, argError);
}

}  // namespace tamrixcom
