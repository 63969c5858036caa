// Registration on Linux: the registry of the component runtime libtamrixrt, kept in a file.
#include <dlfcn.h>
#include <stdlib.h>

#include <new>
#include <utility>

#include "tamrixcom/system_registry.h"
#include "tamrixcom/type_library_version.h"

namespace tamrixcom::system_registry {
namespace {

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

LONG CreateKey(const std::string& path) {
  return RegCreateKeyPath(HKEY_CLASSES_ROOT, path.c_str());
}

LONG SetText(const std::string& path, const char* valueName, const std::string& value) {
  return RegSetStringValue(HKEY_CLASSES_ROOT, path.c_str(), valueName, value.c_str());
}

LONG GetText(const std::string& path, const char* valueName, std::string& value) {
  DWORD size = 0;
  LONG status = RegGetStringValue(HKEY_CLASSES_ROOT, path.c_str(), valueName, nullptr, &size);
  if (status != ERROR_SUCCESS) return status;
  std::string text(size, '\0');
  status = RegGetStringValue(HKEY_CLASSES_ROOT, path.c_str(), valueName, text.data(), &size);
  if (status != ERROR_SUCCESS) return status;
  text.resize(size - 1);  // the size counts the terminator
  value = std::move(text);
  return ERROR_SUCCESS;
}

LONG DeleteTree(const std::string& path) {
  return RegDeleteKeyTree(HKEY_CLASSES_ROOT, path.c_str());
}

std::string GuidText(REFGUID guid) {
  char text[40];
  StringFromGUID2(guid, text, sizeof text);
  return text;
}

HRESULT Failure(LONG status) { return HRESULT_FROM_ERRNO(static_cast<uint32_t>(status)); }

Module::~Module() {
  if (library_ != nullptr) library_->Release();
}

HRESULT Module::Open() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&DllRegisterServer), &info) == 0 ||
      info.dli_fname == nullptr) {
    return E_UNEXPECTED;
  }
  char resolved[4096];
  path_ = realpath(info.dli_fname, resolved) != nullptr ? resolved : info.dli_fname;
  return LoadTypeLib(path_.c_str(), &library_);
}

HRESULT RegisterModuleTypeLibrary(const Module& module) {
  return RegisterTypeLib(module.library(), module.path().c_str(), DirectoryOf(module.path()).c_str());
}

HRESULT UnregisterModuleTypeLibrary() {
  const HRESULT hr = UnRegisterTypeLib(LIBID_TamrixCOMLib, kTypeLibraryMajor, kTypeLibraryMinor,
                                     kTypeLibraryLocale);
  return hr == TYPE_E_LIBNOTREGISTERED ? S_OK : hr;
}

// The runtime's transaction: the registry is read once, changed in memory and written with one
// replace, so that a registration cut short (a kill, a crash) leaves the registry as it was; a
// failing step drops the whole change. Every key is in the transaction, so trees is not needed.
HRESULT AsOneChange(const Module&, const std::vector<std::string>&,
                    const std::function<HRESULT()>& steps) {
  const LONG began = RegBeginTransaction(HKEY_CLASSES_ROOT);
  if (began != ERROR_SUCCESS) return Failure(began);
  HRESULT hr = E_OUTOFMEMORY;
  try {
    hr = steps();
  } catch (const std::bad_alloc&) {
  }
  const LONG ended = RegEndTransaction(HKEY_CLASSES_ROOT, SUCCEEDED(hr) ? TRUE : FALSE);
  return FAILED(hr) || ended == ERROR_SUCCESS ? hr : Failure(ended);
}

}  // namespace tamrixcom::system_registry
