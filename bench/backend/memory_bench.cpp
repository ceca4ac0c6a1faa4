// Memory per connected client: the server's resident memory before and after a thousand
// logged-in trading connections, then a thousand quote connections registered for 50
// contracts each.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "backend/core/reference.h"
#include "backend/server/server.h"
#include "backend/server/server_process.h"
#include "bench_clients.h"
#include "vocabulary/request_fields.h"

using namespace backend_bench;

int main(int argc, char** argv) {
  // atoi gives 0 for text that is not a number.
  const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
  backend::ScratchFolder folder("quorvel-backend-bench");
  backend::ServerProcess server(QUORVEL_BACKEND_BINARY, folder.path(),
                                {"--schedule", "always", "--quote-interval-ms", "0"});
  if (!server.started()) return 1;
  // Built locally from the clock's current date; it supplies the contract list that the quote
  // registrations below draw from.
  const backend::ReferenceData reference(backend::ScaledClock("", 1).now().date);
  // Each half-second pause lets the server settle before its resident memory is read.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const long idle = server.residentKilobytes();

  Clients traders;
  if (!traders.connect(server.tradingPort(), count)) return 1;
  for (std::size_t i = 0; i < traders.size(); ++i) traders.send(i, backend::FrameType::Login, 1, demoLogin());
  int answered = 0;
  // No deadline here: the loop ends only once count Answer frames have arrived.
  while (answered < count) {
    traders.poll(1000, [&](std::size_t, const backend::FrameHeader& h, const std::string&) {
      if (h.type == backend::FrameType::Answer) ++answered;
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const long withTraders = server.residentKilobytes();

  Clients quotes;
  if (!quotes.connect(server.port("quote"), count)) return 1;
  const int contracts = static_cast<int>(reference.contracts().size());
  for (std::size_t i = 0; i < quotes.size(); ++i) {
    quotes.send(i, backend::FrameType::Login, 1, "Q|00-11|F1|6.0.0.1||\n");
    std::string list;
    for (int k = 0; k < 50; ++k) {
      // Client i takes perClient-wide consecutive contracts from index i * 50, wrapping modulo the
      // contract count. With 120 contracts, client 2 takes 100 to 119 and then 0 to 29.
      const auto& c = reference.contracts()[(static_cast<int>(i) * 50 + k) % contracts];
      list += c.exchange + "," + c.code + ";";
    }
    backend::LineWriter w;
    w.add("R").add("00-11").add(2).add(vocabulary::function_no::kRegisterQuotes);
    w.add("").add("F1").add("").add("").add(list).add("-1").add("3").add("1");
    // The request line's number (2) and the frame number agree.
    quotes.send(i, backend::FrameType::Request, 2, w.str() + "\n");
  }
  int registered = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Unlike the login wait, this one gives up after 30 seconds; the memory is read whether or not
  // every client registered.
  while (registered < count && std::chrono::steady_clock::now() < deadline) {
    quotes.poll(1000, [&](std::size_t, const backend::FrameHeader& h, const std::string& body) {
      // Only Answer frames whose body contains "|5450|" count as registered.
      if (h.type == backend::FrameType::Answer && body.find("|5450|") != std::string::npos) ++registered;
    });
  }
  // Drain the first full quotes so that they do not sit in the server's buffers.
  for (int k = 0; k < 50; ++k) quotes.poll(20, [](std::size_t, const backend::FrameHeader&, const std::string&) {});
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const long withQuotes = server.residentKilobytes();
  std::printf("server resident memory: %ld kB idle, %ld kB with %d trading clients, %ld kB with %d quote clients more\n",
              idle, withTraders, count, withQuotes, count);
  // Each figure divides a difference by count: idle 10000 kB and 30000 kB with 1000 traders gives
  // 20.0 kB per trading connection.
  std::printf("memory per client: %.1f kB per logged-in trading connection, %.1f kB per quote connection "
              "registered for 50 contracts\n",
              static_cast<double>(withTraders - idle) / count, static_cast<double>(withQuotes - withTraders) / count);
  return 0;
}
