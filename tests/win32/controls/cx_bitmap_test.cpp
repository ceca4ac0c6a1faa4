// CxBitmap operations on real GDI bitmaps, read back pixel by pixel, and the bitmap
// window's ownership of its bitmap.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <vector>

#include "controls/win32/cx_bitmap.h"

namespace {

// Pixels of a bitmap, read through a memory DC (GetPixel), independent of the way the
// operations write them.
std::vector<COLORREF> ReadPixels(HBITMAP bitmap, int w, int h) {
  // Row-major, one COLORREF per pixel: pixel (x, y) lands at index y * w + x, the same indexing
  // every test uses to look up px.
  std::vector<COLORREF> out(static_cast<size_t>(w) * h);
  HDC dc = ::CreateCompatibleDC(nullptr);
  // The bitmap is selected into a fresh memory DC only for the read, and the old object goes back
  // in before DeleteDC. GDI lets a bitmap sit in only one DC at a time, so this frees it to be
  // selected again elsewhere.
  HGDIOBJ old = ::SelectObject(dc, bitmap);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out[static_cast<size_t>(y) * w + x] = ::GetPixel(dc, x, y);
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  return out;
}

// Writes one pixel through its own short-lived DC, so tests can set single pixels between CxBitmap
// operations without keeping a DC selected across them.
void WritePixel(HBITMAP bitmap, int x, int y, COLORREF color) {
  HDC dc = ::CreateCompatibleDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, bitmap);
  ::SetPixel(dc, x, y, color);
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
}

// A picture with every channel value somewhere: gradients and a few saturated pixels.
void PaintPattern(CxBitmap& bitmap) {
  const int w = bitmap.Width(), h = bitmap.Height();
  HDC dc = ::CreateCompatibleDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, bitmap.Get());
  // Red, green and blue follow different formulas of x and y, masked to 0..255, so neighbouring
  // pixels differ in every channel. The white and magenta pixels written last overwrite two
  // pattern pixels with saturated values.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      ::SetPixel(dc, x, y, RGB((x * 7 + y * 3) & 0xFF, (x * 13) & 0xFF, 255 - ((y * 11) & 0xFF)));
  ::SetPixel(dc, w / 2, 0, RGB(255, 255, 255));
  ::SetPixel(dc, 0, 0, RGB(255, 0, 255));
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
}

// One glow channel as the rule states it, computed here on its own.
unsigned GlowChannel(unsigned color, unsigned pixel, double d, double r) {
  // On or outside the circle (d >= r) the pixel is kept. Inside, the colour is added, scaled down
  // towards the edge, then floored and clamped to 255. Example: color 200, pixel 100, d 30, r 45
  // gives floor(200 * 1/3 + 100) = 166.
  if (d >= r) return pixel;
  double v = std::floor(color * (1.0 - d / r) + pixel);
  return v > 255.0 ? 255u : static_cast<unsigned>(v);
}

TEST(CxBitmapTest, BlendMovesEveryChannelTowardsTheColour) {
  const COLORREF towards = RGB(160, 140, 150);
  struct Case {
    COLORREF pixel;
    int percent;
    COLORREF expected;
  } cases[] = {
      {RGB(255, 255, 255), 50, RGB(207, 197, 202)},
      {RGB(0, 0, 0), 50, RGB(80, 70, 75)},
      {RGB(10, 200, 99), 100, RGB(10, 200, 99)},   // keeps the picture
      {RGB(10, 200, 99), 0, RGB(160, 140, 150)},   // paints the colour
      {RGB(0, 255, 151), 25, RGB(120, 168, 150)},  // 160-40, 140+28.75, 150+0.25
  };
  const int n = static_cast<int>(std::size(cases));
  CxBitmap bitmap;
  // One pixel per case along row 0; row 1 is blended too but never checked.
  ASSERT_TRUE(bitmap.Create(n, 2));
  // Each pass rewrites row 0 first, because the previous Blend changed it, then checks only the
  // cases with this percent. The expectations make percent the share of the original pixel, with
  // fractions dropped: white at 50 gives (255 + 160) / 2 = 207.5, read back as 207.
  for (int percent : {50, 100, 0, 25}) {
    for (int i = 0; i < n; ++i) WritePixel(bitmap, i, 0, cases[i].pixel);
    bitmap.Blend(towards, percent);
    auto px = ReadPixels(bitmap, n, 2);
    for (int i = 0; i < n; ++i)
      if (cases[i].percent == percent) {
        EXPECT_EQ(px[i], cases[i].expected) << "case " << i;
      }
  }
}

TEST(CxBitmapTest, GlowFromOutsideBrightensOnlyTheReachedPartAndSaturates) {
  const int w = 40, h = 20;
  CxBitmap bitmap;
  ASSERT_TRUE(bitmap.Create(w, h));
  bitmap.Fill(RGB(100, 100, 100));
  WritePixel(bitmap, 20, 2, RGB(255, 100, 255));  // reached: red and blue are full
  // With the centre 30 pixels above the top and r 45, the centre column is reached while 30 + y <
  // 45, that is rows 0 to 14, so row 19 lies beyond the light.
  const int cx = 20, cy = -30, r = 45;            // centre above the bitmap
  bitmap.Glow(RGB(200, 60, 30), cx, cy, r);
  auto px = ReadPixels(bitmap, w, h);
  int reached = 0, untouched = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Every pixel's expected value comes from GlowChannel, so this loop checks the whole bitmap,
      // not just the sampled pixels below.
      const double d = std::sqrt(double(cx - x) * (cx - x) + double(cy - y) * (cy - y));
      const COLORREF before = (x == 20 && y == 2) ? RGB(255, 100, 255) : RGB(100, 100, 100);
      const COLORREF expected = RGB(GlowChannel(200, GetRValue(before), d, r),
                                    GlowChannel(60, GetGValue(before), d, r),
                                    GlowChannel(30, GetBValue(before), d, r));
      ASSERT_EQ(px[static_cast<size_t>(y) * w + x], expected) << x << "," << y;
      (d < r ? reached : untouched) += 1;
    }
  }
  EXPECT_GT(reached, 50);
  EXPECT_GT(untouched, 50) << "the lower part stays as it was";
  EXPECT_EQ(px[0 * w + 20], RGB(166, 120, 110)) << "centre column, top row: a third added";
  // (20, 2) lies 32 from the centre, a factor of 13/45. Red gains about 57.8 and blue about 8.7,
  // both on top of 255, so both clamp; green goes from 100 to floor(117.3) = 117.
  const COLORREF full = px[2 * w + 20];
  EXPECT_EQ(GetRValue(full), 255u);
  EXPECT_EQ(GetBValue(full), 255u);
  EXPECT_GT(GetGValue(full), 100u);
  EXPECT_EQ(px[19 * w + 20], RGB(100, 100, 100));

  // A light that reaches no pixel changes nothing.
  auto before = ReadPixels(bitmap, w, h);
  // Centre 100 pixels left of column 0 with radius 60: even the nearest pixel is out of reach.
  bitmap.Glow(RGB(255, 255, 255), -100, 10, 60);
  // Radius zero: every distance is at least r, so no pixel is inside.
  bitmap.Glow(RGB(255, 255, 255), 10, 10, 0);
  EXPECT_EQ(ReadPixels(bitmap, w, h), before);
}

// Glow and GlowPixelByPixel must agree on every pixel. The cases put the light above the bitmap,
// inside it and beside it, and include radius one.
TEST(CxBitmapTest, GlowOnTheBitsEqualsGlowPixelByPixel) {
  struct Case {
    const char* name;
    int w, h, cx, cy, r;
    COLORREF color;
  } cases[] = {
      // The button face: c = 50, r = round(sqrt(30^2 + 50^2)) = 58, R = 174.
      {"face", 100, 30, 50, 30 - 174, 174, RGB(242, 238, 230)},
      {"face hovered", 100, 30, 50, 45 - 174, 174, RGB(242, 238, 230)},
      {"face pressed", 100, 30, 50, 60 - 174, 174, RGB(242, 238, 230)},
      {"centre inside", 37, 23, 11, 9, 15, RGB(90, 200, 17)},
      {"centre right below", 37, 23, 50, 30, 25, RGB(255, 255, 255)},
      {"radius one", 8, 8, 3, 3, 1, RGB(40, 40, 40)},
  };
  // Both ways to the pixels: a DIB section of Create worked on in place, and a
  // device-dependent bitmap of the screen read and written back.
  HDC screen = ::GetDC(nullptr);
  // Every case runs twice: once on DIB sections from Create and once on bitmaps compatible with
  // the screen DC. The outer loop has no braces, so the inner loop is its whole body.
  for (bool section : {true, false})
  for (const Case& c : cases) {
    SCOPED_TRACE(section ? "DIB section" : "compatible bitmap");
    CxBitmap bits, slow;
    if (section) {
      ASSERT_TRUE(bits.Create(c.w, c.h));
      ASSERT_TRUE(slow.Create(c.w, c.h));
    } else {
      ASSERT_TRUE(bits.CreateCompatible(screen, c.w, c.h));
      ASSERT_TRUE(slow.CreateCompatible(screen, c.w, c.h));
    }
    // Both bitmaps get the same pattern, and the next assertion confirms they start equal, so any
    // later difference comes from the two glow routines alone.
    PaintPattern(bits);
    PaintPattern(slow);
    ASSERT_EQ(ReadPixels(bits, c.w, c.h), ReadPixels(slow, c.w, c.h));
    bits.Glow(c.color, c.cx, c.cy, c.r);
    slow.GlowPixelByPixel(c.color, c.cx, c.cy, c.r);
    auto a = ReadPixels(bits, c.w, c.h), b = ReadPixels(slow, c.w, c.h);
    int differing = 0;
    // Counting instead of asserting per pixel keeps a failure to one message per case.
    for (size_t i = 0; i < a.size(); ++i) differing += a[i] != b[i];
    EXPECT_EQ(differing, 0) << c.name;
  }
  ::ReleaseDC(nullptr, screen);
}

TEST(CxBitmapTest, TransparentTextColoursOnlyTheLetters) {
  const int w = 90, h = 24;
  LOGFONTA font{};
  font.lfHeight = -16;
  font.lfWeight = FW_BOLD;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfQuality = NONANTIALIASED_QUALITY;  // every letter pixel fully set
  const RECT box{0, 0, w, h};
  const UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
  // A background of two colours, so that "unchanged" is told from any one fill.
  auto paint = [&](CxBitmap& bitmap) {
    bitmap.Fill(RGB(200, 220, 240));
    bitmap.Frame3d({0, 0, w, h}, RGB(30, 60, 90), RGB(90, 60, 30));
    // Yellow dots on every third column of every second row, laid over the fill and the frame.
    for (int y = 0; y < h; y += 2)
      for (int x = 0; x < w; x += 3) WritePixel(bitmap, x, y, RGB(240, 230, 10));
  };
  CxBitmap background;
  ASSERT_TRUE(background.Create(w, h));
  paint(background);
  // The reference with no text: after drawing, any pixel that differs from it counts as a letter
  // pixel.
  const auto original = ReadPixels(background, w, h);

  std::vector<bool> blackLetters;
  // Neither text colour occurs in the background, so every letter pixel differs from the original
  // and none is hidden by chance.
  for (COLORREF color : {RGB(0, 0, 0), RGB(220, 0, 40)}) {
    CxBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(w, h));
    paint(bitmap);
    bitmap.DrawTextTransparent("Wxy 88", box, font, color, format);
    auto px = ReadPixels(bitmap, w, h);
    std::vector<bool> letters(px.size());
    int count = 0;
    for (size_t i = 0; i < px.size(); ++i) {
      if (px[i] == original[i]) continue;
      letters[i] = true;
      ++count;
      // A changed pixel of any other colour would mean the text was blended or its box filled, not
      // drawn transparently.
      ASSERT_EQ(px[i], color) << "pixel " << i % w << "," << i / w << " colour " << color;
    }
    EXPECT_GT(count, 40) << "the letters are drawn, colour " << color;
    // The text is centred vertically in a 24-pixel box, so row 0 keeps the frame's top line.
    for (int x = 0; x < w; ++x) EXPECT_EQ(px[x], original[x]) << "top row untouched";
    if (blackLetters.empty()) {
      // The black pass sets the mask that the coloured pass must match.
      blackLetters = letters;
    } else {
      // The coloured pass paints exactly the pixels of the black letters.
      EXPECT_EQ(letters, blackLetters);
    }
  }
}

TEST(CxBitmapTest, CropCopiesTheRectangleIntoANewBitmap) {
  const int w = 10, h = 5;
  CxBitmap source;
  ASSERT_TRUE(source.Create(w, h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) WritePixel(source, x, y, RGB(x * 20, y * 40, 7));
  // Right and bottom are exclusive, so {4, 0, 9, 3} is 5 columns (4 to 8) by 3 rows (0 to 2).
  HBITMAP part = source.Crop({4, 0, 9, 3});
  ASSERT_NE(part, nullptr);
  BITMAP info{};
  // A full-size return from GetObjectA shows that the crop is a real bitmap and gives its
  // dimensions.
  ASSERT_EQ(::GetObjectA(part, sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_EQ(info.bmWidth, 5);
  EXPECT_EQ(info.bmHeight, 3);
  auto px = ReadPixels(part, 5, 3);
  EXPECT_EQ(px[0], RGB(80, 0, 7)) << "(0, 0) is the source's (4, 0)";
  EXPECT_EQ(px[2 * 5 + 4], RGB(160, 80, 7)) << "(4, 2) is the source's (8, 2)";
  ::DeleteObject(part);
  // Left equals right here, so the rectangle has zero width.
  EXPECT_EQ(source.Crop({3, 3, 3, 4}), nullptr) << "empty rectangle";
  EXPECT_EQ(CxBitmap().Crop({0, 0, 2, 2}), nullptr) << "no bitmap";
}

TEST(CxBitmapTest, FillAndFrame3dPaintTheirPixels) {
  CxBitmap bitmap;
  ASSERT_TRUE(bitmap.Create(6, 4));
  bitmap.Fill(RGB(1, 2, 3));
  // The frame covers x 1 to 5 and y 0 to 3. The top row and left column take the first colour, and
  // the right column and bottom row the second. The second colour also wins the shared corners (5,
  // 0) and (1, 3), and column 0 keeps the fill.
  bitmap.Frame3d({1, 0, 6, 4}, RGB(255, 0, 0), RGB(0, 0, 255));
  auto px = ReadPixels(bitmap, 6, 4);
  const COLORREF F = RGB(1, 2, 3), T = RGB(255, 0, 0), B = RGB(0, 0, 255);
  const COLORREF expected[4][6] = {
      {F, T, T, T, T, B},
      {F, T, F, F, F, B},
      {F, T, F, F, F, B},
      {F, B, B, B, B, B},
  };
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(px[y * 6 + x], expected[y][x]) << x << "," << y;
}

// ---------------------------------------------------------------------------
// Bitmap window

class ShownBitmapWnd : public CxBitmapWnd {
 public:
  using CxBitmapWnd::DrawBitmap;
};

// GetObjectA returns 0 for a handle that no longer names a GDI object, so this tells whether a
// bitmap has been deleted.
bool IsBitmapAlive(HBITMAP bitmap) {
  BITMAP info{};
  return ::GetObjectA(bitmap, sizeof info, &info) != 0;
}

TEST(CxBitmapWndTest, OwnsItsBitmapAndShowsItFromTheCorner) {
  ShownBitmapWnd window;
  WNDCLASSA wc{};
  // The class is looked up in the module that registers it, and its style and background brush are
  // checked before any window exists.
  HMODULE framework = ::GetModuleHandleA("Framework.dll");
  ASSERT_TRUE(::GetClassInfoA(framework, CxBitmapWnd::kClassName, &wc));
  EXPECT_EQ(wc.style, static_cast<UINT>(CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS));
  EXPECT_EQ(wc.hbrBackground, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));

  // A borderless popup, so the client area is the whole 30 by 10 rectangle that DrawBitmap is
  // later expected to fill.
  ASSERT_TRUE(window.Create({0, 0, 30, 10}, nullptr, 0, WS_POPUP));
  char name[32] = {};
  ::GetClassNameA(window, name, sizeof name);
  EXPECT_STREQ(name, "MFCxBitmapWnd");
  EXPECT_STREQ(window.GetRuntimeClass()->name, "CxBitmapWnd");

  CxBitmap first, second;
  ASSERT_TRUE(first.Create(30, 10));
  ASSERT_TRUE(second.Create(40, 20));
  first.Fill(RGB(9, 9, 9));
  second.Fill(RGB(10, 20, 30));
  WritePixel(second, 0, 0, RGB(200, 0, 0));
  // Release takes the handles out of the CxBitmap objects; from here the test expects the window
  // to decide their lifetime.
  HBITMAP a = first.Release(), b = second.Release();
  window.SetBitmap(a);
  EXPECT_TRUE(IsBitmapAlive(a));
  window.SetBitmap(b);
  EXPECT_FALSE(IsBitmapAlive(a)) << "the first bitmap is deleted";
  EXPECT_EQ(window.GetBitmap(), b);

  // Painting copies from the bitmap's (0, 0), client-sized; erasing does nothing.
  CxBitmap target;
  ASSERT_TRUE(target.Create(50, 30));
  target.Fill(RGB(1, 1, 1));
  HDC dc = ::CreateCompatibleDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, target.Get());
  EXPECT_EQ(window.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc)), TRUE);
  EXPECT_EQ(::GetPixel(dc, 5, 5), RGB(1, 1, 1));
  window.DrawBitmap(dc);
  // The 40 by 20 bitmap is cut to the 30 by 10 client. (0, 0) shows the red pixel and (29, 9) the
  // last copied one, while column 30 and row 10 keep the target's fill.
  EXPECT_EQ(::GetPixel(dc, 0, 0), RGB(200, 0, 0));
  EXPECT_EQ(::GetPixel(dc, 29, 9), RGB(10, 20, 30));
  EXPECT_EQ(::GetPixel(dc, 30, 9), RGB(1, 1, 1)) << "client-sized";
  EXPECT_EQ(::GetPixel(dc, 29, 10), RGB(1, 1, 1));
  ::SelectObject(dc, old);
  ::DeleteDC(dc);

  window.DestroyWindow();
  EXPECT_TRUE(IsBitmapAlive(b)) << "the bitmap belongs to the object";
}

// This window is never created, so deleting the bitmap is the work of the object's destruction
// alone.
TEST(CxBitmapWndTest, ObjectDeletesItsBitmap) {
  CxBitmap picture;
  ASSERT_TRUE(picture.Create(4, 4));
  HBITMAP kept = picture.Release();
  {
    CxBitmapWnd window;
    window.SetBitmap(kept);
  }
  EXPECT_FALSE(IsBitmapAlive(kept));
}

}  // namespace
