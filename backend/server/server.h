// The server: the trading, quote and admin ports on one Asio thread that also runs the
// engine, and the group committer's thread that makes every change durable before the
// answer or push that reports it leaves the server.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "backend/core/engine.h"

namespace asio {
class io_context;
}

namespace backend {

// Simulated time: a start and a speed; the real time elapsed since the start, times the
// speed, moves it on.
class ScaledClock : public Clock {
 public:
  // start empty: the machine's local time now.
  ScaledClock(const std::string& start, double speed);
  Now now() const override;

 private:
  std::chrono::steady_clock::time_point realStart_;
  int64_t startSeconds_ = 0;  // seconds since 1970 of the simulated start (local time)
  double speed_ = 1;
  // The local time of the last second asked for: most calls fall in the same second.
  mutable int64_t cachedSecond_ = -1;
  mutable Now cached_;
};
// "YYYYMMDD HH:MM:SS" into seconds since 1970 (taken as local time); false when malformed.
bool parseStart(const std::string& text, int64_t* seconds);

struct ServerOptions {
  std::string dataDir = "backend-data";
  std::string host = "0.0.0.0";
  int tradingPort = 17001;  // 0: any free port
  int quotePort = 17002;
  int adminPort = 17003;
  EngineOptions engine;
  double clockSpeed = 1;
  std::string clockStart;      // empty: now
  int quoteIntervalMs = 500;   // market steps; 0: the market moves only by the operator
  int tickMs = 50;             // the clock and the trading day are looked at this often
  bool demoAccount = true;     // a new database gets account 8001 / 888888
};

class Server {
 public:
  explicit Server(ServerOptions options);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Opens the database, loads the engine, binds the ports. False with a message when the
  // server cannot start.
  bool open(std::string* error);
  // Serves until stop(); the calling thread becomes the server's thread.
  void run();
  // Ends run() from any thread: clients are told, pending changes written.
  void stop();

  // True when the database refused a write and the server stopped because of it.
  bool failed() const;

  int tradingPort() const { return ports_[0]; }
  int quotePort() const { return ports_[1]; }
  int adminPort() const { return ports_[2]; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int ports_[3] = {0, 0, 0};
};

}  // namespace backend
