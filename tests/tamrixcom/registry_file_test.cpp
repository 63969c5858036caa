// The class registry's file against what another user, a stray link or a kill can do to it: where
// it is kept, how often one operation reads and replaces it, and what a kill part of the way
// leaves. Everything goes through the runtime's exports, the server's entry points and the
// registration tool.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <random>
#include <set>
#include <sstream>

#include "tamrixcom/automation_support.h"
#include "tamrixcom/server_module.h"

extern char** environ;

namespace {

using namespace automation_testing;
using testing_support::ScopedEnv;

constexpr const char* kFileName = "HKEY_CLASSES_ROOT.json";

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

const std::string& ServerKey() {
  static const std::string key = "CLSID\\" + GuidKey(CLSID_Tamrix) + "\\InprocServer32";
  return key;
}

std::string Hex(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

struct User {
  uid_t uid;
  gid_t gid;
};

// Runs body in a child process, as user when one is given, and returns what body returned; a
// child that cannot become the user, or that dies, says so instead.
std::string InChildProcess(const std::function<std::string()>& body,
                           std::optional<User> user = std::nullopt) {
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return "<no pipe>";
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeEnds[0]);
    std::string out;
    if (user && (setgroups(0, nullptr) != 0 || setresgid(user->gid, user->gid, user->gid) != 0 ||
                 setresuid(user->uid, user->uid, user->uid) != 0)) {
      out = "<could not become the user>";
    } else {
      out = body();
    }
    for (size_t done = 0; done < out.size();) {
      const ssize_t n = write(pipeEnds[1], out.data() + done, out.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    _exit(0);
  }
  close(pipeEnds[1]);
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
  close(pipeEnds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out += "<child ended with " + std::to_string(status) + ">";
  return out;
}

// ---- Where the registry is ------------------------------------------------------------------

TEST(RegistryLocation, ComesFromTheEnvironmentOrThePasswordDatabaseNeverASharedDirectory) {
  const passwd* me = getpwuid(getuid());
  if (me == nullptr || me->pw_dir == nullptr || me->pw_dir[0] != '/') {
    GTEST_SKIP() << "this user has no home in the password database";
  }
  const std::string tail = std::string("/tamrix/registry/") + kFileName;
  const std::string fromDatabase = std::string(me->pw_dir) + "/.local/share" + tail;
  const struct {
    const char* what;
    const char* registry;
    const char* dataHome;
    const char* home;
    std::string expected;
  } cases[] = {
      {"TAMRIX_REGISTRY first", "/srv/registry", "/data", "/home/x", std::string("/srv/registry/") + kFileName},
      {"XDG_DATA_HOME next", nullptr, "/data", "/home/x", "/data" + tail},
      {"a relative XDG_DATA_HOME is no place", nullptr, "data", "/home/x", "/home/x/.local/share" + tail},
      {"HOME next", nullptr, nullptr, "/home/x", "/home/x/.local/share" + tail},
      {"no HOME: the password database", nullptr, nullptr, nullptr, fromDatabase},
      {"an empty HOME: the password database", "", "", "", fromDatabase},
      {"a relative HOME: the password database", nullptr, nullptr, "home", fromDatabase},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedEnv registry("TAMRIX_REGISTRY", c.registry);
    ScopedEnv dataHome("XDG_DATA_HOME", c.dataHome);
    ScopedEnv home("HOME", c.home);
    char path[4096] = {};
    EXPECT_EQ(RegistryFilePath(path, sizeof path), ERROR_SUCCESS);
    EXPECT_EQ(std::string(path), c.expected);
  }
}

// A user the password database does not know, with no HOME: there is no place of the user's own,
// so the registry is refused rather than taken from somewhere shared.
TEST(RegistryLocation, WithNoHomeAnywhereTheRegistryIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as a user the password database lacks";
  uid_t stranger = 40000;
  while (getpwuid(stranger) != nullptr) ++stranger;
  const std::string out = InChildProcess(
      [] {
        unsetenv("TAMRIX_REGISTRY");
        unsetenv("XDG_DATA_HOME");
        unsetenv("HOME");
        char path[4096];
        DWORD size = 0;
        void* object = nullptr;
        CLSID clsid{};
        return "path " + std::to_string(RegistryFilePath(path, sizeof path)) + ", read " +
               std::to_string(RegGetStringValue(HKEY_CLASSES_ROOT, ServerKey().c_str(), nullptr,
                                                nullptr, &size)) +
               ", ProgID " + Hex(CLSIDFromProgID(u"TamrixCom.Tamrix", &clsid)) + ", create " +
               Hex(CoCreateInstance(CLSID_Tamrix, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                    &object));
      },
      User{stranger, stranger});
  EXPECT_EQ(out, "path 5, read 5, ProgID 0x80070005, create 0x80070005")
      << "ERROR_ACCESS_DENIED and E_ACCESSDENIED";
}

// ---- One operation: one read and at most one replace ----------------------------------------

class RegistryFileTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return registry_.dir() + "/" + name; }
  TemporaryRegistry registry_;
};

// From its creation, how often the registry file is opened and how often a new file is renamed
// onto its name, as the kernel reports them for its directory.
class RegistryFileWatch {
 public:
  explicit RegistryFileWatch(const std::string& dir) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    inotify_add_watch(fd_, dir.c_str(), IN_OPEN | IN_MOVED_TO);
  }
  ~RegistryFileWatch() { close(fd_); }
  RegistryFileWatch(const RegistryFileWatch&) = delete;
  RegistryFileWatch& operator=(const RegistryFileWatch&) = delete;

  // "<opens> read, <renames> replaced" since the last call.
  std::string Take() {
    int opens = 0, replaces = 0;
    alignas(inotify_event) char buffer[1 << 16];
    for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;) {
      for (char* p = buffer; p < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(p);
        if (event->len > 0 && std::strcmp(event->name, kFileName) == 0) {
          opens += (event->mask & IN_OPEN) != 0 ? 1 : 0;
          replaces += (event->mask & IN_MOVED_TO) != 0 ? 1 : 0;
        }
        p += sizeof(inotify_event) + event->len;
      }
    }
    return std::to_string(opens) + " read, " + std::to_string(replaces) + " replaced";
  }

 private:
  int fd_;
};

TEST_F(RegistryFileTest, EachOperationReadsTheFileOnceAndReplacesItAtMostOnce) {
  ServerModuleHandle module;
  ASSERT_EQ(RegSetStringValue(HKEY_CLASSES_ROOT, "Keep", nullptr, "me"), ERROR_SUCCESS);
  RegistryFileWatch watch(registry_.dir());
  Ref<ITypeLib> library;
  ASSERT_EQ(LoadTypeLib(TAMRIXCOM_PATH, reinterpret_cast<ITypeLib**>(library.out())), S_OK);
  const struct {
    const char* operation;
    std::function<HRESULT()> run;
    const char* expected;
  } cases[] = {
      {"DllRegisterServer", [&] { return module.Register(); }, "1 read, 1 replaced"},
      {"DllRegisterServer again", [&] { return module.Register(); }, "1 read, 1 replaced"},
      {"CLSIDFromProgID",
       [] {
         CLSID clsid{};
         return CLSIDFromProgID(u"TamrixCom.Tamrix", &clsid);
       },
       "1 read, 0 replaced"},
      {"CoCreateInstance",
       [] {
         Ref<IUnknown> object;
         return CoCreateInstance(CLSID_Tamrix, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                 object.out());
       },
       "1 read, 0 replaced"},
      {"LoadRegTypeLib",
       [] {
         Ref<ITypeLib> loaded;
         return LoadRegTypeLib(LIBID_TamrixCOMLib, 2, 2, 0, reinterpret_cast<ITypeLib**>(loaded.out()));
       },
       "1 read, 0 replaced"},
      {"UnRegisterTypeLib", [] { return UnRegisterTypeLib(LIBID_TamrixCOMLib, 2, 2, 0); },
       "1 read, 1 replaced"},
      {"RegisterTypeLib", [&] { return RegisterTypeLib(library.get(), TAMRIXCOM_PATH, "/"); },
       "1 read, 1 replaced"},
      {"DllUnregisterServer", [&] { return module.Unregister(); }, "1 read, 1 replaced"},
  };
  watch.Take();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.operation);
    EXPECT_EQ(c.run(), S_OK);
    EXPECT_EQ(watch.Take(), c.expected);
  }
  EXPECT_EQ(RegistryValue("Keep"), "me");
}

TEST_F(RegistryFileTest, ATransactionIsReadOnceAndWrittenOnceAtItsOutermostEnd) {
  ASSERT_EQ(RegSetStringValue(HKEY_CLASSES_ROOT, "Keep", nullptr, "me"), ERROR_SUCCESS);
  const std::string before = ReadAll(registry_.file());
  RegistryFileWatch watch(registry_.dir());

  // Dropped: nothing reaches the file.
  ASSERT_EQ(RegBeginTransaction(HKEY_CLASSES_ROOT), ERROR_SUCCESS);
  ASSERT_EQ(RegSetStringValue(HKEY_CLASSES_ROOT, "Dropped", nullptr, "x"), ERROR_SUCCESS);
  EXPECT_EQ(RegistryValue("Dropped"), "x") << "the thread sees its own changes";
  EXPECT_EQ(RegEndTransaction(HKEY_CLASSES_ROOT, FALSE), ERROR_SUCCESS);
  EXPECT_EQ(watch.Take(), "1 read, 0 replaced");
  EXPECT_EQ(ReadAll(registry_.file()), before);

  // Nested and committed: written at the outermost end, while other threads wait for it.
  watch.Take();  // the test's own reading
  ASSERT_EQ(RegBeginTransaction(HKEY_CLASSES_ROOT), ERROR_SUCCESS);
  ASSERT_EQ(RegSetStringValue(HKEY_CLASSES_ROOT, "A", nullptr, "1"), ERROR_SUCCESS);
  ASSERT_EQ(RegBeginTransaction(HKEY_CLASSES_ROOT), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteKeyTree(HKEY_CLASSES_ROOT, "Keep"), ERROR_SUCCESS);
  ASSERT_EQ(RegSetStringValue(HKEY_CLASSES_ROOT, "B", nullptr, "2"), ERROR_SUCCESS);
  EXPECT_EQ(RegEndTransaction(HKEY_CLASSES_ROOT, TRUE), ERROR_SUCCESS);
  auto other = std::async(std::launch::async, [] { return RegistryValue("A"); });
  EXPECT_EQ(other.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
      << "another thread read the registry during the transaction";
  EXPECT_EQ(watch.Take(), "1 read, 0 replaced") << "nothing written before the outermost end";
  EXPECT_EQ(RegEndTransaction(HKEY_CLASSES_ROOT, TRUE), ERROR_SUCCESS);
  EXPECT_EQ(other.get(), "1");
  EXPECT_EQ(watch.Take(), "1 read, 1 replaced") << "the end's replace and the other thread's read";
  EXPECT_EQ(RegistryValue("B"), "2");
  EXPECT_EQ(RegistryValue("Keep"), "<missing>");

  // An inner end that drops: the outermost end writes nothing and says so.
  const std::string committed = ReadAll(registry_.file());
  ASSERT_EQ(RegBeginTransaction(HKEY_CLASSES_ROOT), ERROR_SUCCESS);
  ASSERT_EQ(RegSetStringValue(HKEY_CLASSES_ROOT, "C", nullptr, "3"), ERROR_SUCCESS);
  ASSERT_EQ(RegBeginTransaction(HKEY_CLASSES_ROOT), ERROR_SUCCESS);
  EXPECT_EQ(RegEndTransaction(HKEY_CLASSES_ROOT, FALSE), ERROR_SUCCESS);
  EXPECT_EQ(RegEndTransaction(HKEY_CLASSES_ROOT, TRUE), ERROR_CANTWRITE);
  EXPECT_EQ(ReadAll(registry_.file()), committed);
  EXPECT_EQ(RegEndTransaction(HKEY_CLASSES_ROOT, TRUE), ERROR_INVALID_PARAMETER) << "none is open";
}

// ---- A registration killed part of the way ---------------------------------------------------

// Runs the registration tool on the server, and kills it as soon as killNow returns true.
int RunRegistrationTool(bool unregister, const std::function<bool(pid_t)>& killNow) {
  std::vector<std::string> args = {TAMRIXCOM_REGISTER_PATH, TAMRIXCOM_PATH, "--quiet"};
  if (unregister) args.emplace_back("--unregister");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  if (killNow(pid)) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

TEST(RegistryKill, ARegistrationKilledAtAnyMomentLeavesTheOldOrTheNewRegistry) {
  TemporaryRegistry registry;
  ASSERT_EQ(RegSetStringValue(HKEY_CLASSES_ROOT, "Keep", nullptr, "me"), ERROR_SUCCESS);
  const std::string bare = ReadAll(registry.file());
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(RunRegistrationTool(false, [](pid_t) { return false; }), 0);
  const auto whole = std::chrono::steady_clock::now() - started;
  const std::string registered = ReadAll(registry.file());
  ASSERT_EQ(RunRegistrationTool(true, [](pid_t) { return false; }), 0);
  const std::string unregistered = ReadAll(registry.file());
  ASSERT_NE(registered, bare);
  ASSERT_NE(registered, unregistered);

  std::mt19937 random(20);
  std::uniform_int_distribution<long> moment(0, std::chrono::duration_cast<std::chrono::microseconds>(whole).count());
  int cut = 0;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    const bool unregister = round % 2 == 1;
    const std::string& from = unregister ? registered : bare;
    const std::string& to = unregister ? unregistered : registered;
    WriteAll(registry.file(), from);
    const int inotify = inotify_init1(IN_CLOEXEC);
    inotify_add_watch(inotify, registry.dir().c_str(), IN_MOVED_TO);
    // Half the kills land just as the registry first changes, half at any moment of the run.
    const bool onFirstChange = round % 4 < 2;
    const long at = moment(random);
    const int status = RunRegistrationTool(unregister, [&](pid_t) {
      if (onFirstChange) {
        pollfd p{inotify, POLLIN, 0};
        return poll(&p, 1, 10000) == 1;
      }
      usleep(static_cast<useconds_t>(at));
      return true;
    });
    close(inotify);
    const std::string now = ReadAll(registry.file());
    cut += WIFSIGNALED(status) ? 1 : 0;
    EXPECT_TRUE(now == from || now == to) << "a registration cut short left a registry of "
                                          << now.size() << " bytes that is neither before nor after";
  }
  std::cout << cut << " of 40 runs killed before they ended\n";
  WriteAll(registry.file(), bare);
  ASSERT_EQ(RunRegistrationTool(false, [](pid_t) { return false; }), 0);
  EXPECT_EQ(ReadAll(registry.file()), registered);
}

}  // namespace
