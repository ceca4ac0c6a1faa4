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
#include "backend/server/frame_client.h"

namespace backend_test {

using backend::FrameType;
using backend::LineWriter;

TempFolder::TempFolder() {
  char pattern[] = "/tmp/quorvel-backend-test-XXXXXX";
  const char* made = mkdtemp(pattern);
  path_ = made != nullptr ? made : "/tmp/quorvel-backend-test";
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> Admin(const std::string& dataDir, const std::vector<std::string>& words) {
  backend::FrameClient client;
  std::ifstream tokenFile(dataDir + "/admin.token");
  std::string token;
  tokenFile >> token;
  if (!client.connect("127.0.0.1", backend::portOf(dataDir, "admin"))) return {"refused: no admin port"};
  LineWriter auth;
  auth.add("auth").add(token);
  backend::ReceivedFrame reply;
  client.send(FrameType::Command, 1, auth.str() + "\n");
  if (!client.receive(&reply, 5000)) return {"refused: no answer to auth"};
  LineWriter command;
  for (const std::string& w : words) command.add(w);
  client.send(FrameType::Command, 2, command.str() + "\n");
  if (!client.receive(&reply, 10000)) return {"refused: no answer"};
  const auto lines = backend::splitLines(reply.body);
  std::vector<std::string> out;
  for (std::size_t i = 1; i < lines.size(); ++i) out.emplace_back(lines[i]);
  if (lines.empty() || lines[0].find("|Y|") == std::string_view::npos) {
    out.insert(out.begin(), "refused:");
  }
  return out;
}

ServerFixture::ServerFixture() {
  spdlog::set_level(spdlog::level::warn);
  options.dataDir = folder.path();
  options.host = "127.0.0.1";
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
  ASSERT_TRUE(server->open(&error)) << error;
  thread = std::thread([this] { server->run(); });
}

void ServerFixture::Stop() {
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
  EXPECT_NE(status.find("|Y|"), std::string::npos) << status;
  return client;
}

std::string ServerFixture::ContractOf(const std::string& product) const {
  // The server generates the same contracts from the day its database was made.
  const backend::ReferenceData& reference = referenceData();
  for (const auto& c : reference.contracts()) {
    if (reference.products()[c.product].code == product) return c.code;
  }
  return "";
}

std::string ServerFixture::Price(const std::string& contract, int ticks) const {
  const backend::ReferenceData& reference = referenceData();
  const int c = reference.contractIndex(contract);
  const auto& product = reference.productOf(c);
  return backend::formatPrice(reference.contracts()[c].initialPrice + ticks * product.tick, 4);
}

ServerProcess::ServerProcess(const std::string& dataDir, std::vector<std::string> extra) {
  std::remove((dataDir + "/server.ports").c_str());
  pid_ = fork();
  if (pid_ == 0) {
    std::vector<std::string> args = {QUORVEL_BACKEND_BINARY, "--data", dataDir, "serve", "--host", "127.0.0.1",
                                     "--trading-port", "0", "--quote-port", "0", "--admin-port", "0",
                                     "--schedule", "always", "--quote-interval-ms", "0", "--log-level", "warn"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  for (int i = 0; i < 300 && port_ == 0; ++i) {
    port_ = backend::portOf(dataDir, "trading");
    if (port_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

ServerProcess::~ServerProcess() {
  if (pid_ > 0) Kill();
}

void ServerProcess::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

int ServerProcess::Terminate() {
  if (pid_ <= 0) return -1;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace backend_test
