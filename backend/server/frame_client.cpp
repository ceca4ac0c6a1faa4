/*
 * A blocking TCP client for the frame protocol, used to talk to the server from outside it.
 * connect opens an IPv4 connection and gives it a fresh FrameReader, and send writes whole frames.
 * receive feeds bytes into the reader until a frame is complete or a deadline passes. portOf reads
 * the ports the server lists in its data folder.
 */
#include "backend/server/frame_client.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>

namespace backend {

FrameClient::~FrameClient() { close(); }

bool FrameClient::connect(const std::string& host, int port, std::string* error) {
  // A repeated connect drops the old socket first, and only the first resolved address is tried.
  close();
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || found == nullptr) {
    if (error) *error = "unknown host " + host;
    return false;
  }
  fd_ = ::socket(found->ai_family, found->ai_socktype, found->ai_protocol);
  if (fd_ < 0 || ::connect(fd_, found->ai_addr, found->ai_addrlen) != 0) {
    if (error) *error = std::string("cannot connect: ") + std::strerror(errno);
    freeaddrinfo(found);
    close();
    return false;
  }
  freeaddrinfo(found);
  int one = 1;
  // TCP_NODELAY sends small frames at once instead of holding them back to coalesce.
  setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // A new reader discards bytes buffered from an earlier connection.
  reader_ = FrameReader(kMaxServerBody);
  return true;
}

void FrameClient::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool FrameClient::sendRaw(const std::string& bytes) {
  std::size_t sent = 0;
  while (fd_ >= 0 && sent < bytes.size()) {
    // MSG_NOSIGNAL makes a closed peer fail the send instead of raising SIGPIPE. Partial sends
    // loop until all bytes are out.
    const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return fd_ >= 0;
}

bool FrameClient::send(FrameType type, uint32_t number, const std::string& body, uint8_t flags) {
  return sendRaw(frame(type, number, body, flags));
}

bool FrameClient::receive(ReceivedFrame* out, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Frames already buffered are returned before polling, so several frames from one recv come
    // back one per call.
    const FrameReader::Result r = reader_.next(&out->header, &out->body);
    if (r == FrameReader::Result::Frame) return true;
    if (r == FrameReader::Result::Error || fd_ < 0) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[65536];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    // Zero from recv means the peer closed. The socket is closed, so later calls fail at once.
    if (n <= 0) {
      close();
      return false;
    }
    reader_.feed(buffer, static_cast<std::size_t>(n));
  }
}

bool FrameClient::closedByPeer(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // Discards any incoming data and returns true once the peer closes or the socket is already
  // closed, false on timeout.
  while (fd_ >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[65536];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) {
      close();
      return true;
    }
  }
  return true;
}

int portOf(const std::string& dataDir, const std::string& name) {
  std::ifstream in(dataDir + "/server.ports");
  std::string key;
  int port = 0;
  // The file holds whitespace-separated name and port pairs; 0 means the name or the file is
  // missing.
  while (in >> key >> port) {
    if (key == name) return port;
  }
  return 0;
}

}  // namespace backend
