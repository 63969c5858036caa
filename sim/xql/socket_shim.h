// The few socket calls our stand-in network library makes, over POSIX sockets on Linux and over
// Winsock on Windows, so that the library's own code is the same on both. Every socket here is a
// non-blocking TCP stream; a call that would block says so through WouldBlock() and the caller
// waits with Wait(). Errors are told apart only as far as the library needs: would-block (or
// interrupted, to be retried), a connect still under way, and everything else.
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#endif

#include <cstddef>
#include <cstdint>

namespace socket_shim {

#ifdef _WIN32
using Socket = SOCKET;
inline constexpr Socket kNoSocket = INVALID_SOCKET;
#else
using Socket = int;
inline constexpr Socket kNoSocket = -1;
#endif

enum class Direction { kRead, kWrite };
enum class Waited { kReady, kTimedOut, kInterrupted, kFailed };

#ifdef _WIN32

// Winsock is started once for the process, on first use, and left running: stopping it while the
// process exits (from the library's unload) is not allowed, and the system cleans up anyway.
inline bool Ready() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

// A TCP socket, non-blocking and not inherited by child processes.
inline Socket OpenStream() {
  if (!Ready()) return kNoSocket;
  const Socket s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == kNoSocket) return kNoSocket;
  u_long on = 1;
  if (ioctlsocket(s, FIONBIO, &on) != 0 ||
      !SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0)) {
    closesocket(s);
    return kNoSocket;
  }
  return s;
}

inline void Close(Socket s) { closesocket(s); }

inline bool WouldBlock() {
  const int error = WSAGetLastError();
  return error == WSAEWOULDBLOCK || error == WSAEINTR;
}
// A non-blocking connect that has started and will finish (or fail) later.
inline bool ConnectPending() { return WSAGetLastError() == WSAEWOULDBLOCK; }

inline long SendSome(Socket s, const uint8_t* data, size_t size) {
  return send(s, reinterpret_cast<const char*>(data), static_cast<int>(size), 0);
}
inline long ReceiveSome(Socket s, uint8_t* data, size_t size) {
  return recv(s, reinterpret_cast<char*>(data), static_cast<int>(size), 0);
}
// Looks at the next byte without taking it and without waiting (the socket is non-blocking).
inline long PeekByte(Socket s) {
  char byte = 0;
  return recv(s, &byte, 1, MSG_PEEK);
}

// A failed connect shows among the exceptions, not as writable, so writes wait for both.
inline Waited Wait(Socket s, Direction direction, int timeoutMs) {
  fd_set ready;
  fd_set failed;
  FD_ZERO(&ready);
  FD_ZERO(&failed);
  FD_SET(s, &ready);
  FD_SET(s, &failed);
  timeval timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  const int n = direction == Direction::kRead ? select(0, &ready, nullptr, &failed, &timeout)
                                              : select(0, nullptr, &ready, &failed, &timeout);
  if (n > 0) return Waited::kReady;
  if (n == 0) return Waited::kTimedOut;
  return WSAGetLastError() == WSAEINTR ? Waited::kInterrupted : Waited::kFailed;
}

inline int SocketError(Socket s) {
  int error = 0;
  int length = sizeof error;
  if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0) {
    return -1;
  }
  return error;
}

inline void NoDelay(Socket s) {
  const BOOL on = TRUE;
  (void)setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

#else  // POSIX

inline bool Ready() { return true; }

inline Socket OpenStream() {
  return socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

inline void Close(Socket s) { close(s); }

inline bool WouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }
inline bool ConnectPending() { return errno == EINPROGRESS; }

// Never raises SIGPIPE in the host: a peer that has gone shows as a failed send.
inline long SendSome(Socket s, const uint8_t* data, size_t size) {
  return send(s, data, size, MSG_NOSIGNAL);
}
inline long ReceiveSome(Socket s, uint8_t* data, size_t size) { return recv(s, data, size, 0); }
inline long PeekByte(Socket s) {
  char byte = 0;
  return recv(s, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
}

// An error or hang-up counts as ready: it shows in the read or write that follows.
inline Waited Wait(Socket s, Direction direction, int timeoutMs) {
  pollfd pfd{s, static_cast<short>(direction == Direction::kRead ? POLLIN : POLLOUT), 0};
  const int n = poll(&pfd, 1, timeoutMs);
  if (n > 0) return Waited::kReady;
  if (n == 0) return Waited::kTimedOut;
  return errno == EINTR ? Waited::kInterrupted : Waited::kFailed;
}

inline int SocketError(Socket s) {
  int error = 0;
  socklen_t length = sizeof error;
  return getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length) == 0 ? error : -1;
}

inline void NoDelay(Socket s) {
  const int on = 1;
  (void)setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

#endif

}  // namespace socket_shim
