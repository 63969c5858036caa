// The class registry's file against what another user, a stray link or a kill can do to it: where
// it is kept, whom it must belong to, links and special files in its place, its temporaries, and
// how often one operation reads and replaces it. Everything goes through the runtime's exports,
// the server's entry points and the registration tool.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/resource.h>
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

#include "support/child_process.h"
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

std::set<std::string> Entries(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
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

// The second user of the tests that need one: nobody.
std::optional<User> OtherUser() {
  const passwd* entry = getpwnam("nobody");
  if (entry == nullptr) return std::nullopt;
  return User{entry->pw_uid, entry->pw_gid};
}

// Runs body in a child process, as user when one is given, and returns what body returned; a
// child that cannot become the user, or that dies, says so instead.
std::string InChildProcess(const std::function<std::string()>& body,
                           std::optional<User> user = std::nullopt) {
  return testing_support::InChildProcess([&]() -> std::string {
    if (user && (setgroups(0, nullptr) != 0 || setresgid(user->gid, user->gid, user->gid) != 0 ||
                 setresuid(user->uid, user->uid, user->uid) != 0)) {
      return "<could not become the user>";
    }
    return body();
  });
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

// ---- Whom it must belong to -----------------------------------------------------------------

struct Ownership {
  const char* id;
  bool needsRoot;  // gives the registry to another user
  bool refused;
  void (*apply)(const std::string& dir, const std::string& file, User other);
};

void PrintTo(const Ownership& c, std::ostream* os) { *os << c.id; }

// A registry of the user's own (the server registered in it), then changed as the case says:
// a refusal must come before anything is read from it, and leave it as it was.
class RegistryOwnership : public ::testing::TestWithParam<Ownership> {};

TEST_P(RegistryOwnership, OnlyTheUsersOwnRegistryIsUsed) {
  const Ownership& c = GetParam();
  const std::optional<User> other = OtherUser();
  if (c.needsRoot && (geteuid() != 0 || !other)) {
    GTEST_SKIP() << "needs root and the user nobody to give the registry to another user";
  }
  TemporaryRegistry registry;
  {
    ServerModuleHandle module;
    ASSERT_EQ(module.Register(), S_OK);
  }
  c.apply(registry.dir(), registry.file(), other.value_or(User{0, 0}));
  const std::string before = ReadAll(registry.file());

  DWORD size = 0;
  const LONG read = RegGetStringValue(HKEY_CLASSES_ROOT, ServerKey().c_str(), nullptr, nullptr, &size);
  const LONG write = RegSetStringValue(HKEY_CLASSES_ROOT, "Added", nullptr, "value");
  CLSID clsid{};
  const HRESULT progid = CLSIDFromProgID(u"TamrixCom.Tamrix", &clsid);
  Ref<IUnknown> object;
  const HRESULT create =
      CoCreateInstance(CLSID_Tamrix, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.out());
  object.reset();
  ServerModuleHandle module;
  const HRESULT registered = module.Register();

  const LONG status = c.refused ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
  const HRESULT hr = c.refused ? E_ACCESSDENIED : S_OK;
  EXPECT_EQ(read, status);
  EXPECT_EQ(write, status);
  EXPECT_EQ(progid, hr);
  EXPECT_EQ(create, hr) << "the server it names is loaded only from a registry of the user's own";
  EXPECT_EQ(registered, hr);
  if (c.refused) {
    EXPECT_EQ(ReadAll(registry.file()), before) << "a refused registry is not written";
  }
}

// Moves the registry file into subdirectory `sub` of the registry directory (made with mode) and
// leaves a link to it in its place.
void LinkIntoSubdirectory(const std::string& dir, const std::string& file, const char* sub,
                          mode_t mode) {
  const std::string place = dir + "/" + sub;
  ASSERT_EQ(mkdir(place.c_str(), 0700), 0);
  ASSERT_EQ(chmod(place.c_str(), mode), 0);
  ASSERT_EQ(rename(file.c_str(), (place + "/registry.json").c_str()), 0);
  ASSERT_EQ(symlink((std::string(sub) + "/registry.json").c_str(), file.c_str()), 0);
}

const Ownership kOwnerships[] = {
    {"PrivateDirectoryFileOthersMayRead", false, false,
     [](const std::string& dir, const std::string& file, User) {
       chmod(dir.c_str(), 0755);
       chmod(file.c_str(), 0644);
     }},
    {"DirectoryItsGroupMayWrite", false, true,
     [](const std::string& dir, const std::string&, User) { chmod(dir.c_str(), 0770); }},
    {"DirectoryOthersMayWrite", false, true,
     [](const std::string& dir, const std::string&, User) { chmod(dir.c_str(), 0703); }},
    {"StickyDirectoryEveryoneMayWrite", false, true,
     [](const std::string& dir, const std::string&, User) { chmod(dir.c_str(), 01777); }},
    {"FileItsGroupMayWrite", false, true,
     [](const std::string&, const std::string& file, User) { chmod(file.c_str(), 0660); }},
    {"FileOthersMayWrite", false, true,
     [](const std::string&, const std::string& file, User) { chmod(file.c_str(), 0602); }},
    {"LinkToAFileInADirectoryOthersMayWrite", false, true,
     [](const std::string& dir, const std::string& file, User) {
       LinkIntoSubdirectory(dir, file, "shared", 0777);
     }},
    {"DirectoryOfAnotherUser", true, true,
     [](const std::string& dir, const std::string&, User other) {
       ASSERT_EQ(chown(dir.c_str(), other.uid, other.gid), 0);
     }},
    {"FileOfAnotherUser", true, true,
     [](const std::string&, const std::string& file, User other) {
       ASSERT_EQ(chown(file.c_str(), other.uid, other.gid), 0);
     }},
    {"LinkToAFileOfAnotherUser", true, true,
     [](const std::string& dir, const std::string& file, User other) {
       LinkIntoSubdirectory(dir, file, "theirs", 0755);
       ASSERT_EQ(chown((dir + "/theirs").c_str(), other.uid, other.gid), 0);
     }},
};

INSTANTIATE_TEST_SUITE_P(Registry, RegistryOwnership, testing::ValuesIn(kOwnerships),
                         [](const testing::TestParamInfo<Ownership>& info) { return info.param.id; });

// ---- Links, special files and temporaries ----------------------------------------------------

class RegistryFileTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return registry_.dir() + "/" + name; }
  TemporaryRegistry registry_;
};

TEST_F(RegistryFileTest, ALinkPlantedUnderTheTemporaryNameIsNeverFollowed) {
  ASSERT_EQ(RegSetStringValue(HKEY_CLASSES_ROOT, "Keep", nullptr, "me"), ERROR_SUCCESS);
  const std::string victim = Path("victim.txt");
  WriteAll(victim, "precious");
  ASSERT_EQ(symlink(victim.c_str(), (registry_.file() + ".new." + std::to_string(getpid())).c_str()), 0);
  ASSERT_EQ(RegSetStringValue(HKEY_CLASSES_ROOT, "Added", nullptr, "x"), ERROR_SUCCESS);
  EXPECT_EQ(ReadAll(victim), "precious");
  struct stat st {};
  ASSERT_EQ(lstat(registry_.file().c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode)) << "the registry is a file of its own";
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(RegistryValue("Added"), "x");
  EXPECT_EQ(RegistryValue("Keep"), "me");
}

TEST_F(RegistryFileTest, AFailedWriteLeavesTheOldFileAndNoTemporary) {
  ASSERT_EQ(RegSetStringValue(HKEY_CLASSES_ROOT, "Keep", nullptr, "me"), ERROR_SUCCESS);
  const std::string before = ReadAll(registry_.file());
  // The file-size limit makes the write of the new registry fail part of the way.
  const std::string out = InChildProcess([&before] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{before.size() + 4096, before.size() + 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    const std::string big(1 << 20, 'v');
    return std::to_string(RegSetStringValue(HKEY_CLASSES_ROOT, "Big", nullptr, big.c_str()));
  });
  EXPECT_EQ(out, std::to_string(ERROR_CANTWRITE));
  EXPECT_EQ(ReadAll(registry_.file()), before);
  EXPECT_EQ(Entries(registry_.dir()), (std::set<std::string>{kFileName, ".lock"}));
}

struct LinkCase {
  const char* id;
  bool absolute;  // the link names its target by its full path
  bool chain;     // through a second link
  bool dangling;  // the target does not exist yet
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.id; }

class RegistryLink : public RegistryFileTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(RegistryLink, IsFollowedAndItsTargetReplaced) {
  const LinkCase& c = GetParam();
  ASSERT_EQ(mkdir(Path("data").c_str(), 0700), 0);
  const std::string target = Path("data/registry.json");
  if (!c.dangling) {
    ASSERT_EQ(RegSetStringValue(HKEY_CLASSES_ROOT, "Keep", nullptr, "me"), ERROR_SUCCESS);
    ASSERT_EQ(rename(registry_.file().c_str(), target.c_str()), 0);
  }
  std::string text = c.absolute ? target : "data/registry.json";
  if (c.chain) {
    ASSERT_EQ(symlink("registry.json", Path("data/first.json").c_str()), 0);
    text = c.absolute ? Path("data/first.json") : "data/first.json";
  }
  ASSERT_EQ(symlink(text.c_str(), registry_.file().c_str()), 0);

  ASSERT_EQ(RegSetStringValue(HKEY_CLASSES_ROOT, "Added", nullptr, "x"), ERROR_SUCCESS);
  EXPECT_EQ(RegistryValue("Added"), "x");
  if (!c.dangling) {
    EXPECT_EQ(RegistryValue("Keep"), "me");
  }
  std::error_code ignored;
  EXPECT_EQ(std::filesystem::read_symlink(registry_.file(), ignored), text) << "the link stays";
  struct stat st {};
  ASSERT_EQ(lstat(target.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_NE(ReadAll(target).find("Added"), std::string::npos) << "the target holds the change";
  EXPECT_EQ(Entries(registry_.dir()), (std::set<std::string>{kFileName, ".lock", "data"}));
  const std::set<std::string> data = c.chain ? std::set<std::string>{"registry.json", "first.json"}
                                             : std::set<std::string>{"registry.json"};
  EXPECT_EQ(Entries(Path("data")), data);
}

INSTANTIATE_TEST_SUITE_P(Registry, RegistryLink,
                         testing::Values(LinkCase{"Relative", false, false, false},
                                         LinkCase{"Absolute", true, false, false},
                                         LinkCase{"ThroughASecondLink", false, true, false},
                                         LinkCase{"Dangling", false, false, true}),
                         [](const testing::TestParamInfo<LinkCase>& info) { return info.param.id; });

// Runs call on another thread and gives it a few seconds. A call still blocked on the pipe in the
// registry's place is let go by a writer that opens and closes the pipe, and reported as blocked.
template <class Result>
std::optional<Result> Promptly(const std::function<Result()>& call, const std::string& pipe) {
  auto result = std::async(std::launch::async, call);
  if (result.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return result.get();
  const int writer = open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (writer >= 0) close(writer);
  result.wait();
  return std::nullopt;
}

TEST_F(RegistryFileTest, ASpecialFileInItsPlaceIsReportedWithoutWaiting) {
  const struct {
    const char* what;
    std::function<void()> make;
    std::string special;  // the file that is not a registry
  } cases[] = {
      {"a pipe", [this] { ASSERT_EQ(mkfifo(registry_.file().c_str(), 0600), 0); }, registry_.file()},
      {"a link to a pipe",
       [this] {
         ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
         ASSERT_EQ(symlink("pipe", registry_.file().c_str()), 0);
       },
       Path("pipe")},
      {"a directory", [this] { ASSERT_EQ(mkdir(registry_.file().c_str(), 0700), 0); }, registry_.file()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(registry_.file());
    std::filesystem::remove_all(Path("pipe"));
    c.make();
    EXPECT_EQ(Promptly<LONG>([] { return RegOpenKeyPath(HKEY_CLASSES_ROOT, "Keep"); }, c.special),
              std::optional<LONG>(ERROR_BADDB));
    // The lock is free again: a change is refused the same way, and leaves the file as it is.
    EXPECT_EQ(Promptly<LONG>([] { return RegSetStringValue(HKEY_CLASSES_ROOT, "Keep", nullptr, "x"); },
                             c.special),
              std::optional<LONG>(ERROR_BADDB));
    EXPECT_EQ(Promptly<HRESULT>(
                  [] {
                    void* object = nullptr;
                    return CoCreateInstance(CLSID_Tamrix, nullptr, CLSCTX_INPROC_SERVER,
                                            IID_IUnknown, &object);
                  },
                  c.special),
              std::optional<HRESULT>(REGDB_E_CLASSNOTREG));
    struct stat st {};
    ASSERT_EQ(lstat(c.special.c_str(), &st), 0);
    EXPECT_FALSE(S_ISREG(st.st_mode)) << "left in place";
  }
}

// ---- One operation: one read and at most one replace ----------------------------------------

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
  EXPECT_EQ(Entries(registry.dir()), (std::set<std::string>{kFileName, ".lock"}))
      << "no temporary outlives a killed registration";
}

}  // namespace
