// Late-bound calls: the arguments of a DISPPARAMS turned into a call through an interface's
// function table, and the results back into VARIANTs.
#ifndef TAMRIX_RUNTIME_LATE_BINDING_H
#define TAMRIX_RUNTIME_LATE_BINDING_H

#include "runtime/type_library.h"

namespace automation {

HRESULT InvokeMethod(void* instance, const MethodModel& method, DISPPARAMS* params,
                     VARIANT* result, EXCEPINFO* exception, UINT* argError);

}  // namespace automation

#endif
