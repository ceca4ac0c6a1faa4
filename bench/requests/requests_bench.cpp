// Unpacking a 5,000-row contract reply (18 fields a row) beside the floor that the fixed
// row layout imposes (allocating and zeroing the same rows through the hub), and
// building and sending one request.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "bus/global_memory.h"
#include "bus/param_list.h"
#include "requests/query_catalogue.h"
#include "requests/request_command.h"
#include "requests/request_record.h"

namespace {

using namespace requests;

// A minimal hub and communication module: global memory, request numbers, the MAC
// address, login info, and a "_DoFunction" that accepts every record.
int BUS_CALL BenchEntry(const char*, const char* command, ParamList*, void* out, int outLen,
                        char*, int) {
  if (std::strcmp(command, "_AllocGlobalMemory") == 0) {
    *static_cast<void**>(out) = GlobalZeroAlloc(static_cast<std::size_t>(outLen));
    return *static_cast<void**>(out) != nullptr;
  }
  if (std::strcmp(command, "_FreeGlobalMemory") == 0) {
    GlobalZeroFree(*static_cast<void**>(out));
    *static_cast<void**>(out) = nullptr;
    return 1;
  }
  if (std::strcmp(command, "_MakeRequestNo") == 0) {
    static int32_t number = 0;
    ++number;
    std::memcpy(out, &number, sizeof number);
    return 1;
  }
  if (std::strcmp(command, "_GetLocalMacAddress") == 0) {
    std::snprintf(static_cast<char*>(out), static_cast<std::size_t>(outLen), "00-1A-2B-3C-4D-5E");
    return 1;
  }
  return 1;  // "_GetLoginInfo" leaves the zeroed buffer, "_DoFunction" accepts
}

constexpr int kRows = 5000;
constexpr int kFirstField = 4;
constexpr int kFields = 18;

// A record whose reply block holds a status line and kRows contract lines.
struct ContractReply {
  RequestRecord record{};
  LineBlock* block = nullptr;

  ContractReply() {
    block = static_cast<LineBlock*>(GlobalZeroAlloc(LineBlockSize(kRows + 1)));
    block->kind = 2;
    block->lineCount = kRows + 1;
    block->multiRow = 1;
    std::strcpy(LineOf(block, 0), "A|00-1A|1|Y|5000|");
    for (int i = 0; i < kRows; ++i) {
      std::snprintf(LineOf(block, i + 1), kLineSize,
                    "A|00-1A|1|IF26%02d|沪深300指数%d|CFFEX|F|300|0.2|1|20261218|20261218|"
                    " 0.12 |0.12|1|100|3000.0|4500.5|%d|0|1|2|",
                    i % 100, i, i);
    }
    record.replyHead = block;
  }
  ~ContractReply() { GlobalZeroFree(block); }
};

void BM_UnpackContractReply(benchmark::State& state) {
  ContractReply reply;
  CReplyReader reader(&BenchEntry);
  for (auto _ : state) {
    reader.attach(&reply.record);
    FieldRow* rows = nullptr;
    if (!reader.unpack(kFirstField, kFields, &rows)) state.SkipWithError("unpack failed");
    benchmark::DoNotOptimize(rows);
    freeRows(&BenchEntry, rows);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_UnpackContractReply)->Unit(benchmark::kMillisecond);

// The floor: the same 5,000 rows of 18 slots allocated, zeroed, chained and freed.
void BM_AllocateAndZeroRows(benchmark::State& state) {
  for (auto _ : state) {
    FieldRow* head = nullptr;
    FieldRow* tail = nullptr;
    for (int i = 0; i < kRows; ++i) {
      auto* row = static_cast<FieldRow*>(allocBlock(&BenchEntry, FieldRowSize(kFields)));
      row->slotCount = kFields;
      if (tail) {
        tail->next = row;
        row->previous = tail;
      } else {
        head = row;
      }
      tail = row;
    }
    benchmark::DoNotOptimize(head);
    freeRows(&BenchEntry, head);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_AllocateAndZeroRows)->Unit(benchmark::kMillisecond);

// Building one request (record, request block, line from the login header and items)
// and sending it, then freeing the record.
void BM_BuildAndSendRequest(benchmark::State& state) {
  for (auto _ : state) {
    RequestRecord* record = nullptr;
    int32_t number = queryContracts(&BenchEntry, &record, nullptr, 0);
    benchmark::DoNotOptimize(number);
    freeRecord(&BenchEntry, record);
  }
}
BENCHMARK(BM_BuildAndSendRequest)->Unit(benchmark::kMicrosecond);

}  // namespace
