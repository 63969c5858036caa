// A second user for the tests where who owns a file or a link matters: "nobody", taken on by a
// child process of a test that runs as root (as CI runs the tests). Without root, or without such
// a user, the tests that need one skip.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace testing_support {

struct OtherUser {
  uid_t uid;
  gid_t gid;
};

// "nobody" with its group, when this process runs as root and the system has the user.
inline std::optional<OtherUser> Nobody() {
  if (geteuid() != 0) return std::nullopt;
  const passwd* entry = getpwnam("nobody");
  if (entry == nullptr || entry->pw_uid == 0) return std::nullopt;
  return OtherUser{entry->pw_uid, entry->pw_gid};
}

// What `call` returns when a child process runs it as `user` (no supplementary groups); none when
// the child could not become the user or did not come back.
inline std::optional<int32_t> RunAs(const OtherUser& user, const std::function<int32_t()>& call) {
  int result[2];
  if (pipe(result) != 0) return std::nullopt;
  const pid_t child = fork();
  if (child == 0) {
    close(result[0]);
    if (setgroups(0, nullptr) != 0 || setresgid(user.gid, user.gid, user.gid) != 0 ||
        setresuid(user.uid, user.uid, user.uid) != 0) {
      _exit(1);
    }
    const int32_t value = call();
    const bool sent = write(result[1], &value, sizeof value) == sizeof value;
    _exit(sent ? 0 : 1);
  }
  close(result[1]);
  int32_t value = 0;
  const bool received = child > 0 && read(result[0], &value, sizeof value) == sizeof value;
  close(result[0]);
  int status = 0;
  if (child > 0) waitpid(child, &status, 0);
  if (!received || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return value;
}

}  // namespace testing_support
