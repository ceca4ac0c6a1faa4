// Many protocol clients on one thread for the benchmarks: non-blocking sockets polled
// together, frames cut out as they arrive.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "backend/core/wire.h"

namespace backend_bench {

struct Client {
  int fd = -1;
  backend::FrameReader reader{backend::kMaxServerBody};
  std::string pending;  // bytes not yet sent
};

class Clients {
 public:
  ~Clients();
  // Connects n clients to the port; false when one cannot connect.
  bool connect(int port, int n);
  std::size_t size() const { return clients_.size(); }
  void send(std::size_t i, backend::FrameType type, uint32_t number, const std::string& body);
  // Waits up to timeoutMs for data and hands every complete frame to onFrame(client, header, body).
  void poll(int timeoutMs, const std::function<void(std::size_t, const backend::FrameHeader&, const std::string&)>& onFrame);

 private:
  void flush(std::size_t i);
  std::vector<Client> clients_;
};

// The trading login line of the demo account.
std::string demoLogin();

}  // namespace backend_bench
