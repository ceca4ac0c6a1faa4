// The quote board of the main window, without any window: which groups the watch-list
// has, which quote records a group shows (and which records the board puts into the
// watch-list's quote table for it), the texts and colours of a row, which cells changed
// since the last look and how long a changed cell flashes, and what a click on a bid or
// ask price asks the order window for. Also the login form a relogin from the menu hands
// over, made from what the global-data module keeps of the session's login.
//
// A watch-list group item (32 bytes) is the exchange code (2 bytes) and the contract
// code (30 bytes), both terminated within their width: the first 32 bytes of the quote
// record that shows it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "localdata/global_table_set.h"
#include "localdata/quote_record.h"
#include "requests/login_info.h"

namespace frame_board {

struct WatchItem {
  char exchange[localdata::kQuoteExchangeSize];
  char code[localdata::kQuoteCodeSize];
};
static_assert(sizeof(WatchItem) == localdata::kWatchItemSize, "a group item is 32 bytes");

// Columns of the board, left to right.
enum Column {
  kCode,
  kName,
  kLast,
  kChange,
  kBid,
  kBidVolume,
  kAsk,
  kAskVolume,
  kVolume,
  kOpenInterest,
  kUpperLimit,
  kLowerLimit,
  kColumnCount
};

struct BoardColumn {
  const char* title;
  int width;  // pixels
  bool rightAligned;
};
extern const BoardColumn kColumns[kColumnCount];

// One tab of the board: a contract group or a combination group of the watch-list.
struct Group {
  std::string name;
  bool combination = false;
  // The exchange a group made for an exchange stands for (its name is the exchange's
  // name); empty for the user's own groups.
  std::string exchangeCode;
  std::vector<WatchItem> items;
  int tableIndex = -1;  // its place in the contract-group or combination-group table
};

// The contract groups, then the combination groups, in table order.
std::vector<Group> ReadGroups(const localdata::GlobalTableSet& set);

// What a tab and the menu show for a group: an exchange's combination group carries the
// exchange's name as its contract group does, so it is told apart ("上海期货交易所组合").
std::string GroupLabel(const Group& group);

// The (exchange, code) pairs a group shows: its items, or, for an exchange group without
// items, the contracts of that exchange the quote table already holds. At most 40.
std::vector<WatchItem> GroupContracts(const localdata::WatchList& list, const Group& group);

// The group as the board shows it: a contract group made for an exchange that has no
// items of its own shows that exchange's contracts (of all contracts, in their order; the
// first 40). Any other group as it is.
Group ShownGroup(const Group& group, const std::vector<WatchItem>& allContracts);

// Makes the quote table hold exactly the group's items (the first 40), in order, then the
// legs of its combinations that are not among them (as long as there is room: the host
// computes a combination only while every leg has a record); a record for a contract the
// table held already keeps its quote. True when the table's contracts changed (the quote
// subscription must then be renewed). A group without items leaves the table alone.
bool PlaceGroup(localdata::WatchList& list, const Group& group);

enum class Tone { kFlat, kUp, kDown };

struct Cell {
  std::string text;
  Tone tone = Tone::kFlat;
  bool operator==(const Cell& other) const { return text == other.text && tone == other.tone; }
  bool operator!=(const Cell& other) const { return !(*this == other); }
};

struct Row {
  WatchItem contract{};
  bool combination = false;
  bool quoted = false;  // a record of the table shows the contract
  Cell cells[kColumnCount];
};

// Decimals of a contract's prices (the price tick's), by contract code.
using DecimalsOf = std::function<int(const char* code)>;

// The price with the decimals; "" for no price (0, or the combination's "no price").
std::string PriceText(double price, int decimals);

// What a row's change and colours are measured against: the previous settlement price,
// or the previous close when the quote has no settlement price; 0 when neither.
double ReferencePrice(const localdata::Quote& quote);
Tone ToneOf(double price, double reference);

// A row for a contract from its quote record (null: not in the table, only the code).
// A combination's row shows the combination bid and ask (prices and volumes) and its
// prices with the decimals of its first leg.
Row BuildRow(const WatchItem& contract, const localdata::QuoteRecord* record, const DecimalsOf& decimals);

// The columns whose text or tone differ between two rows of the same contract.
std::vector<int> ChangedColumns(const Row& before, const Row& after);

// The board's rows and the cells that flash after a change.
class Board {
 public:
  static constexpr uint32_t kFlashMilliseconds = 600;
  explicit Board(uint32_t flashMilliseconds = kFlashMilliseconds) : flashMilliseconds_(flashMilliseconds) {}

  struct CellRef {
    int row;
    int column;
    bool operator==(const CellRef& other) const { return row == other.row && column == other.column; }
  };

  // Shows the group: rows built afresh, nothing flashes.
  void Show(const localdata::WatchList& list, const Group& group, const DecimalsOf& decimals);
  // Reads again the rows whose record has its bit in changedRecords (bit i = quote record
  // i; all rows when readAll) and the rows whose contract moved to another record; the
  // cells that changed start flashing at now. Returns the changed cells.
  std::vector<CellRef> Refresh(const localdata::WatchList& list, uint64_t changedRecords, bool readAll,
                               const DecimalsOf& decimals, uint32_t now);
  // Cells whose flash is over at now (forgotten from then on): flashMilliseconds after their change.
  std::vector<CellRef> EndedFlashes(uint32_t now);
  bool Flashing(int row, int column) const;

  const std::vector<Row>& Rows() const { return rows_; }
  // True when the rows show exactly these contracts, in this order.
  bool Shows(const std::vector<WatchItem>& contracts) const;

 private:
  struct Flash {
    CellRef cell;
    uint32_t since;
  };
  std::vector<Row> rows_;
  std::vector<int> records_;  // the quote record each row was read from, -1 for none
  std::vector<Flash> flashes_;
  uint32_t flashMilliseconds_;
};

// What a click on a price cell asks the order window for ("_PopupOrder" "_ShowOrder").
struct OrderAsk {
  std::string code;
  std::string direction;  // "1" buy (the ask was clicked), "2" sell (the bid was clicked)
  std::string price;
};
// False for a column that is no bid or ask price and for a row without a quote.
bool OrderFromClick(const Row& row, int column, OrderAsk* ask);

// The 2528-byte login form for a relogin: account, passwords, login-form code and
// certificate fields from the login information, the server group record (1252 bytes,
// may be null) at its place; the rest zero.
void MakeReloginForm(const requests::LoginInfo& info, const void* serverGroup, unsigned char* form);

}  // namespace frame_board
