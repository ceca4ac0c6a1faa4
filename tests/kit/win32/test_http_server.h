// A small HTTP server on loopback for the launcher's tests: each path answers with a
// scripted status and body, or never answers (a server that hangs).
#pragma once

#include <winsock2.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct Route {
  int status = 200;
  std::string body;
  bool hang = false;  // accept the request and never answer
};

class TestHttpServer {
 public:
  TestHttpServer();
  ~TestHttpServer();

  int Port() const { return port_; }
  std::string Url(const std::string& path) const;
  void Set(const std::string& path, Route route);
  // Requests seen, as "METHOD path", and the body of the last POST.
  std::vector<std::string> Requests();
  std::string LastBody();

 private:
  void Serve();
  void Answer(SOCKET client);

  SOCKET listener_ = INVALID_SOCKET;
  int port_ = 0;
  std::thread thread_;
  std::mutex lock_;
  std::map<std::string, Route> routes_;
  std::vector<std::string> requests_;
  std::string lastBody_;
  std::vector<SOCKET> hanging_;
};
