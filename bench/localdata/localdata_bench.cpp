// Loading a 5,000-line contract cache into a reply block beside the floor of one read of
// the same file plus one zeroed block of the same size; and writing it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bus/global_memory.h"
#include "localdata/contract_cache.h"
#include "requests/request_command.h"
#include "requests/request_record.h"

namespace {

using requests::LineBlock;

// Answers the hub's two memory commands. "_AllocGlobalMemory" writes a zeroed block of outLen
// bytes into out and returns 1 if it was allocated. "_FreeGlobalMemory" frees the block named in
// out and clears it. Every other command returns 0.
int BUS_CALL BenchEntry(const char*, const char* command, ParamList*, void* out, int outLen, char*,
                        int) {
  if (std::strcmp(command, "_AllocGlobalMemory") == 0) {
    *static_cast<void**>(out) = GlobalZeroAlloc(static_cast<std::size_t>(outLen));
    return *static_cast<void**>(out) != nullptr;
  }
  if (std::strcmp(command, "_FreeGlobalMemory") == 0) {
    GlobalZeroFree(*static_cast<void**>(out));
    *static_cast<void**>(out) = nullptr;
    return 1;
  }
  return 0;
}

constexpr int kLines = 5000;

struct CacheFile {
  std::string path = "/tmp/localdata_bench_ContractTable.dat";
  localdata::CacheKey key;
  LineBlock* block = nullptr;  // the reply lines as the query delivers them
  // Fills 5,000 lines of 21 fields, with row i named "Name<i>" and coded "C<i>", and writes them
  // as the cache file under the key. The reads below pass the same key.
  CacheFile() {
    std::strcpy(key.backEndDate, "20260105");
    std::strcpy(key.serverText, "srvA");
    key.serverNumber = 7;
    block = static_cast<LineBlock*>(GlobalZeroAlloc(requests::LineBlockSize(kLines)));
    block->lineCount = kLines;
    for (int i = 0; i < kLines; ++i) {
      std::snprintf(requests::LineOf(block, i), requests::kLineSize,
                    "r|r|r|Name%d|C%d|EX|v7|v8|v9|v10|v11|v12|v13|v14|0.2|v16|v17|v18|v19|v20|v21|", i, i);
    }
    localdata::writeCacheFile(path, key, block);
  }
};

// The file is built on the first call, before any timed loop starts, and shared by all three
// benchmarks.
const CacheFile& file() {
  static CacheFile f;
  return f;
}

void BM_ReadCacheFile(benchmark::State& state) {
  const CacheFile& f = file();
  for (auto _ : state) {
    LineBlock* block = nullptr;
    // Any result but Loaded stops the run with an error, so a key or file mismatch is never timed
    // as a quick failure.
    if (localdata::readCacheFile(&BenchEntry, f.path, f.key, &block) != localdata::CacheRead::Loaded) {
      state.SkipWithError("cache not loaded");
      break;
    }
    // Each loaded block is freed inside the loop, so memory does not grow from one iteration to
    // the next.
    requests::freeBlock(&BenchEntry, block);
  }
}
BENCHMARK(BM_ReadCacheFile);

// The floor reads the whole file into a string and allocates and frees one block of the reply's
// size, with no parsing or filling of lines.
void BM_ReadFloor(benchmark::State& state) {
  const CacheFile& f = file();
  std::string bytes;
  for (auto _ : state) {
    std::FILE* in = std::fopen(f.path.c_str(), "rb");
    std::fseek(in, 0, SEEK_END);
    bytes.resize(static_cast<std::size_t>(std::ftell(in)));
    std::fseek(in, 0, SEEK_SET);
    benchmark::DoNotOptimize(std::fread(bytes.data(), 1, bytes.size(), in));
    std::fclose(in);
    void* block = requests::allocBlock(&BenchEntry, requests::LineBlockSize(kLines));
    benchmark::DoNotOptimize(block);
    requests::freeBlock(&BenchEntry, block);
  }
}
BENCHMARK(BM_ReadFloor);

void BM_WriteCacheFile(benchmark::State& state) {
  const CacheFile& f = file();
  const std::string out = f.path + ".out";
  for (auto _ : state) {
    if (!localdata::writeCacheFile(out, f.key, f.block)) {
      state.SkipWithError("cache not written");
      break;
    }
  }
  // Each iteration rewrote the same ".out" file, and it is removed once after the loop.
  std::remove(out.c_str());
}
BENCHMARK(BM_WriteCacheFile);

}  // namespace
