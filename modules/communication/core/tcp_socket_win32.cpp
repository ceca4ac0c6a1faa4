/*
 * TCP connections with Winsock, with the same behaviour as the POSIX version. StartSockets must
 * succeed before any socket is made, and Connect calls it itself. Connect resolves the host and
 * starts a non-blocking connect. It then waits in select slices that check the cancel flag and the
 * deadline, and finally restores blocking mode with a send time limit. The atomic handle is
 * published last by Connect and swapped out by Close, while the other calls load it once.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include <chrono>
#include <mutex>

#include "modules/communication/core/tcp_socket.h"

namespace comm_core {

namespace {

constexpr int kSliceMs = 100;          // a connect checks for cancellation this often
constexpr DWORD kSendTimeoutMs = 10000;  // a peer that takes nothing for this long is dead

// Appends the Winsock or socket error code to the message in brackets.
std::string ErrorText(const char* what, int code) { return std::string(what) + "（错误码" + std::to_string(code) + "）"; }

bool Resolve(const std::string& host, int port, sockaddr_in* address, std::string* error) {
  ZeroMemory(address, sizeof *address);
  address->sin_family = AF_INET;
  address->sin_port = htons(static_cast<u_short>(port));
  const unsigned long numeric = ::inet_addr(host.c_str());
  // inet_addr returns INADDR_NONE for text that is not a dotted address, and a name lookup then
  // takes over with the first IPv4 result.
  if (numeric != INADDR_NONE) {
    address->sin_addr.s_addr = numeric;
    return true;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
    if (error) *error = "无法解析服务器地址" + host;
    return false;
  }
  address->sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
  ::freeaddrinfo(found);
  return true;
}

// Winsock handles are unsigned, so they are kept as intptr_t in the shared header with -1 meaning
// none.
SOCKET AsSocket(intptr_t handle) { return static_cast<SOCKET>(handle); }

}  // namespace

// call_once runs WSAStartup (version 2.2) once per process. Every later call returns the saved
// result, so a failed start-up stays failed.
bool StartSockets() {
  static std::once_flag once;
  static bool started = false;
  std::call_once(once, [] {
    WSADATA data;
    started = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  });
  return started;
}

TcpSocket::~TcpSocket() { Close(); }

bool TcpSocket::Connect(const std::string& host, int port, int timeoutMs,
                        const std::atomic<bool>* cancel, std::string* error) {
  Close();
  // Checked on every Connect, since no other code here starts Winsock.
  if (!StartSockets()) {
    if (error) *error = "网络库初始化失败";
    return false;
  }
  sockaddr_in address;
  if (!Resolve(host, port, &address, error)) return false;
  SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) {
    if (error) *error = ErrorText("创建套接字失败", ::WSAGetLastError());
    return false;
  }
  // Non-blocking, so connect returns at once with WSAEWOULDBLOCK while the handshake goes on.
  u_long nonBlocking = 1;
  ::ioctlsocket(s, FIONBIO, &nonBlocking);
  if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    const int code = ::WSAGetLastError();
    if (code != WSAEWOULDBLOCK) {
      if (error) *error = ErrorText("连接失败", code);
      ::closesocket(s);
      return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      if (cancel != nullptr && cancel->load()) {
        if (error) *error = "连接已取消";
        ::closesocket(s);
        return false;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) {
        if (error) *error = "连接超时";
        ::closesocket(s);
        return false;
      }
      // The shorter of the slice and the time left: 250 ms left gives waits of 100, 100 and 50.
      const long slice = left < kSliceMs ? static_cast<long>(left) : kSliceMs;
      // Winsock reports a connect that succeeded in the write set and one that failed in the
      // exception set, so both are watched.
      fd_set writable, failed;
      FD_ZERO(&writable);
      FD_ZERO(&failed);
      FD_SET(s, &writable);
      FD_SET(s, &failed);
      timeval wait{0, slice * 1000};
      // Winsock ignores select's first argument.
      const int ready = ::select(0, nullptr, &writable, &failed, &wait);
      if (ready == SOCKET_ERROR) {
        if (error) *error = ErrorText("连接失败", ::WSAGetLastError());
        ::closesocket(s);
        return false;
      }
      // Nothing has happened yet: go round again to check the cancel flag and the deadline.
      if (ready == 0) continue;
      // A failed connect leaves its reason in SO_ERROR, and that code goes into the message.
      if (FD_ISSET(s, &failed)) {
        int soError = 0;
        int length = sizeof soError;
        ::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&soError), &length);
        if (error) *error = ErrorText("连接失败", soError);
        ::closesocket(s);
        return false;
      }
      // Writable and not failed: the connection is made.
      break;
    }
  }
  // Blocking again, so Receive and SendAll wait normally; only sends are limited by SO_SNDTIMEO.
  nonBlocking = 0;
  ::ioctlsocket(s, FIONBIO, &nonBlocking);
  BOOL one = TRUE;
  ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
  // Winsock takes SO_SNDTIMEO as a DWORD of milliseconds, unlike the POSIX timeval.
  DWORD sendLimit = kSendTimeoutMs;
  ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&sendLimit), sizeof sendLimit);
  handle_ = static_cast<intptr_t>(s);
  return true;
}

TcpSocket::Wait TcpSocket::WaitReadable(int timeoutMs) {
  const intptr_t handle = handle_.load();
  if (handle == kInvalid) return Wait::Failed;
  SOCKET s = AsSocket(handle);
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(s, &readable);
  // The milliseconds are split into seconds and microseconds: 1500 gives {1, 500000}, and 250
  // gives {0, 250000}.
  timeval wait{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  const int ready = ::select(0, &readable, nullptr, nullptr, &wait);
  if (ready == SOCKET_ERROR) return Wait::Failed;
  if (ready == 0) return Wait::Timeout;
  return Wait::Readable;
}

int TcpSocket::Receive(char* buffer, int size) {
  const intptr_t handle = handle_.load();
  if (handle == kInvalid) return -1;
  // SOCKET_ERROR becomes -1, as the header promises for errors; 0 still means the peer closed.
  const int n = ::recv(AsSocket(handle), buffer, size, 0);
  return n == SOCKET_ERROR ? -1 : n;
}

bool TcpSocket::SendAll(const char* data, std::size_t size) {
  const intptr_t handle = handle_.load();
  if (handle == kInvalid) return false;
  while (size > 0) {
    // send takes an int length, so large buffers go in pieces of at most 65536 bytes: 100000 bytes
    // go as 65536 and then 34464.
    const int chunk = size > 65536 ? 65536 : static_cast<int>(size);
    const int n = ::send(AsSocket(handle), data, chunk, 0);
    if (n == SOCKET_ERROR || n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void TcpSocket::Shutdown() {
  const intptr_t handle = handle_.load();
  // SD_BOTH wakes a blocked reader, and the handle stays allocated until Close.
  if (handle != kInvalid) ::shutdown(AsSocket(handle), SD_BOTH);
}

void TcpSocket::Close() {
  // The exchange lets only one caller close the handle, so a second Close does nothing.
  const intptr_t handle = handle_.exchange(kInvalid);
  if (handle != kInvalid) ::closesocket(AsSocket(handle));
}

}  // namespace comm_core
