/*
 * Serves HTTP on a loopback port chosen by the system, handling one connection at a time on a
 * background thread. The constructor binds port 0, reads back the port that was assigned, and
 * starts Serve. The destructor closes the listener, which makes accept fail and the thread end,
 * then closes the connections kept open for hanging routes. Routes, the request log and the last
 * POST body are shared with the test thread under one mutex.
 */
#include "tests/kit/win32/test_http_server.h"

#include <ws2tcpip.h>

#include <cstdlib>

TestHttpServer::TestHttpServer() {
  WSADATA data;
  ::WSAStartup(MAKEWORD(2, 2), &data);
  listener_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::listen(listener_, 16);
  int length = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { Serve(); });
}

TestHttpServer::~TestHttpServer() {
  ::closesocket(listener_);
  // The join comes before the hanging sockets are closed, so Answer cannot add another one
  // afterwards.
  thread_.join();
  for (SOCKET s : hanging_) ::closesocket(s);
  ::WSACleanup();
}

std::string TestHttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void TestHttpServer::Set(const std::string& path, Route route) {
  std::lock_guard<std::mutex> guard(lock_);
  routes_[path] = std::move(route);
}

std::vector<std::string> TestHttpServer::Requests() {
  std::lock_guard<std::mutex> guard(lock_);
  return requests_;
}

std::string TestHttpServer::LastBody() {
  std::lock_guard<std::mutex> guard(lock_);
  return lastBody_;
}

void TestHttpServer::Serve() {
  for (;;) {
    SOCKET client = ::accept(listener_, nullptr, nullptr);
    if (client == INVALID_SOCKET) return;
    Answer(client);
  }
}

void TestHttpServer::Answer(SOCKET client) {
  std::string request;
  char buffer[4096];
  std::size_t headerEnd = std::string::npos;
  // Reads until the blank line that ends the headers; if the peer closes first, the request is
  // dropped without being recorded.
  while (headerEnd == std::string::npos) {
    const int got = ::recv(client, buffer, sizeof buffer, 0);
    if (got <= 0) {
      ::closesocket(client);
      return;
    }
    request.append(buffer, got);
    headerEnd = request.find("\r\n\r\n");
  }
  std::size_t contentLength = 0;
  const std::size_t lengthAt = request.find("Content-Length:");
  if (lengthAt != std::string::npos && lengthAt < headerEnd) {
    // The offset 15 is the length of "Content-Length:", and strtoul skips the space after it.
    contentLength = std::strtoul(request.c_str() + lengthAt + 15, nullptr, 10);
  }
  // Reads the body up to the declared length: headers ending at offset 100 with a length of 20
  // need 124 bytes. A short read keeps whatever arrived.
  while (request.size() < headerEnd + 4 + contentLength) {
    const int got = ::recv(client, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    request.append(buffer, got);
  }
  const std::size_t space = request.find(' ');
  const std::size_t space2 = request.find(' ', space + 1);
  const std::string method = request.substr(0, space);
  // The path is the text between the first two spaces of the request line, query string included.
  const std::string path = request.substr(space + 1, space2 - space - 1);
  Route route;
  // Paths with no route get 404 with an empty body.
  route.status = 404;
  {
    std::lock_guard<std::mutex> guard(lock_);
    requests_.push_back(method + " " + path);
    if (method == "POST") lastBody_ = request.substr(headerEnd + 4);
    const auto found = routes_.find(path);
    if (found != routes_.end()) route = found->second;
    // A hanging route's socket stays open until the destructor, so the client waits for an answer
    // that never comes.
    if (route.hang) {
      hanging_.push_back(client);
      return;
    }
  }
  const std::string head = "HTTP/1.1 " + std::to_string(route.status) + " X\r\nContent-Length: " +
                           std::to_string(route.body.size()) + "\r\nConnection: close\r\n\r\n";
  const std::string answer = head + route.body;
  // Keeps sending until every byte is out, since send may take only part of the buffer.
  for (std::size_t sent = 0; sent < answer.size();) {
    const int n = ::send(client, answer.data() + sent, static_cast<int>(answer.size() - sent), 0);
    if (n <= 0) break;
    sent += n;
  }
  ::shutdown(client, SD_SEND);
  ::closesocket(client);
}
