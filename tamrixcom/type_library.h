// The server's type library resource.
#ifndef TAMRIXCOM_TYPE_LIBRARY_H
#define TAMRIXCOM_TYPE_LIBRARY_H

#include "include/tamrixcom.h"

namespace tamrixcom {

const TLIBRESOURCE& TypeLibraryResource();

}  // namespace tamrixcom

#endif
