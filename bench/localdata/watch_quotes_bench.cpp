// UpdateWatchQuote for a plain contract in a table of 40 records of which 10 are
// combinations containing it, beside copying the 344-byte quote record.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "bus/global_memory.h"
#include "localdata/global_table_set.h"
#include "localdata/watch_quotes.h"

namespace {

// Set by Table's constructor and handed out by BenchEntry, so UpdateWatchQuote and AddStrategy
// reach this benchmark's table set.
localdata::GlobalTableSet* gSet = nullptr;

// Answers only "_GetGlobalTableSet", writing the set's address as a 32-bit value into out; every
// other command gets 0.
int BUS_CALL BenchEntry(const char*, const char* command, ParamList*, void* out, int, char*, int) {
  if (std::strcmp(command, "_GetGlobalTableSet") == 0) {
    const auto bits = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(gSet));
    std::memcpy(out, &bits, sizeof bits);
    return 1;
  }
  return 0;
}

// Change callback; DoNotOptimize keeps the changed record observable so the update's work is not
// optimized away.
void BUS_CALL Changed(localdata::WatchList*, localdata::QuoteRecord* record) {
  benchmark::DoNotOptimize(record);
}

const localdata::WatchListOperations kOperations{&Changed};

struct Table {
  std::unique_ptr<localdata::GlobalTableSet> set{new localdata::GlobalTableSet()};
  Table() {
    gSet = set.get();
    set->watchList.operations = &kOperations;
    auto& list = set->watchList;
    // Records 0 to 29 are plain contracts "a0000" to "a0029"; records 30 to 39 are combinations,
    // e.g. i = 35 gives "SP5 a0000&a0006", so all ten combinations contain a0000.
    list.quoteCount = localdata::kMaxQuoteRecords;
    for (int i = 0; i < localdata::kMaxQuoteRecords; ++i) {
      auto& q = list.quotes[i].quote;
      std::strcpy(q.exchange, "A");
      std::strcpy(q.name, "n");
      if (i < 30) {
        std::snprintf(q.code, sizeof q.code, "a%04d", i);
      } else {
        std::snprintf(q.code, sizeof q.code, "SP%d a0000&a%04d", i - 30, i - 29);
      }
      q.lastPrice = 3000 + i;
      q.bidPrice = 2999 + i;
      q.askPrice = 3001 + i;
      q.bidVolume = q.askVolume = 10;
    }
    // Two strategy rows per combination SP0 to SP9, one per side; the two legs take opposite
    // directions, with multipliers 1 and -1.
    for (int s = 0; s < 10; ++s) {
      for (const char* side : {"0", "1"}) {
        localdata::StrategyRecord row{};
        std::strcpy(row.exchangeCode, "A");
        std::snprintf(row.code, sizeof row.code, "SP%d", s);
        std::strcpy(row.text12, "0");
        std::strcpy(row.text14, side);
        std::strcpy(row.text16, "0");
        std::strcpy(row.legs[0].direction, side);
        std::strcpy(row.legs[1].direction, side[0] == '0' ? "1" : "0");
        row.legs[0].multiplier = 1;
        row.legs[1].multiplier = -1;
        localdata::AddStrategy(&BenchEntry, row);
      }
    }
  }
  // Releases the strategies block through the global allocator before the unique_ptr deletes the
  // set.
  ~Table() { GlobalZeroFree(set->strategies); }
};

void BM_UpdateWatchQuoteWithTenCombinations(benchmark::State& state) {
  Table table;
  // Record 0 is a0000, the leg every combination shares, so each push touches all ten
  // combinations.
  localdata::Quote pushed = table.set->watchList.quotes[0].quote;
  for (auto _ : state) {
    // Shifting the last price keeps each pushed quote different from the stored one.
    pushed.lastPrice += 0.5;
    benchmark::DoNotOptimize(localdata::UpdateWatchQuote(&BenchEntry, pushed));
  }
}
BENCHMARK(BM_UpdateWatchQuoteWithTenCombinations);

void BM_CopyQuoteRecord(benchmark::State& state) {
  Table table;
  localdata::Quote pushed = table.set->watchList.quotes[0].quote;
  for (auto _ : state) {
    benchmark::DoNotOptimize(&pushed);
    std::memcpy(&table.set->watchList.quotes[0].quote, &pushed, sizeof pushed);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyQuoteRecord);

}  // namespace
