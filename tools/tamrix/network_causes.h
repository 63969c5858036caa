// Why a drive on the Ringlink network does not answer. The link library connects to the node when
// the port is chosen but reports only whether a network library was found; a controller it
// cannot reach, a server that refuses it and a node that does not answer all show later, as the
// same failed transport read. The tool tells them apart itself, after such a failure, from what
// it can see: the library's node range, the controller's endpoint and whether anything accepts a
// connection there.
#pragma once

#include <string>

#include "drive_session.h"

namespace tamrix_cli {

// The cause, in words, for a session on options.networkNode whose first exchange failed.
std::string NetworkFailureCause(const ConnectionOptions& options);

// Why the link found no network library (status 29), from the environment as the link reads it:
// which variable chose the generation, and every file the link tried for it.
std::string MissingNetworkLibrary();

}  // namespace tamrix_cli
