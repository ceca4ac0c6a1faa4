// A blocking client of the wire protocol: connects, sends frames, waits for frames with a
// time limit. The operator tool talks to the admin port with it; the tests build their
// protocol client on it.
#pragma once

#include <cstdint>
#include <string>

#include "backend/core/wire.h"

namespace backend {

struct ReceivedFrame {
  FrameHeader header;
  std::string body;
};

class FrameClient {
 public:
  FrameClient() = default;
  ~FrameClient();
  FrameClient(const FrameClient&) = delete;
  FrameClient& operator=(const FrameClient&) = delete;

  bool connect(const std::string& host, int port, std::string* error = nullptr);
  void close();
  bool connected() const { return fd_ >= 0; }

  bool send(FrameType type, uint32_t number, const std::string& body, uint8_t flags = 0);
  bool sendRaw(const std::string& bytes);
  // The next frame, waiting at most timeoutMs; false on time-out or a closed connection.
  bool receive(ReceivedFrame* out, int timeoutMs);
  // True when the server has closed the connection (waits at most timeoutMs for it).
  bool closedByPeer(int timeoutMs);

 private:
  int fd_ = -1;
  FrameReader reader_{kMaxServerBody};
};

// Reads "trading N", "quote N", "admin N" of the data folder's server.ports; 0 when absent.
int portOf(const std::string& dataDir, const std::string& name);

}  // namespace backend
