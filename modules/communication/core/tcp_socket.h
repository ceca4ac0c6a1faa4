// One TCP connection to a gateway, with time limits on every wait, so that a thread that
// reads it can notice a stop request within a fraction of a second. POSIX sockets
// natively, Winsock on Windows (tcp_socket_posix.cpp / tcp_socket_win32.cpp).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace comm_core {

// Starts the platform's socket library once per process (Winsock); true when usable.
bool StartSockets();

class TcpSocket {
 public:
  TcpSocket() = default;
  ~TcpSocket();
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;

  // Connects to host:port (an IPv4 address or a name), waiting at most timeoutMs and
  // giving up early when *cancel becomes true. error receives the reason on failure.
  bool Connect(const std::string& host, int port, int timeoutMs, const std::atomic<bool>* cancel,
               std::string* error);

  enum class Wait { Readable, Timeout, Failed };
  Wait WaitReadable(int timeoutMs);
  // Bytes read (> 0), 0 when the peer closed the connection, < 0 on an error.
  int Receive(char* buffer, int size);
  // Sends every byte, each blocking wait limited by the send time limit.
  bool SendAll(const char* data, std::size_t size);
  // Wakes a reader blocked on this socket (from any thread); the socket stays allocated
  // until Close.
  void Shutdown();
  void Close();
  bool IsOpen() const { return handle_ != kInvalid; }

 private:
  static constexpr intptr_t kInvalid = -1;
  std::atomic<intptr_t> handle_{kInvalid};
};

}  // namespace comm_core
