/*
 * Runs a real server inside the test process, on its own thread, with a fresh data folder, a
 * loopback host, ports the system picks, an always-open schedule and no quote interval. Start
 * builds the reference data and opens the server before the run thread begins. Stop, also called
 * by the destructor, stops the server and joins the thread. Start must come before Trader,
 * ContractOf and Price, which read the server's port or the reference data. ServerProcess instead
 * launches the backend binary with the same schedule and quote settings plus any extra arguments.
 */
#include "tests/backend/server/server_fixture.h"

#include <signal.h>
#include <spdlog/spdlog.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "backend/core/money.h"
#include "backend/core/reference.h"
#include "backend/server/admin_client.h"

namespace backend_test {

using backend::FrameType;
using backend::LineWriter;

std::vector<std::string> Admin(const std::string& dataDir, const std::vector<std::string>& words) {
  std::vector<std::string> lines;
  const backend::AdminOutcome outcome = backend::runOnServer(dataDir, words, &lines);
  // Any outcome other than Done puts a "refused:" line first, so tests can check the first line
  // and still read the server's printed lines after it.
  if (outcome != backend::AdminOutcome::Done) lines.insert(lines.begin(), "refused:");
  return lines;
}

ServerFixture::ServerFixture() {
  spdlog::set_level(spdlog::level::warn);
  options.dataDir = folder.path();
  options.host = "127.0.0.1";
  // Port 0 lets the system choose free ports; Trader reads the chosen trading port back from the
  // server.
  options.tradingPort = options.quotePort = options.adminPort = 0;
  options.engine.schedule = backend::Schedule::Always;
  options.quoteIntervalMs = 0;
  options.tickMs = 20;
}

ServerFixture::~ServerFixture() { Stop(); }

void ServerFixture::Start() {
  // The server makes its contracts from the day its database is created: today.
  reference = std::make_unique<backend::ReferenceData>(backend::ScaledClock("", 1).now().date);
  server = std::make_unique<backend::Server>(options);
  std::string error;
  // On failure the assertion returns from Start before the run thread exists, so Stop later finds
  // the thread not joinable.
  ASSERT_TRUE(server->open(&error)) << error;
  thread = std::thread([this] { server->run(); });
}

void ServerFixture::Stop() {
  // Makes repeated calls harmless: after an explicit Stop, the destructor finds server reset and
  // does nothing.
  if (!server) return;
  server->stop();
  if (thread.joinable()) thread.join();
  server.reset();
}

std::unique_ptr<TestClient> ServerFixture::Trader(const std::string& account, const std::string& password,
                                                  int64_t lastSequence) {
  auto client = std::make_unique<TestClient>();
  EXPECT_TRUE(client->Connect(server->tradingPort()));
  const std::string status = client->Login(account, password, lastSequence);
  // A successful login status has a Y field between bars; the client is returned either way, so
  // the test goes on.
  EXPECT_NE(status.find("|Y|"), std::string::npos) << status;
  return client;
}

std::string ServerFixture::ContractOf(const std::string& product) const {
  // The server generates the same contracts from the day its database was made.
  const backend::ReferenceData& reference = referenceData();
  for (const auto& c : reference.contracts()) {
    if (reference.products()[c.product].code == product) return c.code;
  }
  // Empty when no contract belongs to the product.
  return "";
}

std::string ServerFixture::Price(const std::string& contract, int ticks) const {
  const backend::ReferenceData& reference = referenceData();
  const int c = reference.contractIndex(contract);
  const auto& product = reference.productOf(c);
  // Example: an initial price of 100.0 with a tick of 0.2 and ticks of -3 gives 99.4, formatted
  // with four decimals.
  return backend::formatPrice(reference.contracts()[c].initialPrice + ticks * product.tick, 4);
}

ServerProcess::ServerProcess(const std::string& dataDir, std::vector<std::string> extra)
    : process_(QUORVEL_BACKEND_BINARY, dataDir, [&extra] {
        std::vector<std::string> args = {"--schedule", "always", "--quote-interval-ms", "0"};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
      }()) {}

}  // namespace backend_test
