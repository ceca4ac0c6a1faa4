// Decoding one quote line beside one plain pass over the same bytes (goal: within 3x).
// The contract lookup for the price tick answers without a row here (tick 1.0), so the
// figure is the decoding itself; in BM_DecodeQuoteWithTickRow the lookup finds a row
// (tick 0.2, one decimal), which it allocates and frees as the global-data module does.
// Both keep the contract's decimals between quotes, as the client does until the contract
// table changes; BM_DecodeQuoteAfterTableChange changes the table before every quote, so
// that every quote looks its row up again.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "bus/contracts/global_data_commands.h"
#include "bus/global_memory.h"
#include "localdata/code_tables.h"
#include "localdata/quote_record.h"
#include "push/quote_push.h"
#include "requests/request_record.h"

namespace {

bool gWithRow = false;

int BUS_CALL BenchEntry(const char*, const char* command, ParamList*, void* out, int outLen, char*,
                        int) {
  if (std::strcmp(command, "_GetContractInfo") == 0) {
    void* head = nullptr;
    if (gWithRow) {
      auto* row = static_cast<requests::FieldRow*>(GlobalZeroAlloc(requests::FieldRowSize(13)));
      row->slotCount = row->filledCount = 13;
      std::strcpy(requests::SlotOf(row, 2), "a0901");
      std::strcpy(requests::SlotOf(row, 12), "0.2");
      head = row;
    }
    const auto bits = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(head));
    std::memcpy(out, &bits, sizeof bits);
    return 1;
  }
  if (std::strcmp(command, "_FreeGlobalMemory") == 0) {
    GlobalZeroFree(*static_cast<void**>(out));
    *static_cast<void**>(out) = nullptr;
    return 1;
  }
  (void)outLen;
  return 0;
}

std::string QuoteLine() {
  std::string line;
  for (int n = 1; n <= 56; ++n) {
    switch (n) {
      case 9: line += "A"; break;
      case 11: line += "a0901"; break;
      case 12: line += "contract a0901"; break;
      case 23: case 24: line += "120,15"; break;
      case 39: line += "3500"; break;
      case 40: line += "1"; break;
      default: line += std::to_string(n % 7) + "." + std::to_string(n % 10); break;
    }
    line += "|";
  }
  return line;
}

const std::string& line() {
  static const std::string l = QuoteLine();
  return l;
}

// Which answer the fake module gives from now on: a change of its contract table.
void answerWithRow(bool withRow) {
  gWithRow = withRow;
  gdata::TablesChanged();
}

void BM_DecodeQuote(benchmark::State& state) {
  answerWithRow(false);
  const char* text = line().c_str();
  localdata::Quote q;
  for (auto _ : state) {
    push::decodeQuote(&BenchEntry, text, &q);
    benchmark::DoNotOptimize(q);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * line().size());
}
BENCHMARK(BM_DecodeQuote);

void BM_DecodeQuoteWithTickRow(benchmark::State& state) {
  answerWithRow(true);
  const char* text = line().c_str();
  localdata::Quote q;
  for (auto _ : state) {
    push::decodeQuote(&BenchEntry, text, &q);
    benchmark::DoNotOptimize(q);
  }
  answerWithRow(false);
}
BENCHMARK(BM_DecodeQuoteWithTickRow);

void BM_DecodeQuoteAfterTableChange(benchmark::State& state) {
  answerWithRow(true);
  const char* text = line().c_str();
  localdata::Quote q;
  for (auto _ : state) {
    gdata::TablesChanged();
    push::decodeQuote(&BenchEntry, text, &q);
    benchmark::DoNotOptimize(q);
  }
  answerWithRow(false);
}
BENCHMARK(BM_DecodeQuoteAfterTableChange);

// The price-tick lookup alone (one bus call, no row).
void BM_PriceTickLookup(benchmark::State& state) {
  answerWithRow(false);
  for (auto _ : state) benchmark::DoNotOptimize(localdata::priceTick(&BenchEntry, "a0901"));
}
BENCHMARK(BM_PriceTickLookup);

// The floor: one pass over the bytes that splits the fields and sums their digits.
void BM_PlainPass(benchmark::State& state) {
  const std::string& l = line();
  for (auto _ : state) {
    const char* p = l.c_str();
    benchmark::DoNotOptimize(p);
    unsigned fields = 0;
    unsigned sum = 0;
    for (std::size_t i = 0; p[i] != '\0'; ++i) {
      if (p[i] == '|') ++fields;
      else sum += static_cast<unsigned char>(p[i]);
    }
    benchmark::DoNotOptimize(fields);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * l.size());
}
BENCHMARK(BM_PlainPass);

}  // namespace
