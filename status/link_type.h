// The link a drive is reached over, as both libraries number it at their C interface: the link
// library's GetCommType, the type UsePort opens, and a node's drive type (GetDriveType_Tamrix,
// SetDriveType_Tamrix, the parameter file's variant). The numbers are part of that interface.
#pragma once

#include <cstdint>

namespace link_type {

// Unscoped, so that a drive type kept as the interface's plain integer compares with it as it is.
enum LinkType : int32_t { kSerial = 1, kNetwork = 2 };

}  // namespace link_type
