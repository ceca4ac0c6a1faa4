// Pushes per second through pump steps for a realistic mix: 80% quotes on 40 watched
// contracts, 20% order, deal and cancellation reports, against fake communication and
// global-data modules that keep their tables by key. Goal: at least 100,000 a second.
// Baselines: copying the pushed bytes alone, and the record round trip (the fake
// communication module allocating the record that the dispatcher frees).
//
// The fake modules hand out every block from an arena below 4 GB (addresses travel as
// 32-bit values), so the same source also builds as a native 64-bit program by hand.
#include <benchmark/benchmark.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "bus/bus_value.h"
#include "bus/global_memory.h"
#include "bus/param_list.h"
#include "localdata/global_table_set.h"
#include "push/dispatcher.h"
#include "push/push_ui.h"
#include "requests/request_record.h"

namespace {

using requests::FieldRow;

// ---- memory: size-class free lists over an arena below 4 GB ----
class Arena {
 public:
  // Maps 512 MB without reserving swap, asking for addresses below 4 GB where MAP_32BIT exists; a
  // failed map leaves base_ null, so every later carve returns nullptr.
  Arena() {
    int flags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;
#ifdef MAP_32BIT
    flags |= MAP_32BIT;
#endif
    base_ = static_cast<unsigned char*>(mmap(nullptr, kSize, PROT_READ | PROT_WRITE, flags, -1, 0));
    if (base_ == MAP_FAILED) base_ = nullptr;
  }
  void* allocate(std::size_t bytes) {
    // Rounds up to a multiple of 16, e.g. 20 bytes become 32, so blocks of nearby sizes share one
    // free list.
    const std::size_t size = (bytes + 15) & ~std::size_t{15};
    auto& list = free_[size];
    void* block = nullptr;
    if (!list.empty()) {
      block = list.back();
      list.pop_back();
    } else {
      // A fresh block gets a 16-byte header holding its rounded size, which release reads back;
      // nullptr once the arena is spent.
      if (base_ == nullptr || used_ + size + 16 > kSize) return nullptr;
      unsigned char* at = base_ + used_;
      std::memcpy(at, &size, sizeof size);
      block = at + 16;
      used_ += size + 16;
    }
    // Reused blocks are zeroed too, matching the zeroed memory GlobalZeroAlloc callers expect.
    std::memset(block, 0, size);
    return block;
  }
  void release(void* block) {
    if (block == nullptr) return;
    std::size_t size;
    // The size sits in the header 16 bytes before the block, so only blocks from allocate may come
    // here.
    std::memcpy(&size, static_cast<unsigned char*>(block) - 16, sizeof size);
    free_[size].push_back(block);
  }

 private:
  static constexpr std::size_t kSize = std::size_t{512} << 20;
  unsigned char* base_ = nullptr;
  std::size_t used_ = 0;
  // Free lists keyed by rounded size; blocks are reused but never returned to the mapping.
  std::unordered_map<std::size_t, std::vector<void*>> free_;
};

// One arena for the process, made on first use.
Arena& arena() {
  static Arena a;
  return a;
}
// Plain functions so they fit the GlobalMemory pair installed in Setup.
void* ArenaAllocate(std::size_t bytes) { return arena().allocate(bytes); }
void ArenaRelease(void* block) { arena().release(block); }

// ---- fake global-data tables: rows by key ----
struct Table {
  std::vector<int> keyColumns;  // the columns of the first keyed write
  std::vector<std::vector<std::string>> rows;
  // Maps joined key values to positions in rows; kept only for writes under keyColumns.
  std::unordered_map<std::string, std::size_t> index;
};
std::unordered_map<std::string, Table> gTables;

// Each value ends with the 0x1f separator, so ("ab","c") and ("a","bc") give different keys.
std::string joinKey(const std::vector<std::string>& values) {
  std::string key;
  for (const auto& v : values) {
    key.append(v);
    key.push_back('\x1f');
  }
  return key;
}

// Copies a held row into a FieldRow from the global allocator, one slot per column, all slots
// counted as filled.
FieldRow* copyRow(const std::vector<std::string>& row) {
  const int width = static_cast<int>(row.size());
  auto* copy = static_cast<FieldRow*>(GlobalZeroAlloc(requests::FieldRowSize(width)));
  copy->slotCount = copy->filledCount = width;
  for (int k = 0; k < width; ++k) std::memcpy(requests::SlotOf(copy, k), row[k].c_str(), row[k].size() + 1);
  return copy;
}

// Item 0 names the table, then column/value pairs follow. A lookup on exactly the key columns uses
// the index and returns one row at most; any other lookup scans and chains every match. The head's
// address goes out as a 32-bit value, null when nothing matches.
int getTableRecord(ParamList* params, void* out) {
  const char* name = ParamList::ItemOf(params, 0);
  std::vector<int> columns;
  std::vector<std::string> values;
  for (int i = 1; i + 1 < ParamList::CountOf(params); i += 2) {
    columns.push_back(std::atoi(ParamList::ItemOf(params, i)));
    values.emplace_back(ParamList::ItemOf(params, i + 1));
  }
  FieldRow* head = nullptr;
  Table& table = gTables[name];
  // A table with no keyed write yet always takes the scan.
  if (!table.keyColumns.empty() && columns == table.keyColumns) {
    auto it = table.index.find(joinKey(values));
    if (it != table.index.end()) head = copyRow(table.rows[it->second]);
  } else {
    FieldRow* last = nullptr;
    for (const auto& row : table.rows) {
      bool match = true;
      for (std::size_t i = 0; i < columns.size() && match; ++i) {
        const std::size_t c = static_cast<std::size_t>(columns[i]);
        // A column past the row's end compares as the empty string.
        match = (c < row.size() ? row[c] : std::string()) == values[i];
      }
      if (!match) continue;
      FieldRow* copy = copyRow(row);
      copy->previous = last;
      (last ? last->next : head) = copy;
      last = copy;
    }
  }
  const auto bits = static_cast<uint32_t>(AddressToBus(head));
  std::memcpy(out, &bits, 4);
  return 1;
}

// Item 0 names the table, item 1 carries the row's address as bus text, and the remaining items
// list the columns that identify it.
int modifyTableRecord(ParamList* params) {
  Table& table = gTables[ParamList::ItemOf(params, 0)];
  const auto* row = BusToPointer<const FieldRow*>(ParamList::ItemOf(params, 1));
  std::vector<std::string> slots;
  for (int k = 0; k < row->slotCount; ++k) slots.emplace_back(requests::SlotOf(row, k));
  std::vector<int> columns;
  for (int i = 2; i < ParamList::CountOf(params); ++i) columns.push_back(std::atoi(ParamList::ItemOf(params, i)));
  // The first write to a table fixes its key columns for good.
  if (table.keyColumns.empty()) table.keyColumns = columns;
  auto keyOf = [&](const std::vector<std::string>& r) {
    std::vector<std::string> values;
    for (int c : table.keyColumns) values.push_back(static_cast<std::size_t>(c) < r.size() ? r[c] : "");
    return joinKey(values);
  };
  // A write under the key columns replaces the row with the same key or appends it and records its
  // position.
  if (columns == table.keyColumns) {
    const std::string key = keyOf(slots);
    auto it = table.index.find(key);
    if (it != table.index.end()) {
      table.rows[it->second] = std::move(slots);
    } else {
      table.index.emplace(key, table.rows.size());
      table.rows.push_back(std::move(slots));
    }
    return 1;
  }
  // Any other write replaces the first held row that agrees on the given columns; with no such row
  // nothing is stored, though 1 is still returned.
  for (auto& held : table.rows) {
    bool same = true;
    for (int c : columns) {
      const std::size_t k = static_cast<std::size_t>(c);
      same = same && (k < held.size() ? held[k] : "") == (k < slots.size() ? slots[k] : "");
    }
    if (same) {
      held = std::move(slots);
      return 1;
    }
  }
  return 1;
}

// ---- the mix ----
localdata::GlobalTableSet* gSet = nullptr;
// The pushed lines, replayed in a ring by nextRecord through gNext.
std::vector<std::string> gLines;
std::size_t gNext = 0;

// Fields are numbered from 1 and each ends with '|', unset ones empty: {{2,"x"}} with count 3
// gives "|x||".
std::string Line(const std::vector<std::pair<int, std::string>>& fields, int count) {
  std::vector<std::string> f(static_cast<std::size_t>(count) + 1);
  for (const auto& [n, v] : fields) f[static_cast<std::size_t>(n)] = v;
  std::string line;
  for (int n = 1; n <= count; ++n) line += f[static_cast<std::size_t>(n)] + "|";
  return line;
}

// Formats into 16 bytes, so longer results are cut by snprintf.
std::string numbered(const char* prefix, int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%s%d", prefix, n);
  return text;
}

// Two-digit contract codes, e.g. 7 gives "c07", as Setup stores in the watch list.
std::string contractCode(int i) {
  char code[8];
  std::snprintf(code, sizeof code, "c%02d", i);
  return code;
}

// Fields 13 to 56, except 39 and 40, get prices varying with the tick, e.g. n = 13, tick 0 gives
// "4.6".
std::string QuoteLine(int contract, int tick) {
  std::vector<std::pair<int, std::string>> f{{4, "15001"}, {9, "A"}, {11, contractCode(contract)},
                                              {12, "name"}, {39, "3500"}, {40, "1"}};
  for (int n = 13; n <= 56; ++n) {
    if (n == 39 || n == 40) continue;
    char price[16];
    std::snprintf(price, sizeof price, "%d.%d", (n + tick) % 9, n % 5 * 2);
    f.emplace_back(n, price);
  }
  // Added after the price loop, so Line's later assignment leaves fields 23 and 24 as these comma
  // pairs.
  f.emplace_back(23, "120,15");
  f.emplace_back(24, "80,5");
  return Line(f, 56);
}

std::string OrderReport(int function, const std::string& number, int contract, int sequence,
                        const char* state) {
  return Line({{4, std::to_string(function)}, {9, number}, {10, "A"}, {11, "交易所A"},
               {12, contractCode(contract)}, {14, state}, {15, "已经报入"}, {16, "0"}, {17, "买入"},
               {18, "0"}, {19, "开仓"}, {20, "0"}, {21, "投机"}, {22, "4"}, {23, "3500.2"},
               {26, "4"}, {39, std::to_string(sequence)}, {40, "ok"}, {42, "TK"}},
              47);
}

std::string DealReport(const std::string& number, const std::string& dealNumber, int contract,
                       int sequence, bool close, int remaining) {
  return Line({{4, "15005"}, {9, "A"}, {10, "交易所A"}, {11, number}, {12, "p"}, {13, "部分成交"},
               {14, contractCode(contract)}, {16, close ? "1" : "0"}, {17, "买入"},
               {18, close ? "1" : "0"}, {19, "开仓"}, {20, "0"}, {21, "投机"}, {22, "2"},
               {23, std::to_string(remaining)}, {24, "3500.2"}, {25, "3500.2"}, {27, "K"},
               {29, dealNumber}, {32, "S"}, {35, std::to_string(sequence)}, {36, "成交"},
               {37, "TK"}, {39, "0"}, {53, "3500"}, {54, "3500"}},
              54);
}

// 100 pushes: 80 quotes (each of 40 contracts twice), 20 reports (five order
// lifecycles: order report, two deals, cancellation), the reports spread evenly.
void BuildMix(int quotesPer100) {
  gLines.clear();
  int quote = 0;
  int order = 0;
  for (int round = 0; round < 40; ++round) {
    for (int i = 0; i < 100; ++i) {
      // The report interval is 100 / (100 - quotesPer100): 80 gives every 5th push, 20 in 100; 0
      // gives every push; 100 gives none, and the first test stops the division by zero.
      const bool report = quotesPer100 < 100 && (i % (100 / (100 - quotesPer100))) == 0;
      if (!report) {
        gLines.push_back(QuoteLine(quote % 40, quote / 40));
        ++quote;
        continue;
      }
      // Each lifecycle runs four steps: order report, a deal leaving 2, a deal leaving 0, then the
      // cancellation.
      const int step = order % 4;
      const int lifecycle = order / 4;
      // With the 80 mix, 40 rounds make 800 reports, i.e. 200 lifecycles, so numbers O0 to O199
      // are each used once; the reports-only mix reuses them.
      const std::string number = numbered("O", lifecycle % 200);
      const int contract = lifecycle % 40;
      // Alternate lifecycles send their deals as closing ones.
      const bool close = lifecycle % 2 == 1;
      switch (step) {
        case 0: gLines.push_back(OrderReport(15002, number, contract, 1, "a")); break;
        case 1: gLines.push_back(DealReport(number, numbered("D", order % 1000), contract, 2, close, 2)); break;
        case 2: gLines.push_back(DealReport(number, numbered("D", order % 1000), contract, 3, close, 0)); break;
        default: gLines.push_back(OrderReport(15004, number, contract, 4, "d")); break;
      }
      ++order;
    }
  }
  // Replay restarts from the first line after each rebuild.
  gNext = 0;
}

// Wraps the next line in a request record with a one-line reply block, both from the global
// allocator; BM_RecordRoundTrip frees both.
void* nextRecord() {
  const std::string& line = gLines[gNext];
  gNext = (gNext + 1) % gLines.size();
  auto* record = static_cast<requests::RequestRecord*>(GlobalZeroAlloc(sizeof(requests::RequestRecord)));
  auto* block = static_cast<requests::LineBlock*>(GlobalZeroAlloc(requests::LineBlockSize(1)));
  block->lineCount = 1;
  std::memcpy(requests::LineOf(block, 0), line.c_str(), line.size() + 1);
  record->replyHead = block;
  std::memcpy(record->replyCommand, push::kPushReplyCommand, sizeof push::kPushReplyCommand);
  return record;
}

int BUS_CALL Bus(const char* target, const char* command, ParamList* params, void* out, int outLen,
                 char*, int) {
  (void)target;
  // outLen is the requested size; the block comes from the global allocator installed by Setup.
  if (std::strcmp(command, "_AllocGlobalMemory") == 0) {
    *static_cast<void**>(out) = GlobalZeroAlloc(static_cast<std::size_t>(outLen));
    return 1;
  }
  if (std::strcmp(command, "_FreeGlobalMemory") == 0) {
    GlobalZeroFree(*static_cast<void**>(out));
    *static_cast<void**>(out) = nullptr;
    return 1;
  }
  // Each receive hands out the next pushed line as a fresh record, as a 32-bit address.
  if (std::strcmp(command, "_ReceiveComData") == 0) {
    const auto bits = static_cast<uint32_t>(AddressToBus(nextRecord()));
    std::memcpy(out, &bits, 4);
    return 1;
  }
  if (std::strcmp(command, "_GetTableRecord") == 0) return getTableRecord(params, out);
  if (std::strcmp(command, "_ModifyTableRecord") == 0) return modifyTableRecord(params);
  if (std::strcmp(command, "_GetGlobalTableSet") == 0) {
    const auto bits = static_cast<uint32_t>(AddressToBus(gSet));
    std::memcpy(out, &bits, 4);
    return 1;
  }
  // Answers every contract with a 13-slot row: slot 2 takes the code from item 1, slot 12 a tick
  // of "0.2".
  if (std::strcmp(command, "_GetContractInfo") == 0) {
    auto* row = static_cast<FieldRow*>(GlobalZeroAlloc(requests::FieldRowSize(13)));
    row->slotCount = row->filledCount = 13;
    std::strcpy(requests::SlotOf(row, 2), ParamList::ItemOf(params, 1));
    std::strcpy(requests::SlotOf(row, 12), "0.2");
    const auto bits = static_cast<uint32_t>(AddressToBus(row));
    std::memcpy(out, &bits, 4);
    return 1;
  }
  return 1;  // frame window, query tabs: notifications
}

// Drops every window and message; message boxes answer Cancel.
class NoUi : public push::PushUi {
 public:
  void hostMessageBox(const char*, const char*) override {}
  int standardMessageBox(const char*, unsigned) override { return push::button::kCancel; }
  void showDangerWindow(const char*) override {}
  void showAnnouncement(void*, const push::Announcement&) override {}
  void postThreadMessage(unsigned) override {}
};

void Setup(int quotesPer100) {
  // Installed once for the process, so every block, the table set included, comes from the low
  // arena.
  static ScopedGlobalMemory memory(GlobalMemory{&ArenaAllocate, &ArenaRelease});
  // The table set is built once and kept across benchmarks; only the fake tables and the mix are
  // rebuilt on each call.
  if (gSet == nullptr) {
    gSet = static_cast<localdata::GlobalTableSet*>(GlobalZeroAlloc(sizeof(localdata::GlobalTableSet)));
    static const localdata::WatchListOperations operations{[](localdata::WatchList*, localdata::QuoteRecord*) {}};
    gSet->watchList.operations = &operations;
    // Forty watched contracts c00 to c39, the codes the quote lines use.
    gSet->watchList.quoteCount = 40;
    for (int i = 0; i < 40; ++i) {
      std::strcpy(gSet->watchList.quotes[i].quote.exchange, "A");
      std::strcpy(gSet->watchList.quotes[i].quote.code, contractCode(i).c_str());
      std::strcpy(gSet->watchList.quotes[i].quote.name, "name");
    }
  }
  gTables.clear();
  // The two subtotal rows, kept under the position key columns.
  for (const char* side : {"0", "1"}) {
    // 39 columns, labelled in column 1 by side and with column 21 holding the side.
    std::vector<std::string> row(39);
    row[1] = side[0] == '0' ? "买小计" : "卖小计";
    row[21] = side;
    for (int column : {4, 6, 17, 18}) row[static_cast<std::size_t>(column)].assign(1, '0');
    Table& positions = gTables["_TableQueryPosition"];
    // Fixing the key columns here lets later writes under them update these rows in place.
    positions.keyColumns = {2, 13, 21, 3};
    // The key joins columns 2, 13, 21 and 3; only column 21 is set, so the two rows differ by side
    // alone.
    positions.index.emplace(joinKey({"", "", side, ""}), positions.rows.size());
    positions.rows.push_back(row);
  }
  BuildMix(quotesPer100);
}

void RunPump(benchmark::State& state, int quotesPer100) {
  Setup(quotesPer100);
  NoUi ui;
  push::PushFlags flags;
  // Every handler reaches the fake modules through Bus and shows nothing through NoUi.
  const push::PushContext context{&Bus, ui, flags};
  for (auto _ : state) {
    benchmark::DoNotOptimize(push::pumpStep(context));
  }
  // One item per pumpStep call, so the reported rate is steps per second.
  state.SetItemsProcessed(state.iterations());
}

void BM_PumpMix(benchmark::State& state) { RunPump(state, 80); }
BENCHMARK(BM_PumpMix);

void BM_PumpQuotesOnly(benchmark::State& state) { RunPump(state, 100); }
BENCHMARK(BM_PumpQuotesOnly);

void BM_PumpReportsOnly(benchmark::State& state) { RunPump(state, 0); }
BENCHMARK(BM_PumpReportsOnly);

// Baseline: copying each pushed line of the mix into a line slot.
void BM_CopyPushedBytes(benchmark::State& state) {
  Setup(80);
  // A line slot of the record layout's size.
  char slot[requests::kLineSize];
  std::size_t next = 0;
  for (auto _ : state) {
    const std::string& line = gLines[next];
    next = (next + 1) % gLines.size();
    std::memcpy(slot, line.c_str(), line.size() + 1);
    benchmark::DoNotOptimize(slot);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CopyPushedBytes);

// Baseline: the record round trip alone (made by the fake module, freed as the
// dispatcher frees it), without any handler.
void BM_RecordRoundTrip(benchmark::State& state) {
  Setup(80);
  for (auto _ : state) {
    auto* record = static_cast<requests::RequestRecord*>(nextRecord());
    // Frees the reply block before its record, whose replyHead still points to it.
    GlobalZeroFree(record->replyHead);
    GlobalZeroFree(record);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecordRoundTrip);

}  // namespace
