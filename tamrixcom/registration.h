// What the server writes into the class registry, and removes again.
#ifndef TAMRIXCOM_REGISTRATION_H
#define TAMRIXCOM_REGISTRATION_H

#include "include/tamrixcom.h"

namespace tamrixcom {

HRESULT RegisterServer();
HRESULT UnregisterServer();

}  // namespace tamrixcom

#endif
