// Grid sort against std::stable_sort of the same keys, and the buffer glow against a
// pixel-at-a-time glow through indirect calls (standing in for GetPixel/SetPixel).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "controls/cx_grid_sort.h"
#include "controls/cx_pixels.h"

namespace {

constexpr int kRows = 100000;
enum Order { kPresorted, kReversed, kRandom };

// Returns 0 to kRows - 1, reversed or shuffled with the fixed seed 1, so every run sorts the same
// order.
std::vector<int> Values(Order order) {
  std::vector<int> values(kRows);
  for (int i = 0; i < kRows; ++i) values[static_cast<std::size_t>(i)] = i;
  if (order == kReversed) std::reverse(values.begin(), values.end());
  if (order == kRandom) std::shuffle(values.begin(), values.end(), std::mt19937(1));
  return values;
}

void BM_GridSort(benchmark::State& state) {
  // range(0) picks the order and range(1) picks a numeric or a character key column.
  const bool numeric = state.range(1) != 0;
  CxFieldTable table;
  table.AddField("key", numeric ? kCxFieldNumeric : kCxFieldCharacter, 12, 2);
  char text[12];
  for (int v : Values(static_cast<Order>(state.range(0)))) {
    // Clearing first leaves every byte after the text zero.
    std::memset(text, 0, sizeof text);
    // Character keys are zero-padded to 8 digits so that text order equals numeric order (42
    // becomes "00000042"); numeric keys read like "42.5".
    std::snprintf(text, sizeof text, numeric ? "%d.5" : "%08d", v);
    table.SetData(table.AddRecord(), 0, text);
  }
  CxRecordIndex* index = table.GetRecordIndex();
  // The unsorted slot order is saved, and each iteration restores it so every run sorts the same
  // input rather than the previous result.
  const std::vector<CxRecord*> start(index->Slots(), index->Slots() + index->count);
  for (auto _ : state) {
    std::copy(start.begin(), start.end(), index->Slots());
    CxSortRecords(table, 0, numeric, 2, kCxSortAscending);
    benchmark::DoNotOptimize(index->Slots()[0]);
  }
}

struct Key {
  char text[12];
};

void BM_StableSortKeys(benchmark::State& state) {
  std::vector<Key> start;
  for (int v : Values(static_cast<Order>(state.range(0)))) {
    Key key{};
    // The same 8-digit texts as the character column, compared over all 12 bytes.
    std::snprintf(key.text, sizeof key.text, "%08d", v);
    start.push_back(key);
  }
  std::vector<Key> keys;
  for (auto _ : state) {
    // The copy sits inside the timed loop, so its cost is counted.
    keys = start;
    std::stable_sort(keys.begin(), keys.end(),
                     [](const Key& a, const Key& b) { return std::strncmp(a.text, b.text, 12) < 0; });
    benchmark::DoNotOptimize(keys.data());
  }
}

// The numeric column's work done by hand: parse every text, then sort the numbers.
void BM_StableSortParsedNumbers(benchmark::State& state) {
  std::vector<Key> texts;
  for (int v : Values(static_cast<Order>(state.range(0)))) {
    Key key{};
    std::snprintf(key.text, sizeof key.text, "%d.5", v);
    texts.push_back(key);
  }
  std::vector<double> numbers(texts.size());
  for (auto _ : state) {
    for (std::size_t i = 0; i < texts.size(); ++i)
      numbers[i] = std::floor(std::atof(texts[i].text) * 100.0 + 0.5);
    std::stable_sort(numbers.begin(), numbers.end());
    benchmark::DoNotOptimize(numbers.data());
  }
}

// 100 x 30 face with the gloss a button gets.
struct Face {
  // A 100 x 30 face filled with one colour, as rows of 100 pixels.
  std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(100 * 30, 0x00808080);
  CxPixelBuffer Buffer() { return CxPixelBuffer{pixels.data(), 100, 30, 100}; }
};

void BM_GlowBuffer(benchmark::State& state) {
  Face face;
  for (auto _ : state) {
    // The light's centre (50, 45) lies below the 30-row face, so only its upper part reaches the
    // pixels within radius 60.
    CxGlowPixels(face.Buffer(), CxRgb(60, 60, 60), 50, 45, 60);
    benchmark::DoNotOptimize(face.pixels.data());
  }
}

struct PixelAccess {
  CxColor (*get)(Face&, int, int);
  void (*set)(Face&, int, int, CxColor);
};
// Pixels are row-major: (x, y) is at y * 100 + x.
CxColor GetPixelOf(Face& f, int x, int y) { return CxColorOf(f.pixels[static_cast<std::size_t>(y * 100 + x)]); }
void SetPixelOf(Face& f, int x, int y, CxColor c) { f.pixels[static_cast<std::size_t>(y * 100 + x)] = CxPixelOf(c); }

void BM_GlowPerPixel(benchmark::State& state) {
  Face face;
  PixelAccess access{&GetPixelOf, &SetPixelOf};
  PixelAccess* volatile through = &access;  // keeps the calls indirect
  const CxColor color = CxRgb(60, 60, 60);
  const int cx = 50, cy = 45, r = 60;
  for (auto _ : state) {
    PixelAccess* a = through;
    // Walks column by column, x outer and y inner.
    for (int x = 0; x < 100; ++x)
      for (int y = 0; y < 30; ++y) {
        // Pixels at or beyond the radius are left alone, and f falls from 1 at the centre to 0 at
        // the edge: (50, 29) lies 16 away, so f = 1 - 16/60 ≈ 0.73.
        const double d = std::sqrt(static_cast<double>((cx - x) * (cx - x) + (cy - y) * (cy - y)));
        if (d >= r) continue;
        const double f = 1 - d / r;
        const CxColor p = a->get(face, x, y);
        a->set(face, x, y,
               CxRgb(CxGlowChannel(CxRed(color), CxRed(p), f), CxGlowChannel(CxGreen(color), CxGreen(p), f),
                     CxGlowChannel(CxBlue(color), CxBlue(p), f)));
      }
    benchmark::DoNotOptimize(face.pixels.data());
  }
}

}  // namespace

// The grid sort is measured for all three orders with character keys, plus random order with
// numeric keys.
BENCHMARK(BM_GridSort)->ArgsProduct({{kPresorted, kReversed, kRandom}, {0}})->Args({kRandom, 1})
    ->Unit(benchmark::kMillisecond);
// DenseRange runs the orders 0, 1 and 2: presorted, reversed and random.
BENCHMARK(BM_StableSortKeys)->DenseRange(kPresorted, kRandom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StableSortParsedNumbers)->Arg(kRandom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlowBuffer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GlowPerPixel)->Unit(benchmark::kMicrosecond);
