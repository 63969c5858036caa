// The component runtime's server modules under callers on several threads: creating objects on
// one thread while another frees the unused modules must never unload a module between handing
// out its class factory and the caller holding it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "include/tamrix.h"
#include "tamrixcom/automation_support.h"
#include "tamrixcom/server_module.h"

namespace {

using namespace automation_testing;

// Every round the module may be unloaded and loaded again; each creation must work and every
// object must answer, however the two threads interleave.
TEST(ModuleThreads, CreatingWhileAnotherThreadFreesUnusedModules) {
  TemporaryRegistry registry;
  {
    ServerModuleHandle module;
    ASSERT_EQ(module.Register(), S_OK);
  }
  constexpr int kCreators = 3;
  constexpr int kRounds = 1000;
  std::atomic<int> creating{kCreators};
  const std::string server = RegistryValue("CLSID\\" + GuidKey(CLSID_Tamrix) + "\\InprocServer32");
  std::atomic<int> unloads{0};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  threads.emplace_back([&] {
    while (creating.load() > 0) {
      CoFreeUnusedLibraries();
      // Only this thread unloads, so the module seen here stays until it is let go again.
      void* handle = dlopen(server.c_str(), RTLD_NOW | RTLD_NOLOAD);
      if (handle == nullptr) {
        unloads.fetch_add(1);
      } else {
        dlclose(handle);
      }
    }
  });
  for (int t = 0; t < kCreators; ++t) {
    threads.emplace_back([&] {
      for (int round = 0; round < kRounds && failures.load() < 5; ++round) {
        Ref<ITamrix4> object;
        const HRESULT hr = CoCreateInstance(CLSID_Tamrix, nullptr, CLSCTX_INPROC_SERVER,
                                            IID_ITamrix4, object.out());
        int num = 0;
        if (hr != S_OK || object->GetVarNum(&num) != S_OK || num != GetVarNum_Tamrix()) {
          ADD_FAILURE() << "round " << round << ": 0x" << std::hex << hr;
          failures.fetch_add(1);
        }
      }
      creating.fetch_sub(1);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_GT(unloads.load(), 0) << "the module was never unloaded while objects were created";
}

}  // namespace
