// The main of every Google Benchmark program of the portable core (instead of
// BENCHMARK_MAIN): the benchmarks run with their addresses below 4 GB.
#include <benchmark/benchmark.h>

#include "bench/kit/low_addresses.h"

namespace {

int runBenchmarks(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return bench_kit::runLowAddresses(&runBenchmarks, argc, argv); }
