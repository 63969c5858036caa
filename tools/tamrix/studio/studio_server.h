// The studio's HTTP server: the access rules (access.h) in front of a JSON API under /api/ whose
// library calls all run on the drive thread (drive_thread.h).
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "drive_thread.h"

namespace tamrix_cli {

// The largest request body taken; a larger one gets 413 before it is read.
inline constexpr size_t kMaxRequestBody = 64 * 1024;

class StudioServer {
 public:
  // Binds to `address`:`port` (0: any free port); a UsageError when it cannot.
  StudioServer(DriveThread& drive, const std::string& address, int port, std::string token);
  ~StudioServer();
  StudioServer(const StudioServer&) = delete;
  StudioServer& operator=(const StudioServer&) = delete;

  int Port() const;
  // Serves on a thread of its own until Stop().
  void Start();
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tamrix_cli
