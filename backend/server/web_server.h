// The back end's web port: the launcher's update document and the pages it names, served
// over HTTP from a folder the operator edits (by default <data>/web). Files only, GET and
// HEAD; nothing outside the folder.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace backend {

// The update document the launcher reads, as a new web folder gets it (GBK): the client's
// version, no newer one, the pages of the same folder.
std::string defaultUpdateDocument(const std::string& baseAddress);

// Writes update/jiaoyi/update.xml and the pages it names into root when the folder has
// no update document yet; an operator's files are never overwritten.
bool prepareWebFolder(const std::string& root, const std::string& baseAddress, std::string* error);

// The registration program's request, POST /register with the form fields account (4 to
// 10 digits), password (6 to 16 letters and digits) and name (at most 20 bytes, GBK). The
// answer is one GBK line, "1|<text>" for a created account, "0|<reason>" otherwise.
struct Registration {
  std::string account;
  std::string password;
  std::string name;
};
struct RegistrationAnswer {
  bool created = false;
  std::string text;
};
using Registrar = std::function<RegistrationAnswer(const Registration&)>;

// The reason a registration's fields are refused, or empty when they are sound.
std::string checkRegistration(const Registration& registration);

class WebServer {
 public:
  explicit WebServer(std::string root);
  // Where POST /register goes; without one it answers "0|" with a reason.
  void setRegistrar(Registrar registrar) { registrar_ = std::move(registrar); }
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // Binds host:port (0: any free port) and serves on a thread of its own. False with a
  // message when the folder is missing or the port cannot be bound.
  bool start(const std::string& host, int port, std::string* error);
  int port() const { return port_; }
  void stop();

 private:
  std::string root_;
  Registrar registrar_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace backend
