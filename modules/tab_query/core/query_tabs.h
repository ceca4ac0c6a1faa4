// The query tabs' portable part: which columns each tab shows and the texts of a table
// row in them, which orders can still be cancelled and the cancel they become, which
// positions can be closed and what the order ticket and the stop window are given for
// them, which conditional orders can still be cancelled, and how the back end's answers
// to a cancel read.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "requests/query_catalogue.h"

namespace tabquery {

using Row = std::vector<std::string>;

// The tabs, in the order they are shown.
enum class Tab { kOrders = 0, kDeals = 1, kPositions = 2, kFunds = 3, kTerms = 4 };
inline constexpr int kTabCount = 5;

// The global-data module's table of a tab ("" for the funds, which come from the back end).
const char* TableOf(Tab tab);

struct Column {
  const char* title;  // the Chinese title, used when the resource gives none
  int width;          // pixels
  bool rightAligned;
};

// The columns of a tab, in display order.
const std::vector<Column>& ColumnsOf(Tab tab);

// The titles of a tab's columns: the resource text's "|"-separated titles in column
// order, the Chinese title for each column the text leaves out or leaves empty.
std::vector<std::string> TitlesOf(Tab tab, const std::string& resourceText);

// The decimals a price of a contract is shown with.
using Decimals = std::function<int(const std::string& contract)>;

// A price text with the contract's decimals; a text that is no number stays as it is.
std::string PriceText(const std::string& text, int decimals);

// The texts of one table row in the columns of its tab (ColumnsOf). Missing columns of
// a short row read as empty; a code column whose text column is empty shows the code's
// text.
std::vector<std::string> OrderTexts(const Row& order, const Decimals& decimals);
std::vector<std::string> DealTexts(const Row& deal, const Decimals& decimals);
std::vector<std::string> PositionTexts(const Row& position, const Decimals& decimals);
// The funds row as "查询资金" answers it (requests::queryFunds).
std::vector<std::string> FundTexts(const Row& fund);
// A conditional order ("_TableQueryTerm"): its trigger as "最新价≥price" or
// "最新价≤price", its status as a text; the back end's message only while the order
// failed (the status pushes change the status alone, so an older message would mislead).
std::vector<std::string> TermTexts(const Row& term, const Decimals& decimals);

// Rows of the order table newest first (insert time, then order number, both falling).
std::vector<Row> OrdersNewestFirst(std::vector<Row> orders);
// Rows of the deal table newest first (deal time, then deal number).
std::vector<Row> DealsNewestFirst(std::vector<Row> deals);
// Rows of the conditional-order table newest first (creation time, then number).
std::vector<Row> TermsNewestFirst(std::vector<Row> terms);

// An order the back end still works on: waiting to go out, reported, partly filled or
// being reported ("n", "a", "p", "s"), with lots left.
bool IsOpenOrder(const Row& order);
// The cancel of an order: its exchange, number and trading day (the third key).
requests::OrderCancel CancelOf(const Row& order);
// The text shown for a refused cancel: the back end's reason without the request
// layer's "撤单时未成功：" in front.
std::string CancelRefusalText(const std::string& orderNumber, const std::string& err);

// The text of a conditional order's status code (term_column::kStatus): "1" waiting,
// "0" made, "2" triggered, "3" refused by the market, "d" cancelled; "" for others.
std::string TermStatusText(const std::string& status);
// A conditional order's status code ("" when the row has none).
const std::string& TermStatusOf(const Row& term);
// A conditional order the back end still holds: waiting for its trigger ("1"), made but
// not yet waiting ("0"), or refused when it was entered and waiting for the user's choice
// ("3"). A triggered or cancelled one is not cancelled any more.
bool IsCancellableTerm(const Row& term);
// The number a conditional order's cancel ("条件单撤单") carries.
std::string TermNumberOf(const Row& term);
// The text shown for a refused conditional-order cancel: the back end's reason without
// the request layer's "条件单撤单时未成功：" in front.
std::string TermCancelRefusalText(const std::string& number, const std::string& err);

// A position row that can be closed, as the tabs see it.
struct Holding {
  std::string exchange;
  std::string contract;
  bool isLong = true;         // side "0"
  std::string hedge;
  long volume = 0;            // lots held
  long available = 0;         // held lots not held back by pending closing orders
  long today = 0;             // of the lots held, those opened today
  std::string averagePrice;   // the holding average with the contract's decimals
  std::string lastPrice;      // "" when the row has none
};
// False for a subtotal row, a row without a side or a contract, and one without lots.
bool HoldingOf(const Row& position, const Decimals& decimals, Holding* holding);
// The positions tab shows every row HoldingOf accepts.
bool IsShownPosition(const Row& position);

// Items of "_PopupOrder" "_ShowOrder" that fill the ticket to close the holding:
// contract, direction ("2" sells a long, "1" buys back a short), price (the last price
// when the row has one), open/close, volume (the available lots). A holding of today's
// lots only closes as "2" (平今): exchanges that close today's lots apart take nothing else
// for them, and the others take it too; one with earlier lots closes as "1" (平仓).
std::vector<std::string> CloseOrderItems(const Holding& holding);
// Items of "_ProfitAndLossOrder" "_ShowProfitLoss": exchange, contract, direction ("1"
// long, "2" short), available volume, average price.
std::vector<std::string> ProfitLossItems(const Holding& holding);

}  // namespace tabquery
