// The button face's gloss on a real GDI bitmap: CxBitmap::Glow (the bitmap's bits read,
// lit and written back in one piece) against CxBitmap::GlowPixelByPixel (GetPixel and
// SetPixel on a memory DC for every pixel), over a 100x30 face. Both must leave the
// same pixels; the bits method is to be at least 20 times faster.
//
// A plain timing program: Google Benchmark is not built for MinGW on this machine.
// Usage: controls_win32_bench [milliseconds per measurement, default 1000]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <vector>

#include "controls/cx_pixels.h"
#include "controls/win32/cx_bitmap.h"

namespace {

constexpr int kWidth = 100;
constexpr int kHeight = 30;
constexpr COLORREF kFace = RGB(212, 208, 200);
constexpr COLORREF kGloss = RGB(242, 238, 230);

struct Light {
  const char* name;
  int cy;  // centre height before subtracting the radius
};

std::vector<std::uint32_t> Pixels(const CxBitmap& bitmap) {
  std::vector<std::uint32_t> out(static_cast<size_t>(kWidth) * kHeight);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), kWidth, -kHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  HDC screen = ::GetDC(nullptr);
  ::GetDIBits(screen, bitmap.Get(), 0, kHeight, out.data(), &info, DIB_RGB_COLORS);
  ::ReleaseDC(nullptr, screen);
  for (auto& p : out) p &= 0x00FFFFFF;
  return out;
}

template <typename Glow>
double MicrosecondsPerCall(CxBitmap& bitmap, Glow glow, double budgetMs, int& calls) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> samples;
  const auto start = Clock::now();
  while (samples.size() < 5 ||
         std::chrono::duration<double, std::milli>(Clock::now() - start).count() < budgetMs) {
    bitmap.Fill(kFace);  // each call lights the plain face
    const auto t0 = Clock::now();
    glow();
    const auto t1 = Clock::now();
    samples.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
  }
  calls = static_cast<int>(samples.size());
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];  // the median
}

}  // namespace

int main(int argc, char** argv) {
  const double budgetMs = argc > 1 ? std::atof(argv[1]) : 1000.0;
  const int c = kWidth / 2;
  const int r = static_cast<int>(std::floor(std::sqrt(double(kHeight) * kHeight + double(c) * c) + 0.5));
  const int radius = 3 * r;
  const Light lights[] = {{"normal", kHeight}, {"hover", 3 * kHeight / 2}, {"pressed", 2 * kHeight}};

  std::printf("Glow over a %dx%d face, radius %d (median per call)\n", kWidth, kHeight, radius);
  std::printf("%-8s %14s %14s %9s %10s %16s\n", "face", "bits [us]", "per pixel [us]", "speed-up",
              "pixels", "arithmetic [us]");
  bool allGood = true;
  for (const Light& light : lights) {
    CxBitmap bits, slow;
    if (!bits.Create(kWidth, kHeight) || !slow.Create(kWidth, kHeight)) {
      std::printf("no bitmap\n");
      return 2;
    }
    const int cy = light.cy - radius;
    // Same pixels first.
    bits.Fill(kFace);
    slow.Fill(kFace);
    bits.Glow(kGloss, c, cy, radius);
    slow.GlowPixelByPixel(kGloss, c, cy, radius);
    const bool same = Pixels(bits) == Pixels(slow);

    int fastCalls = 0, slowCalls = 0;
    const double fast =
        MicrosecondsPerCall(bits, [&] { bits.Glow(kGloss, c, cy, radius); }, budgetMs, fastCalls);
    const double perPixel = MicrosecondsPerCall(
        slow, [&] { slow.GlowPixelByPixel(kGloss, c, cy, radius); }, budgetMs, slowCalls);
    // The channel arithmetic alone on a plain buffer: what the bits method spends
    // beyond it is GDI's share (GetObject, GdiFlush).
    std::vector<std::uint32_t> plain(static_cast<size_t>(kWidth) * kHeight);
    const CxPixelBuffer buffer{plain.data(), kWidth, kHeight, kWidth};
    int plainCalls = 0;
    const double arithmetic = MicrosecondsPerCall(
        bits, [&] { CxGlowPixels(buffer, kGloss, c, cy, radius); }, budgetMs / 4, plainCalls);
    const double ratio = perPixel / fast;
    std::printf("%-8s %14.1f %14.1f %8.1fx %10s %16.1f   (%d and %d calls)\n", light.name, fast,
                perPixel, ratio, same ? "identical" : "DIFFERENT", arithmetic, fastCalls, slowCalls);
    allGood = allGood && same && ratio >= 20.0;
  }
  std::printf("goal (identical pixels, at least 20x): %s\n", allGood ? "met" : "NOT met");
  return allGood ? 0 : 1;
}
