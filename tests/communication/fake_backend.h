// A scripted back end on loopback for the communication module's tests: it accepts
// connections on a port of its own, cuts frames out of what they send, records them, and
// answers through a handler the test gives it. It can drop every connection, stop
// listening and listen again on the same port (a back end restarting).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "modules/communication/core/frame_codec.h"
#include "modules/login/core/server_group.h"

class FakeHub;

namespace fake_backend {

struct Frame {
  int connection = 0;  // 1, 2, ... in order of acceptance
  comm_core::FrameHeader header;
  std::string body;
};

class Backend;

// One accepted connection, as the handler sees it.
class Connection {
 public:
  int Id() const { return id_; }
  void Send(comm_core::FrameType type, uint32_t number, const std::string& body, uint8_t flags = 0);
  void SendRaw(const std::string& bytes);
  void Close();

 private:
  friend class Backend;
  int id_ = 0;
  intptr_t socket_ = -1;
  std::mutex writeMutex_;
  std::thread reader_;
  std::atomic<bool> closed_{false};
  std::atomic<bool> closeAsked_{false};  // the reader closes the socket at its next look
};

class Backend {
 public:
  using Handler = std::function<void(Connection&, const Frame&)>;

  Backend();  // listens on 127.0.0.1, a free port
  ~Backend();
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;

  int Port() const { return port_; }
  void SetHandler(Handler handler);

  // Frames received so far (copies).
  std::vector<Frame> Frames() const;
  std::vector<Frame> FramesOfType(comm_core::FrameType type) const;
  // Waits until a predicate over the frames holds (true) or about 15 seconds pass (false).
  bool WaitFor(const std::function<bool(const std::vector<Frame>&)>& predicate) const;
  int Accepted() const { return accepted_.load(); }

  // Closes every open connection.
  void DropAll();
  // Stops accepting (connections are refused) / accepts again on the same port.
  void StopListening();
  bool Listen();

  // The last connection accepted (null before the first).
  Connection* Last();

 private:
  void AcceptLoop();
  void ReadLoop(Connection* connection);

  int port_ = 0;
  std::atomic<intptr_t> listener_{-1};
  std::thread acceptor_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> accepted_{0};
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Frame> frames_;
  std::vector<std::unique_ptr<Connection>> connections_;
  Handler handler_;
};

// Helpers for handlers: an answer's status line "A|<function>|<number>|Y|...|".
std::string AnswerLine(const std::vector<std::string>& fields);
// A successful trading login's answer: account 8001, the session code in field 20, the
// heartbeat interval in 27 and the account's highest push sequence in 28.
std::string LoginAnswer(const std::string& session, int heartbeat = 10, int highest = 0);
// A pushed line of account 8001: "P|8001|<sequence>|<function>|day|time|ms||<data>|".
std::string PushLine(int sequence, int function, const std::string& data);

// The global-data module as the communication module asks it: the server group (both
// gateways on loopback at these ports, kept in *group, which must outlive the hub's use)
// and the login information it is told.
void ServeServerGroup(FakeHub& hub, login_core::ServerGroupRecord* group, int tradingPort, int quotePort);

}  // namespace fake_backend
