// A whole session bootstrap (after the login) against the test kit's fake modules, with
// 5,000 contracts: once with cold contract caches (the contract and combination queries
// run and the cache files are written) and once with warm ones (the files of the run
// before are current for the back-end date and server, so the rows come from them).
// Prints both and their ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "bench/kit/low_addresses.h"
#include "tests/session/session_fixture.h"

namespace {

using session_test::SessionWorld;

constexpr int kContracts = 5000;

// The contract reply: a status line and one row per contract, as the back end sends them.
kit::Reply ContractReply() {
  kit::Reply reply;
  reply.lines.push_back("A|B|C|Y|" + std::to_string(kContracts) + "|ok|");
  for (int k = 0; k < kContracts; ++k) {
    char code[16];
    std::snprintf(code, sizeof code, "c%04d", k);
    std::string row = std::string("r|r|r|Name") + code + "|" + code + "|EX";
    for (int f = 7; f <= 21; ++f) row += "|" + (f == 15 ? std::string("0.2") : "v" + std::to_string(f));
    reply.lines.push_back(row + "|");
  }
  return reply;
}

class BootstrapWorld : public SessionWorld {
 public:
  BootstrapWorld() : SessionWorld("bootstrap_bench") {
    ScriptBackEnd();
    comm.Script("查询合约", ContractReply());
    LoginWindowAnswers({true});
  }

  // Start-up and login again with a fresh global table set; the caches stay unless cold.
  bool Prepare(bool cold) {
    host.UnlinkHub();
    data.ResetSet();
    if (cold) ForgetWrittenFiles();
    comm.tradingLogins = {TradingReply({{8, "20261214"}, {9, "20261211"}, {14, "00"}})};
    return StartUp() && session.LoginLoop();
  }
};

void Bootstrap(benchmark::State& state, bool cold) {
  BootstrapWorld world;
  if (!world.Prepare(true) || !world.session.Bootstrap()) {  // writes the caches once
    state.SkipWithError("the first bootstrap failed");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    const bool ready = world.Prepare(cold);
    world.comm.sent.clear();
    state.ResumeTiming();
    if (!ready || !world.session.Bootstrap()) {
      state.SkipWithError("bootstrap failed");
      break;
    }
    state.PauseTiming();
    const auto names = world.comm.RequestNames();
    const bool queried = std::count(names.begin(), names.end(), "查询合约") > 0;
    state.ResumeTiming();
    if (queried != cold) {
      state.SkipWithError(cold ? "the contracts were not queried" : "the warm cache was not used");
      break;
    }
  }
  state.counters["contracts"] = kContracts;
}

void BM_BootstrapColdCaches(benchmark::State& state) { Bootstrap(state, true); }
void BM_BootstrapWarmCaches(benchmark::State& state) { Bootstrap(state, false); }
BENCHMARK(BM_BootstrapColdCaches)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BootstrapWarmCaches)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Keeps each run's real time per iteration, to print the ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const std::string name = run.benchmark_name();
      times[name.substr(0, name.find('/'))] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

int runBenchmarks(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto cold = reporter.times.find("BM_BootstrapColdCaches");
  const auto warm = reporter.times.find("BM_BootstrapWarmCaches");
  if (cold != reporter.times.end() && warm != reporter.times.end() && warm->second > 0) {
    std::printf("bootstrap with %d contracts: cold caches %.2f ms, warm caches %.2f ms, cold/warm %.2fx\n",
                kContracts, cold->second, warm->second, cold->second / warm->second);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return bench_kit::runLowAddresses(&runBenchmarks, argc, argv); }
