// One gateway connection (trading or quote) with its own reading thread: the login, the
// requests waiting for their answers (matched by the frame number), the pushes with their
// sequence numbers, heartbeats both ways, and the automatic reconnection after a drop,
// which logs in again with the highest sequence number seen so that the back end sends
// every report the client has not had yet.
//
// Status values reported to the listener: 1 connected, 0 disconnected, 2 reconnecting.
// The listener is called on the gateway's thread (or on the caller's during Login), never
// while the gateway holds a lock of its own.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "modules/communication/core/frame_codec.h"
#include "modules/communication/core/tcp_socket.h"

namespace comm_core {

inline constexpr int kStatusDisconnected = 0;
inline constexpr int kStatusConnected = 1;
inline constexpr int kStatusReconnecting = 2;

struct Endpoint {
  std::string host;
  int port = 0;
};

struct GatewayOptions {
  int connectTimeoutMs = 5000;
  int loginTimeoutMs = 15000;
  int heartbeatSeconds = 10;    // until a login answer names another
  int reconnectFirstMs = 500;   // the first pause between reconnection attempts, doubled up to
  int reconnectMaxMs = 5000;
  int pollMs = 100;             // how often the thread looks at stop requests and timers
  // Fields of a successful login answer: the heartbeat interval in seconds and the
  // account's highest push sequence (0: the answer has none).
  int loginHeartbeatField = 0;
  int loginSequenceField = 0;
};

// What came back for one request.
struct Answer {
  bool arrived = false;
  std::string error;               // why nothing arrived
  std::vector<std::string> lines;  // the status line, then the rows
  bool rows = false;               // the answer carries row lines
};

class GatewayListener {
 public:
  virtual ~GatewayListener() = default;
  virtual void OnStatus(int gateway, int status) = 0;
  virtual void OnPush(int gateway, uint32_t sequence, const std::string& line) = 0;
  virtual void OnAnswer(uint64_t ticket, Answer answer) = 0;  // answers of Send
  // An automatic login after a drop succeeded (its answer's status line).
  virtual void OnRelogin(int gateway, const std::string& statusLine) = 0;
};

// Builds the login line with the highest push sequence seen so far.
using LoginLineMaker = std::function<std::string(uint32_t lastSequence)>;

class Gateway {
 public:
  Gateway(int index, std::string name, GatewayListener& listener, GatewayOptions options = {});
  ~Gateway();
  Gateway(const Gateway&) = delete;
  Gateway& operator=(const Gateway&) = delete;

  // Ends any connection there is, connects, logs in and waits for the answer. True when
  // an answer arrived (its status line in *statusLine, successful or not); a refused login
  // closes the connection again. False with *error when no answer came.
  bool Login(const Endpoint& endpoint, LoginLineMaker makeLine, std::string* statusLine,
             std::string* error);

  // Sends a request line and waits at most timeoutMs for its answer.
  Answer Call(const std::string& line, int timeoutMs);
  // Sends a request line; its answer (or the failure) goes to the listener's OnAnswer
  // with the ticket. False with *error when it could not be sent (no answer will come).
  bool Send(const std::string& line, uint64_t ticket, std::string* error);

  // Closes the connection without reconnecting (status 0 when it was connected): the
  // reading thread drops it at its next look, within the poll interval.
  void Disconnect();
  // Disconnects and ends the thread; pending requests fail.
  void Stop();

  bool Connected() const;
  uint32_t LastSequence() const;
  const std::string& Name() const { return name_; }

 private:
  struct Pending {
    bool done = false;
    bool async = false;
    uint64_t ticket = 0;
    Answer answer;
  };
  enum class Phase { Idle, LoggingIn, Connected };
  using Clock = std::chrono::steady_clock;

  void Run();
  void StopThread();
  bool SendFrame(FrameType type, uint32_t number, const std::string& body);
  void ReadAvailable();
  void HandleFrame(const FrameHeader& header, const std::string& body);
  void HandleLoginAnswer(const std::vector<std::string>& lines);
  void Drop(const std::string& reason);
  void FailPending(const std::string& reason, std::vector<std::pair<uint64_t, Answer>>* async);
  void Reconnect();
  void CheckTimers();
  bool Sleep(int ms);  // false when stopped meanwhile
  void Report(int status);  // tells the listener when the status changed
  // Asks the reading thread to drop the connection it holds now. Other threads never shut
  // the socket down under it: a shutdown while the thread waits in select() on the socket
  // has crashed Wine's server (an assertion in its socket polling).
  void AskDrop();

  const int index_;
  const std::string name_;
  GatewayListener& listener_;
  GatewayOptions options_;

  mutable std::mutex mutex_;
  std::condition_variable answered_;
  TcpSocket socket_;
  std::mutex writeMutex_;  // one frame at a time on the socket
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> autoReconnect_{false};
  std::atomic<uint32_t> connection_{0};  // counts the connections made
  std::atomic<uint32_t> dropAsked_{0};   // the connection to drop, 0 for none
  std::atomic<int> reported_{kStatusDisconnected};
  FrameSplitter splitter_;

  // Guarded by mutex_.
  Phase phase_ = Phase::Idle;
  bool manualLogin_ = false;     // the login in progress is the caller's, not a reconnection
  uint32_t loginNumber_ = 0;     // frame number of the login in progress
  std::shared_ptr<Pending> loginPending_;
  std::map<uint32_t, std::shared_ptr<Pending>> pending_;
  uint32_t nextNumber_ = 1;
  uint32_t lastSequence_ = 0;
  bool haveSequence_ = false;
  Endpoint endpoint_;
  LoginLineMaker makeLine_;
  int heartbeatSeconds_;

  // The reading thread's own timers.
  Clock::time_point lastReceived_;
  std::atomic<int64_t> lastSentTicks_{0};
  Clock::time_point loginSent_;
};

}  // namespace comm_core
