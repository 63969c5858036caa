// Exported connection operations and version texts.
#include <cstring>
#include <string>

#include "tamrix.h"
#include "tamrix/exports.h"
#include "tamrix/library.h"

using tamrix::ExportLock;
using tamrix::Guarded;
using tamrix::Library;
namespace status = tamrix::status;

namespace {

constexpr std::string_view kLibraryVersion = TAMRIX_LIBRARY_VERSION_STRING;
constexpr std::string_view kBuildStamp = __DATE__ " " __TIME__;

int32_t OpenLink(int32_t type, int32_t port, int32_t baud, const tamrix::NetworkAddress& network) {
  return Guarded(
      [&] {
        return Library().connection.Open(type, static_cast<uint32_t>(port), baud, network);
      },
      status::kTransferError);
}

}  // namespace

extern "C" {

int32_t UsePort(int32_t port, int32_t baud, int32_t type, int32_t nodeNumber, int32_t controller,
                int32_t* ringlinkVersion) {
  tamrix::NetworkAddress network;
  network.nodeNumber = nodeNumber;
  network.controller = controller;
  network.ringlinkVersion = ringlinkVersion;
  return OpenLink(type, port, baud, network);
}

int32_t UsePort2(int32_t port, int32_t baud, int32_t type, int32_t nodeNumber, int32_t controller,
                 bool useIpAddress, const char* ipAddress, int32_t ipPort) {
  tamrix::NetworkAddress network;
  network.nodeNumber = nodeNumber;
  network.controller = controller;
  network.useIpAddress = useIpAddress;
  network.ipAddress = ipAddress;
  network.ipPort = ipPort;
  return OpenLink(type, port, baud, network);
}

int32_t UsePort3(int32_t port, int32_t baud, int32_t type, int32_t nodeNumber, int32_t controller,
                 bool useIpAddress, const char* ipAddress, int32_t ipPort,
                 int32_t* ringlinkVersion, int32_t* errorCode, char* errorMessage) {
  tamrix::NetworkAddress network;
  network.nodeNumber = nodeNumber;
  network.controller = controller;
  network.useIpAddress = useIpAddress;
  network.ipAddress = ipAddress;
  network.ipPort = ipPort;
  network.ringlinkVersion = ringlinkVersion;
  network.errorCode = errorCode;
  network.errorMessage = errorMessage;
  return OpenLink(type, port, baud, network);
}

int32_t ClosePort(void) {
  return Guarded([] { return Library().connection.Close(); }, status::kTransferError);
}

int32_t SetNode_Tamrix(int32_t node) {
  return Guarded([&] { return Library().connection.SetNode(node); },
                 status::kTransferError);
}

int32_t SetupOfflineNode_Tamrix(int32_t node) {
  const ExportLock lock;
  return Library().connection.SetupOfflineNode(node);
}

int32_t ChangeGetSleepTime_Tamrix(int32_t tm) {
  const ExportLock lock;
  return Library().link.SetReplyPause(tm);
}

int32_t GetMaxNumRinglinkAxes_Tamrix(int32_t* maxnodes) {
  const ExportLock lock;
  return Library().link.MaxNetworkAxes(maxnodes);
}

void XQLVersion_Tamrix(char* out) {
  if (out == nullptr) return;
  const ExportLock lock;
  tamrix::CopyText(out, Library().link.NetworkLibraryVersion());
}

void DLLVersion_Tamrix(char* out) {
  if (out == nullptr) return;
  const ExportLock lock;
  std::string text = Library().link.LinkVersion();
  text += " and ";
  text += kLibraryVersion;
  tamrix::CopyText(out, text);
}

void DLLCompileTime_Tamrix(char* out) {
  if (out == nullptr) return;
  tamrix::CopyText(out, kBuildStamp);
}

int32_t Reset_Drive(void) { return status::kOk; }

}  // extern "C"
