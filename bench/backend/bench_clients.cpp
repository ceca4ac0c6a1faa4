/*
 * Drives many protocol clients from one thread. Each Client holds a non-blocking loopback socket,
 * a FrameReader and a queue of unsent bytes. send appends a frame to the queue and flushes at
 * once; what the socket does not take waits until poll reports POLLOUT. poll waits on every socket
 * together, flushes the writable ones, reads up to 64 KiB from each readable one and hands every
 * complete frame to the callback.
 */
#include "bench_clients.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>


namespace backend_bench {

Clients::~Clients() {
  for (Client& c : clients_) {
    if (c.fd >= 0) ::close(c.fd);
  }
}

// Connects one client at a time and stops at the first failure; clients already connected stay in
// clients_.
bool Clients::connect(int port, int n) {
  for (int i = 0; i < n; ++i) {
    Client c;
    c.fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (c.fd < 0 || ::connect(c.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
    int one = 1;
    // TCP_NODELAY sends small frames at once instead of holding them to coalesce.
    setsockopt(c.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Non-blocking is set only after connect, so connect itself blocks.
    fcntl(c.fd, F_SETFL, fcntl(c.fd, F_GETFL) | O_NONBLOCK);
    clients_.push_back(std::move(c));
  }
  return true;
}

void Clients::send(std::size_t i, backend::FrameType type, uint32_t number, const std::string& body) {
  backend::appendFrame(clients_[i].pending, type, number, body);
  flush(i);
}

void Clients::flush(std::size_t i) {
  Client& c = clients_[i];
  while (!c.pending.empty()) {
    const ssize_t n = ::send(c.fd, c.pending.data(), c.pending.size(), MSG_NOSIGNAL);
    if (n <= 0) return;  // the socket is full: the rest goes with the next poll
    // Only the sent prefix is removed; the remainder keeps its order.
    c.pending.erase(0, static_cast<std::size_t>(n));
  }
}

void Clients::poll(int timeoutMs,
                   const std::function<void(std::size_t, const backend::FrameHeader&, const std::string&)>& onFrame) {
  std::vector<pollfd> fds;
  fds.reserve(clients_.size());
  for (const Client& c : clients_) {
    // POLLOUT is asked for only while bytes are waiting, so idle writable sockets do not wake
    // poll.
    fds.push_back({c.fd, static_cast<short>(POLLIN | (c.pending.empty() ? 0 : POLLOUT)), 0});
  }
  // A timeout or a poll error returns without reading anything.
  if (::poll(fds.data(), fds.size(), timeoutMs) <= 0) return;
  char buffer[1 << 16];
  backend::FrameHeader header;
  std::string body;
  for (std::size_t i = 0; i < fds.size(); ++i) {
    if (fds[i].revents & POLLOUT) flush(i);
    if (!(fds[i].revents & POLLIN)) continue;
    const ssize_t n = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
    // A closed (0) or failing socket is skipped on this pass.
    if (n <= 0) continue;
    // The reader keeps partial frames across calls, and the loop hands out every frame completed
    // by these bytes.
    clients_[i].reader.feed(buffer, static_cast<std::size_t>(n));
    while (clients_[i].reader.next(&header, &body) == backend::FrameReader::Result::Frame) onFrame(i, header, body);
  }
}

std::string demoLogin() { return "T|00-11|F1|8001|888888|6.0.0.1|0||0|\n"; }

}  // namespace backend_bench
