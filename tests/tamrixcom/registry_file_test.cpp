// The class registry's file against what another user, a stray link or a kill can do to it: how
// often one operation reads and replaces it, and what a kill part of the way leaves. Everything
// goes through the runtime's exports, the server's entry points and the registration tool.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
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
