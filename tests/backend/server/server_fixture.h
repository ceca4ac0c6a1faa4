// A real server for each test: in this process on its own thread (or as a separate
// process for the crash tests), a fresh data folder, ports chosen by the system, the
// market still unless the test moves it.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "backend/core/reference.h"
#include "backend/server/server.h"
#include "backend/server/server_process.h"
#include "tests/backend/server/test_client.h"

namespace backend_test {

using TempFolder = backend::ScratchFolder;

// The operator's command through the admin port; the lines it printed, or
// "refused: ..." when it was refused.
std::vector<std::string> Admin(const std::string& dataDir, const std::vector<std::string>& words);

class ServerFixture : public ::testing::Test {
 protected:
  ServerFixture();
  ~ServerFixture() override;

  // Starts the server with the fixture's options (tests change them first).
  void Start();
  void Stop();
  std::vector<std::string> Admin(const std::vector<std::string>& words) {
    return backend_test::Admin(folder.path(), words);
  }
  // A logged-in trading client.
  std::unique_ptr<TestClient> Trader(const std::string& account = "8001", const std::string& password = "888888",
                                     int64_t lastSequence = 0);
  // The first contract of a product, and a price on its tick near its pre-settlement.
  std::string ContractOf(const std::string& product) const;
  std::string Price(const std::string& contract, int ticksFromPreSettlement) const;

  const backend::ReferenceData& referenceData() const { return *reference; }

  TempFolder folder;
  backend::ServerOptions options;
  std::unique_ptr<backend::ReferenceData> reference;
  std::unique_ptr<backend::Server> server;
  std::thread thread;
};

// The server as a separate process (the crash tests kill it): the market still, open all
// the time.
class ServerProcess {
 public:
  explicit ServerProcess(const std::string& dataDir, std::vector<std::string> extra = {});
  bool started() const { return process_.started(); }
  int tradingPort() const { return process_.tradingPort(); }
  int port(const std::string& name) const { return process_.port(name); }
  void Kill() { process_.Kill(); }

 private:
  backend::ServerProcess process_;
};

}  // namespace backend_test
