// Orders acknowledged per second with every change durable before its answer: several
// connections, one account each, keep a window of orders in flight (buys that fill and
// sells that close them: each order writes an order, a deal, a position, the funds and
// two reports), for a few seconds; the server groups the changes into transactions.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "backend/core/reference.h"
#include "backend/server/admin_client.h"
#include "backend/server/server.h"
#include "backend/server/server_process.h"
#include "bench_clients.h"
#include "vocabulary/request_fields.h"

using namespace backend_bench;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
  // The arguments are the measured seconds, the number of connections and the orders each keeps in
  // flight.
  const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
  const int connections = argc > 2 ? std::atoi(argv[2]) : 8;
  const int window = argc > 3 ? std::atoi(argv[3]) : 200;
  backend::ScratchFolder folder("quorvel-backend-bench");
  backend::ServerProcess server(QUORVEL_BACKEND_BINARY, folder.path(),
                                {"--schedule", "always", "--quote-interval-ms", "0"});
  if (!server.started()) {
    std::fprintf(stderr, "the server did not start\n");
    return 1;
  }
  const backend::ReferenceData reference(backend::ScaledClock("", 1).now().date);
  int m = 0;
  while (reference.productOf(m).code != "m") ++m;
  const std::string code = reference.contracts()[m].code;
  const backend::Price base = reference.contracts()[m].initialPrice;
  // Buys go at base + tick and sells at base, so the two prices straddle the quote set below.
  const backend::Price tick = reference.productOf(m).tick;
  std::vector<std::string> lines;
  // One account per connection: every connection of an account would get all its reports.
  std::vector<std::string> accounts;
  for (int i = 0; i < connections; ++i) {
    // The accounts are "9100", "9101" and so on, one per connection.
    accounts.push_back("9" + std::to_string(100 + i));
    backend::runOnServer(folder.path(), {"account", "create", accounts.back(), "abc123", "", "100000000"}, &lines);
  }
  // The contract's quote is fixed at base, so the order prices above stay valid for the whole run.
  backend::runOnServer(folder.path(),
                       {"quote", "set", code, backend::formatPrice(base, 4), "1000000000", "1000000000"}, &lines);

  Clients clients;
  if (!clients.connect(server.tradingPort(), connections)) return 1;
  std::vector<std::string> sessions(clients.size());
  for (std::size_t i = 0; i < clients.size(); ++i) {
    clients.send(i, backend::FrameType::Login, 1, "T|00-11|F1|" + accounts[i] + "|abc123|6.0.0.1|0||0|\n");
  }
  std::size_t loggedIn = 0;
  while (loggedIn < clients.size()) {
    clients.poll(1000, [&](std::size_t i, const backend::FrameHeader& h, const std::string& body) {
      if (h.type != backend::FrameType::Answer) return;
      // The session code comes from the first line of the login answer and is sent with every
      // order of that connection.
      sessions[i] = backend::LineReader(body.substr(0, body.find('\n'))).trimmed(vocabulary::login_reply::kSessionCode);
      ++loggedIn;
    });
  }

  const std::string buy = backend::formatPrice(base + tick, 4);
  const std::string sell = backend::formatPrice(base, 4);
  // Order numbers start at 1000 on every connection and also serve as frame numbers.
  std::vector<uint32_t> next(clients.size(), 1000);
  auto sendOrder = [&](std::size_t i) {
    const uint32_t number = next[i]++;
    // Even numbers open (buy) and odd numbers close (sell), so 1000 opens and 1001 closes it; the
    // first order of each pair is always a buy.
    const bool open = number % 2 == 0;
    backend::LineWriter w;
    w.add("R").add("00-11").add(static_cast<long long>(number)).add(vocabulary::function_no::kInsertOrder);
    w.add(sessions[i]).add("F1").add(accounts[i]).add("abc123");
    w.add("D").add(code).add(open ? "0" : "1").add(open ? "0" : "1").add("0").add(open ? buy : sell).add("1");
    w.add("1").add("").add("");
    clients.send(i, backend::FrameType::Request, number, w.str() + "\n");
  };
  // Each connection is primed with window orders; every answer then sends one more, keeping window
  // in flight.
  for (std::size_t i = 0; i < clients.size(); ++i) {
    for (int k = 0; k < window; ++k) sendOrder(i);
  }
  long long acknowledged = 0;
  long long refused = 0;
  long long pushes = 0;
  // The first second is warm-up; the counters keep running, and the rate later uses only the part
  // after atStart.
  const auto warm = Clock::now() + std::chrono::milliseconds(1000);
  auto start = warm;
  bool measuring = false;
  long long atStart = 0;
  double cpuAtStart = 0;
  std::vector<std::string> before;
  for (;;) {
    clients.poll(10, [&](std::size_t i, const backend::FrameHeader& h, const std::string& body) {
      if (h.type == backend::FrameType::Push) {
        ++pushes;
        return;
      }
      if (h.type != backend::FrameType::Answer) return;
      // Answers containing "|Y|" count as acknowledged and all others as refused; both release a
      // slot for a new order.
      if (body.find("|Y|") != std::string::npos) {
        ++acknowledged;
      } else {
        ++refused;
      }
      sendOrder(i);
    });
    const auto now = Clock::now();
    // The measuring window opens at the first poll after warm-up, recording the acknowledged
    // count, server CPU time and a stats snapshot.
    if (!measuring && now >= warm) {
      measuring = true;
      start = now;
      atStart = acknowledged;
      cpuAtStart = server.cpuSeconds();
      backend::runOnServer(folder.path(), {"show", "stats"}, &before);
    }
    if (measuring && now - start >= std::chrono::duration<double>(seconds)) break;
  }
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  const long long counted = acknowledged - atStart;
  const double cpu = server.cpuSeconds() - cpuAtStart;
  std::vector<std::string> after;
  backend::runOnServer(folder.path(), {"show", "stats"}, &after);
  // Finds the line starting "transactions " and reads the number after its 13 characters:
  // "transactions 4200" gives 4200, and a missing line gives 0.
  auto transactions = [](const std::vector<std::string>& stats) {
    for (const std::string& line : stats) {
      if (line.rfind("transactions ", 0) == 0) return std::atoll(line.c_str() + 13);
    }
    return 0LL;
  };
  // Only transactions written during the measuring window count.
  const long long written = transactions(after) - transactions(before);
  std::printf("durable orders acknowledged: %.0f per second (%lld in %.1f s, %d connections, %d in flight each)\n",
              counted / elapsed, counted, elapsed, connections, window);
  // Orders per transaction is counted / written: 50000 orders in 2500 transactions gives 20.0.
  std::printf("group commit: %lld transactions, %.1f orders per transaction; %lld refused; %lld pushes received\n",
              written, written > 0 ? static_cast<double>(counted) / written : 0.0, refused, pushes);
  // CPU per order in microseconds is cpu * 1e6 / counted: 2.0 s for 50000 orders gives 40.0 us.
  std::printf("server CPU: %.1f us per order (both threads), %.0f orders per CPU second\n",
              counted > 0 ? cpu * 1e6 / counted : 0.0, cpu > 0 ? counted / cpu : 0.0);
  return 0;
}
