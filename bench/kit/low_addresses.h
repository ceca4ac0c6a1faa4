// Benchmarks of the portable core as native 64-bit programs. The bus carries addresses as
// 32-bit decimal texts, so whatever a benchmark hands over the bus (hub blocks, records
// on the heap, buffers on the stack) must lie below 4 GB, as it always does in the 32-bit
// build. The program is linked at a fixed low address (-no-pie) and runLowAddresses keeps
// the rest low: every heap block comes from the program's own heap beside the image
// (one arena, no blocks mapped apart) and the body runs on a thread whose stack was
// mapped below 2 GB. In a 32-bit build it only calls the body.
#pragma once

namespace bench_kit {

int runLowAddresses(int (*body)(int argc, char** argv), int argc, char** argv);

}  // namespace bench_kit
