/*
 * TCP connections with POSIX sockets. Connect resolves the host and starts a non-blocking connect.
 * It then polls in short slices so that a cancel flag or the deadline ends the wait. Afterwards it
 * turns the socket back to blocking, switches off send coalescing and sets a send time limit. The
 * handle lives in an atomic: Connect publishes it last, Close swaps it out, and the other calls
 * each load it once and work on that value.
 */
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "modules/communication/core/tcp_socket.h"

namespace comm_core {

namespace {

constexpr int kSliceMs = 100;         // a connect checks for cancellation this often
constexpr int kSendTimeoutMs = 10000;  // a peer that takes nothing for this long is dead

// Takes a numeric IPv4 address as it is; otherwise it uses the first IPv4 result of a name lookup.
bool Resolve(const std::string& host, int port, sockaddr_in* address, std::string* error) {
  std::memset(address, 0, sizeof *address);
  address->sin_family = AF_INET;
  address->sin_port = htons(static_cast<uint16_t>(port));
  if (inet_pton(AF_INET, host.c_str(), &address->sin_addr) == 1) return true;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
    if (error) *error = "无法解析服务器地址" + host;
    return false;
  }
  address->sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  return true;
}

}  // namespace

// POSIX sockets need no start-up.
bool StartSockets() { return true; }

TcpSocket::~TcpSocket() { Close(); }

bool TcpSocket::Connect(const std::string& host, int port, int timeoutMs,
                        const std::atomic<bool>* cancel, std::string* error) {
  // Any earlier connection is closed first, so a failed Connect leaves the socket closed.
  Close();
  sockaddr_in address;
  if (!Resolve(host, port, &address, error)) return false;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    if (error) *error = std::string("创建套接字失败：") + std::strerror(errno);
    return false;
  }
  // Non-blocking, so connect returns EINPROGRESS at once instead of waiting for the system's own
  // time limit.
  const int flags = ::fcntl(fd, F_GETFL, 0);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  int result = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  if (result != 0 && errno != EINPROGRESS) {
    if (error) *error = std::string("连接失败：") + std::strerror(errno);
    ::close(fd);
    return false;
  }
  // A zero result means the connection was made at once and the wait is skipped.
  if (result != 0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      // Checked before each slice, so a cancellation takes effect within about kSliceMs.
      if (cancel != nullptr && cancel->load()) {
        if (error) *error = "连接已取消";
        ::close(fd);
        return false;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) {
        if (error) *error = "连接超时";
        ::close(fd);
        return false;
      }
      pollfd p{fd, POLLOUT, 0};
      // Each poll waits for the shorter of the slice and the time left: 250 ms left gives waits of
      // 100, 100 and 50.
      const int ready = ::poll(&p, 1, static_cast<int>(left < kSliceMs ? left : kSliceMs));
      // Any poll result other than an interrupted call leaves the loop, and SO_ERROR then decides
      // the outcome.
      if (ready < 0 && errno != EINTR) break;
      if (ready > 0) break;
    }
    // SO_ERROR holds the result of the non-blocking connect: 0 when it succeeded.
    int soError = 0;
    socklen_t length = sizeof soError;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &length);
    if (soError != 0) {
      if (error) *error = std::string("连接失败：") + std::strerror(soError);
      ::close(fd);
      return false;
    }
  }
  ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  // Frames are small, so sending them at once matters more than merging them.
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // 10000 / 1000 gives 10 seconds. A send that stays blocked that long fails, and SendAll then
  // returns false.
  timeval sendLimit{kSendTimeoutMs / 1000, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof sendLimit);
  // The handle becomes visible to the other calls only once the socket is fully set up.
  handle_ = fd;
  return true;
}

TcpSocket::Wait TcpSocket::WaitReadable(int timeoutMs) {
  const intptr_t fd = handle_.load();
  if (fd == kInvalid) return Wait::Failed;
  pollfd p{static_cast<int>(fd), POLLIN, 0};
  const int ready = ::poll(&p, 1, timeoutMs);
  // An interrupted poll counts as a timeout, so the caller simply waits again.
  if (ready < 0) return errno == EINTR ? Wait::Timeout : Wait::Failed;
  if (ready == 0) return Wait::Timeout;
  return Wait::Readable;  // data, the peer's close or an error: Receive tells which
}

int TcpSocket::Receive(char* buffer, int size) {
  const intptr_t fd = handle_.load();
  if (fd == kInvalid) return -1;
  for (;;) {
    const ssize_t n = ::recv(static_cast<int>(fd), buffer, static_cast<std::size_t>(size), 0);
    // Only interrupted calls are retried; 0 (peer closed) and real errors go back to the caller.
    if (n < 0 && errno == EINTR) continue;
    return static_cast<int>(n);
  }
}

bool TcpSocket::SendAll(const char* data, std::size_t size) {
  const intptr_t fd = handle_.load();
  if (fd == kInvalid) return false;
  while (size > 0) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE.
    const ssize_t n = ::send(static_cast<int>(fd), data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    // Partial sends move the pointer on; an error or a zero-byte send ends with false. Bytes
    // already sent are not taken back.
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void TcpSocket::Shutdown() {
  const intptr_t fd = handle_.load();
  // SHUT_RDWR wakes a reader blocked in poll or recv, and the descriptor stays valid until Close.
  if (fd != kInvalid) ::shutdown(static_cast<int>(fd), SHUT_RDWR);
}

void TcpSocket::Close() {
  // The exchange hands the descriptor to one caller only, so calling Close twice closes it once
  // (the destructor after an explicit Close, for example).
  const intptr_t fd = handle_.exchange(kInvalid);
  if (fd != kInvalid) ::close(static_cast<int>(fd));
}

}  // namespace comm_core
