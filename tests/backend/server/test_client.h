// A small client of the wire protocol for the server's tests: logins, requests matched to
// their answers by number, and the pushes that arrive meanwhile, kept in order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "backend/core/wire.h"
#include "backend/server/frame_client.h"

namespace backend_test {

struct Answer {
  uint32_t number = 0;
  uint8_t flags = 0;
  std::string status;
  std::vector<std::string> rows;
  bool ok() const;                     // status field 4 is "Y"
  std::string field(int n) const;      // of the status line
};

struct Pushed {
  uint32_t sequence = 0;  // the frame header's number
  std::string line;
  int function() const;
};

class TestClient {
 public:
  bool Connect(int port);
  void Close() { client_.close(); }
  backend::FrameClient& raw() { return client_; }

  // A trading login; the status line (empty when nothing came back).
  std::string Login(const std::string& account, const std::string& password, int64_t lastSequence = 0);
  std::string QuoteLogin();
  // Sends a request (the standard header first unless header is false); its number.
  uint32_t Send(int function, const std::vector<std::string>& items, bool header = true);
  // Waits for the answer with that number; pushes that arrive meanwhile are kept.
  bool Await(uint32_t number, Answer* answer, int timeoutMs = 10000);
  Answer Request(int function, const std::vector<std::string>& items, bool header = true);
  // Waits until at least count pushes were kept.
  bool WaitPushes(std::size_t count, int timeoutMs = 10000);

  std::vector<Pushed> pushes;
  std::vector<uint32_t> heartbeats;  // heartbeat frames received
  std::string account;
  std::string password;
  std::string session;
  uint32_t nextNumber = 1;
  int64_t lastSequence = 0;  // the highest sequenced push received

 private:
  bool ReceiveOne(backend::ReceivedFrame* frame, int timeoutMs);
  std::vector<Answer> early_;
  backend::FrameClient client_;
};

}  // namespace backend_test
