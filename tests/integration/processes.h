// The processes of this machine as /proc shows them, read so that a process that ends while it is
// being looked at (other tests' programs come and go all the time) is simply no longer there.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace testing_support {

// The parent and the program name of a process; false when it is gone or cannot be read.
inline bool ParentAndName(pid_t pid, pid_t& parent, std::string& name) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[1024];
  const ssize_t n = read(fd, buffer, sizeof buffer - 1);
  close(fd);
  if (n <= 0) return false;  // ESRCH: it ended between the open and the read
  const std::string stat(buffer, static_cast<size_t>(n));
  const size_t open = stat.find('('), close = stat.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  name = stat.substr(open + 1, close - open - 1);
  std::istringstream rest(stat.substr(close + 1));
  char state = 0;
  rest >> state >> parent;
  return static_cast<bool>(rest);
}

// The m7q-sim processes whose parent is `parent`.
inline std::vector<pid_t> SimulatorsOf(pid_t parent) {
  std::vector<pid_t> found;
  DIR* proc = opendir("/proc");
  while (dirent* entry = proc != nullptr ? readdir(proc) : nullptr) {
    const pid_t pid = std::atoi(entry->d_name);
    pid_t itsParent = 0;
    std::string name;
    if (pid > 0 && ParentAndName(pid, itsParent, name) && itsParent == parent &&
        name == "m7q-sim") {
      found.push_back(pid);
    }
  }
  if (proc != nullptr) closedir(proc);
  return found;
}

}  // namespace testing_support
