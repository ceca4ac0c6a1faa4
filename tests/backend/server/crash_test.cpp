// Crash safety: the server is killed with SIGKILL in the middle of a burst of orders on
// four connections. After a restart every order that was answered and every fill that
// was pushed is there, and positions and funds agree with the fills on disk.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "backend/core/money.h"
#include "backend/core/reference.h"
#include "backend/server/server.h"
#include "tests/backend/server/server_fixture.h"
#include "vocabulary/push_fields.h"
#include "vocabulary/request_fields.h"
#include "vocabulary/table_columns.h"

namespace backend_test {
namespace {

namespace fn = vocabulary::function_no;
namespace dc = vocabulary::deal_column;
namespace pc = vocabulary::position_column;
namespace fr = vocabulary::fund_row;
using backend::LineReader;

// Row lines carry four leading fields before the table's own columns, so column k is field 4 + k;
// column 0 is field 4.
std::string Column(const std::string& row, int column) { return LineReader(row).trimmed(4 + column); }

// Parses a price text into the scaled backend::Price and divides by 100. At the 10000-per-unit
// scale the tests use, "12.34" becomes 123400 and then 1234. Sums in Money therefore keep whole
// hundredths and compare exactly. Integer division drops any further digits.
backend::Money Fen(const std::string& text) {
  backend::Price p = 0;
  EXPECT_TRUE(backend::parsePrice(text, &p)) << text;
  return p / 100;
}

TEST(CrashSafety, EveryAnsweredOrderAndPushedFillSurvivesAKill) {
  TempFolder folder;
  // The reference data for the date of an unscaled clock gives the contract, tick and initial
  // price without asking the server.
  const backend::ReferenceData reference(backend::ScaledClock("", 1).now().date);
  // Index of the first contract whose product code is "m", or 0 if none matches.
  const int m = [&] {
    for (int i = 0; i < static_cast<int>(reference.contracts().size()); ++i) {
      if (reference.productOf(i).code == "m") return i;
    }
    return 0;
  }();
  const std::string code = reference.contracts()[m].code;
  const backend::Price tick = reference.productOf(m).tick;
  const backend::Price base = reference.contracts()[m].initialPrice;
  // price(n) is the initial price moved by n ticks, written with 4 decimals; price(1) is one tick
  // above, price(-3) three below.
  auto price = [&](int ticks) { return backend::formatPrice(base + ticks * tick, 4); };

  // answered holds the order number of each successful answer received before the kill;
  // pushedDeals holds the deal number of each deal push.
  std::set<std::string> answered;
  std::set<std::string> pushedDeals;
  {
    // The first server lives only in this block, so it is gone before the restart on the same
    // folder.
    ServerProcess process(folder.path());
    ASSERT_TRUE(process.started());
    ASSERT_EQ(Admin(folder.path(), {"account", "set", "8001", "deposit=100000000"}).size(), 1u);
    // The book is set at the initial price with large volumes on both sides, for the whole burst.
    ASSERT_EQ(Admin(folder.path(), {"quote", "set", code, price(0), "1000000", "1000000"}).size(), 1u);
    std::vector<std::unique_ptr<TestClient>> clients;
    // Four connections log into the same account, so all orders, fills and funds land on 8001.
    for (int i = 0; i < 4; ++i) {
      clients.push_back(std::make_unique<TestClient>());
      ASSERT_TRUE(clients.back()->Connect(process.tradingPort()));
      ASSERT_NE(clients.back()->Login("8001", "888888").find("|Y|"), std::string::npos);
    }
    // Buys that fill, sells that close some of them, and buys that rest below the book.
    auto order = [&](TestClient& c, int i) {
      // The index cycles through the three kinds. With index 0 a 2-lot buy opens one tick above,
      // index 1 is a 1-lot sell closing at the initial price, and index 2 is a 1-lot buy resting
      // three ticks under.
      switch (i % 3) {
        case 0: return c.Send(fn::kInsertOrder, {"D", code, "0", "0", "0", price(1), "2", "1", "", ""});
        case 1: return c.Send(fn::kInsertOrder, {"D", code, "1", "1", "0", price(0), "1", "1", "", ""});
        default: return c.Send(fn::kInsertOrder, {"D", code, "0", "0", "0", price(-3), "1", "1", "", ""});
      }
    };
    // For each client, the request numbers sent but not yet answered, oldest first.
    std::vector<std::vector<uint32_t>> inFlight(clients.size());
    bool killed = false;
    // Each round pipelines 60 orders on every client (240 in all) before reading any answer. round
    // * 60 + i keeps the three-way pattern going across rounds.
    for (int round = 0; round < 20 && !killed; ++round) {
      for (std::size_t k = 0; k < clients.size(); ++k) {
        for (int i = 0; i < 60; ++i) inFlight[k].push_back(order(*clients[k], round * 60 + i));
      }
      // Answers are awaited client by client in send order. At the 900th successful answer the
      // server is killed, with later orders of this and earlier rounds still unanswered.
      for (std::size_t k = 0; k < clients.size() && !killed; ++k) {
        while (!inFlight[k].empty() && !killed) {
          Answer a;
          ASSERT_TRUE(clients[k]->Await(inFlight[k].front(), &a)) << "no answer";
          inFlight[k].erase(inFlight[k].begin());
          if (a.ok()) answered.insert(a.field(vocabulary::order_reply::kOrderNumber));
          if (answered.size() >= 900) {
            process.Kill();  // with hundreds of orders still in flight
            killed = true;
          }
        }
      }
    }
    // Twenty rounds send 4800 orders, so this fails only if fewer than 900 were answered
    // successfully.
    ASSERT_TRUE(killed);
    for (const auto& c : clients) {
      for (const Pushed& p : c->pushes) {
        if (p.function() == vocabulary::push_kind::kDeal) {
          pushedDeals.insert(LineReader(p.line).trimmed(vocabulary::deal_field::kDealNumber));
        }
      }
    }
  }
  // At least 100 pushed fills, so the survival check covers real fills and not just accepted
  // orders.
  ASSERT_GT(pushedDeals.size(), 100u);

  ServerProcess restarted(folder.path());
  ASSERT_TRUE(restarted.started());
  TestClient c;
  ASSERT_TRUE(c.Connect(restarted.tradingPort()));
  ASSERT_NE(c.Login("8001", "888888").find("|Y|"), std::string::npos);

  std::set<std::string> stored;
  // Every order answered before the kill must be stored exactly once after the restart.
  for (const std::string& row : c.Request(fn::kQueryOrders, {""}).rows) {
    stored.insert(Column(row, vocabulary::order_column::kOrderNumber));
  }
  for (const std::string& number : answered) EXPECT_EQ(stored.count(number), 1u) << "order " << number << " lost";

  // The fills on disk: every pushed one, and the positions and funds they make.
  int64_t bought = 0;
  int64_t sold = 0;
  backend::Money fees = 0;
  backend::Money profit = 0;
  std::set<std::string> storedDeals;
  // Totals over the stored fills: direction "0" counts as bought and anything else as sold; fees
  // and close profit are summed in the units Fen returns.
  for (const std::string& row : c.Request(fn::kQueryDeals, {""}).rows) {
    storedDeals.insert(Column(row, dc::kDealNumber));
    const int64_t lots = std::stoll(Column(row, dc::kVolume));
    (Column(row, dc::kDirection) == "0" ? bought : sold) += lots;
    fees += Fen(Column(row, dc::kFee));
    profit += Fen(Column(row, dc::kCloseProfit));
  }
  for (const std::string& number : pushedDeals) EXPECT_EQ(storedDeals.count(number), 1u) << "deal " << number << " lost";

  // Only the test contract's rows are summed. All sells close the long, so the held buy volume
  // must be bought minus sold.
  backend::Money margins = 0;
  int64_t held = 0;
  for (const std::string& row : c.Request(fn::kQueryPositions, {""}).rows) {
    if (Column(row, pc::kContract) != code) continue;
    held += std::stoll(Column(row, pc::kBuyVolume));
    margins += Fen(Column(row, pc::kMargin));
  }
  EXPECT_EQ(held, bought - sold);
  // The single fund row must equal the fill and position sums exactly, fee, close profit and
  // margin alike.
  const std::vector<std::string> funds = c.Request(fn::kQueryFunds, {""}).rows;
  ASSERT_EQ(funds.size(), 1u);
  const LineReader fund(funds[0]);
  EXPECT_EQ(Fen(fund.trimmed(fr::kFee)), fees);
  EXPECT_EQ(Fen(fund.trimmed(fr::kCloseProfit)), profit);
  EXPECT_EQ(Fen(fund.trimmed(fr::kMargin)), margins);

  // Numbers go on where they stopped: a new order gets a new one.
  const Answer next = c.Request(fn::kInsertOrder, {"D", code, "0", "0", "0", price(-3), "1", "1", "", ""});
  ASSERT_TRUE(next.ok()) << next.status;
  // Numbering continues after the restart: the new order's number is none of the stored ones.
  EXPECT_EQ(stored.count(next.field(vocabulary::order_reply::kOrderNumber)), 0u);
}

}  // namespace
}  // namespace backend_test
