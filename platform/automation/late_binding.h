// Late-bound calls: the arguments of a DISPPARAMS turned into a call through an interface's
// function table, and the results back into VARIANTs.
#ifndef PLATFORM_AUTOMATION_LATE_BINDING_H
#define PLATFORM_AUTOMATION_LATE_BINDING_H

#include "platform/automation/type_library.h"

namespace automation {

HRESULT InvokeMethod(void* instance, const MethodModel& method, DISPPARAMS* params,
                     VARIANT* result, EXCEPINFO* exception, UINT* argError);

}  // namespace automation

#endif
