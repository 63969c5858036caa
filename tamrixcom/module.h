// The server module: its lock count, the class factory it hands out, the type information late
// binding is served from, and the few buffers its objects share.
#ifndef TAMRIXCOM_MODULE_H
#define TAMRIXCOM_MODULE_H

#include <atomic>
#include <mutex>

#include "include/tamrix.h"
#include "include/tamrixcom.h"

namespace tamrixcom {

class ServerModule {
 public:
  static ServerModule& Instance();

  // Objects, clients' references to the class factory and LockServer(TRUE) hold the module;
  // DllCanUnloadNow asks whether anything does.
  void Lock() { ++locks_; }
  void Unlock() { --locks_; }
  LONG LockCount() const { return locks_.load(); }

  // The class factory, created on the first request and kept for the module's lifetime.
  IClassFactory* ClassFactory();

  // The type information of ITamrix from the registered type library, loaded on first use and
  // kept. AddRefs for the caller.
  HRESULT DispatchTypeInfo(ITypeInfo** info);

  // The unit text buffer GetParmMeanRMS shares between all objects.
  char* SharedUnitBuffer() { return unitBuffer_; }
  static constexpr size_t kSharedUnitBufferSize = TAMRIX_UNIT_SIZE;

  // Releases the class factory and the type information (the module is going away).
  void Terminate();

#if defined(_WIN32)
  // The module's own handle, kept from its entry point: the module's path is registered as its
  // server and its type library is read from it.
  void Attach(HMODULE handle) { handle_ = handle; }
  HMODULE Handle() const { return handle_; }
#endif

 private:
  ServerModule() = default;
  std::atomic<LONG> locks_{0};
  std::once_flag factoryOnce_;
  IClassFactory* factory_ = nullptr;
  std::mutex typeInfoMutex_;
  ITypeInfo* typeInfo_ = nullptr;
  char unitBuffer_[kSharedUnitBufferSize] = {};
#if defined(_WIN32)
  HMODULE handle_ = nullptr;
#endif
};

}  // namespace tamrixcom

#endif
