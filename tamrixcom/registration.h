// What the server writes into the class registry, and removes again.
#ifndef TAMRIXCOM_REGISTRATION_H
#define TAMRIXCOM_REGISTRATION_H

#include <string>

#include "include/tamrixrt.h"

namespace tamrixcom {

// The path of the loaded server module (the file this code lives in).
std::string ModulePath();

HRESULT RegisterServer();
HRESULT UnregisterServer();

}  // namespace tamrixcom

#endif
