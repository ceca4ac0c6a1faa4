// Quote lines fanned out per second: 100 quote connections, each registered for 50
// contracts, while the market steps every contract at a short interval.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "backend/core/reference.h"
#include "backend/server/server.h"
#include "backend/server/server_process.h"
#include "bench_clients.h"
#include "vocabulary/request_fields.h"

using namespace backend_bench;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
  // The arguments are the seconds to measure, the number of clients, the contracts per client and
  // the step interval in milliseconds, which is passed to the server as text.
  const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
  const int count = argc > 2 ? std::atoi(argv[2]) : 100;
  const int perClient = argc > 3 ? std::atoi(argv[3]) : 50;
  const std::string interval = argc > 4 ? argv[4] : "20";
  backend::ScratchFolder folder("quorvel-backend-bench");
  backend::ServerProcess server(QUORVEL_BACKEND_BINARY, folder.path(),
                                {"--schedule", "always", "--quote-interval-ms", interval});
  if (!server.started()) return 1;
  const backend::ReferenceData reference(backend::ScaledClock("", 1).now().date);
  const int contracts = static_cast<int>(reference.contracts().size());

  Clients clients;
  if (!clients.connect(server.port("quote"), count)) return 1;
  for (std::size_t i = 0; i < clients.size(); ++i) {
    clients.send(i, backend::FrameType::Login, 1, "Q|00-11|F1|6.0.0.1||\n");
    std::string list;
    for (int k = 0; k < perClient; ++k) {
      // Client i registers perClient consecutive contracts from index i * perClient, wrapping
      // modulo the contract count, so with more registrations than contracts some are shared.
      const auto& c = reference.contracts()[(static_cast<int>(i) * perClient + k) % contracts];
      list += c.exchange + "," + c.code + ";";
    }
    backend::LineWriter w;
    w.add("R").add("00-11").add(2).add(vocabulary::function_no::kRegisterQuotes);
    w.add("").add("F1").add("").add("").add(list).add("-1").add("3").add("1");
    clients.send(i, backend::FrameType::Request, 2, w.str() + "\n");
  }
  long long lines = 0;
  long long bytes = 0;
  auto onFrame = [&](std::size_t, const backend::FrameHeader& h, const std::string& body) {
    // Only Push frames count; the registration answers are left out.
    if (h.type != backend::FrameType::Push) return;
    ++lines;
    bytes += static_cast<long long>(body.size());
  };
  const auto warm = Clock::now() + std::chrono::seconds(1);
  while (Clock::now() < warm) clients.poll(10, onFrame);
  // Zeroing after the warm-up second keeps the first full quotes after registration out of the
  // rate.
  lines = bytes = 0;
  // The resident memory is read once, before the measuring window.
  const long rss = server.residentKilobytes();
  const auto start = Clock::now();
  while (Clock::now() - start < std::chrono::duration<double>(seconds)) clients.poll(10, onFrame);
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  // The rates divide by the measured elapsed time: 500000 lines in 5.0 s gives 100000 per second.
  std::printf("quote lines fanned out: %.0f per second (%.1f MB/s) to %d clients x %d contracts; "
              "every one of %d contracts steps each %s ms; server resident %ld kB\n",
              lines / elapsed, bytes / elapsed / 1e6, count, perClient, contracts, interval.c_str(), rss);
  return 0;
}
