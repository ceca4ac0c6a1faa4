/*
 * Checks the pixel routines on bitmaps whose rows end in guard pixels. It covers the colour and
 * pixel byte orders, blending toward a colour, a radial glow compared with a per-pixel reference,
 * fills, a raised 3D frame, cropping, negative-stride buffers and the AND/OR text masking. Each
 * test builds an Image and hands its CxPixelBuffer view to a routine. It then reads pixels back
 * through At or Color and checks PaddingIntact, so any write past a row's width fails.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "controls/cx_pixels.h"

namespace {

// Value of every guard pixel; a routine that writes past a row's width changes one of them.
constexpr std::uint32_t kPadding = 0xDEADBEEF;

// A bitmap with two pixels of padding after every row, so writes outside the picture
// show up in the padding.
struct Image {
  // Stride is width + 2 pixels, so store holds two guard pixels after each row. All pixels start
  // as kPadding, and then only the w × h picture is set to color.
  Image(int w, int h, CxColor color = 0) : width(w), height(h), stride(w + 2),
        store(static_cast<std::size_t>((w + 2) * h), kPadding) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) At(x, y) = CxPixelOf(color);
  }
  // Returns a reference, so tests can store raw 32-bit pixels, including a set top byte. The index
  // is y * stride + x, with stride counted in pixels.
  std::uint32_t& At(int x, int y) { return store[static_cast<std::size_t>(y * stride + x)]; }
  CxColor Color(int x, int y) { return CxColorOf(At(x, y)); }
  // A view over store, so the routines write straight into this Image.
  CxPixelBuffer Buffer() { return CxPixelBuffer{store.data(), width, height, stride}; }
  bool PaddingIntact() const {
    for (int y = 0; y < height; ++y)
      for (int x = width; x < stride; ++x)
        if (store[static_cast<std::size_t>(y * stride + x)] != kPadding) return false;
    return true;
  }
  int width, height, stride;
  std::vector<std::uint32_t> store;
};

std::string Rgb(CxColor c) {
  return "RGB(" + std::to_string(CxRed(c)) + "," + std::to_string(CxGreen(c)) + "," +
         std::to_string(CxBlue(c)) + ")";
}

// The two layouts differ: CxRgb puts red in the low byte (160,140,150 gives 0x968CA0), while a
// pixel keeps red in bits 16–23 and blue in the low byte. CxColorOf ignores the top byte.
TEST(PixelsTest, ColourAndPixelLayouts) {
  EXPECT_EQ(CxRgb(160, 140, 150), 0x968CA0u);
  EXPECT_EQ(CxPixelOf(CxRgb(0x11, 0x22, 0x33)), 0x112233u);
  EXPECT_EQ(CxColorOf(0xFF112233u), CxRgb(0x11, 0x22, 0x33));
}

TEST(PixelsTest, BlendTowardsAColour) {
  struct Case {
    CxColor pixel;
    CxColor color;
    int percent;
    CxColor expected;
  };
  const CxColor mauve = 0x968CA0;  // RGB(160,140,150)
  // Each channel becomes colour + (pixel − colour) × percent / 100, truncated toward zero: for
  // white at 50%, 160 + 95 × 50 / 100 = 160 + 47 = 207. Percent is the pixel's share, so 100 keeps
  // the pixel, 0 gives the colour and 250 acts as 100.
  const Case cases[] = {
      {CxRgb(255, 255, 255), mauve, 50, CxRgb(207, 197, 202)},
      {CxRgb(0, 0, 0), mauve, 50, CxRgb(80, 70, 75)},
      {CxRgb(12, 200, 99), mauve, 100, CxRgb(12, 200, 99)},
      {CxRgb(12, 200, 99), mauve, 0, mauve},
      {CxRgb(0, 255, 151), mauve, 33, CxRgb(108, 177, 150)},  // 160-52, 140+37, 150+0: truncated
      {CxRgb(255, 0, 0), mauve, 250, CxRgb(255, 0, 0)},        // out of range: clamped
  };
  for (const Case& c : cases) {
    Image image(3, 2, c.pixel);
    // One pixel starts with a set top byte, to check that blending writes the top byte as zero.
    image.At(0, 0) |= 0xFF000000u;
    CxBlendPixels(image.Buffer(), c.color, c.percent);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(Rgb(image.Color(x, y)), Rgb(c.expected)) << Rgb(c.pixel) << " " << c.percent << "%";
        EXPECT_EQ(image.At(x, y) >> 24, 0u);
      }
    EXPECT_TRUE(image.PaddingIntact());
  }
}

// Glow as GetPixel/SetPixel would do it: every pixel of the bitmap, one at a time.
void GlowPerPixel(Image& image, CxColor color, int cx, int cy, int radius) {
  for (int x = 0; x < image.width; ++x)
    for (int y = 0; y < image.height; ++y) {
      // A pixel within the radius gets colour × (1 − d / radius) added to each channel, floored
      // and capped at 255. When d ≥ radius the pixel is skipped, so a radius of 0 or below changes
      // nothing.
      const double d = std::sqrt(static_cast<double>((cx - x) * (cx - x) + (cy - y) * (cy - y)));
      if (d >= radius) continue;
      const double f = 1 - d / radius;
      const CxColor p = image.Color(x, y);
      auto channel = [&](unsigned c, unsigned v) {
        return static_cast<unsigned>(std::min(255.0, std::floor(c * f + v)));
      };
      image.At(x, y) = CxPixelOf(CxRgb(channel(CxRed(color), CxRed(p)), channel(CxGreen(color), CxGreen(p)),
                                       channel(CxBlue(color), CxBlue(p))));
    }
}

TEST(PixelsTest, GlowMatchesThePerPixelMethod) {
  struct Case {
    const char* what;
    int cx, cy, radius;
  };
  const Case cases[] = {{"centre inside", 30, 12, 25},   {"centre on a corner", 0, 0, 40},
                        {"far above", 50, -60, 75},       {"far right", 400, 10, 350},
                        {"radius 1", 7, 7, 1},            {"radius 0 does nothing", 5, 5, 0},
                        {"negative radius", 5, 5, -9},    {"covers everything", 50, 15, 5000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Image fast(100, 30), slow(100, 30);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 100; ++x)
        fast.At(x, y) = slow.At(x, y) = CxPixelOf(CxRgb(x * 2, y * 8, (x * y) % 256));
    CxGlowPixels(fast.Buffer(), CxRgb(90, 200, 255), c.cx, c.cy, c.radius);
    GlowPerPixel(slow, CxRgb(90, 200, 255), c.cx, c.cy, c.radius);
    // Compares whole stores, guard pixels included, so the fast routine must match pixel for pixel
    // and write nothing outside the picture.
    EXPECT_EQ(fast.store, slow.store);
  }
}

TEST(PixelsTest, GlowBrightensOnlyWithinTheRadius) {
  // Centre far below the bitmap: only the lower rows are reached.
  Image image(20, 10, CxRgb(10, 20, 255));
  // Every pixel of row 0 is at least 20 from the centre (10,20), beyond the radius of 14, so row 0
  // stays as it was.
  CxGlowPixels(image.Buffer(), CxRgb(100, 100, 100), 10, 20, 14);
  for (int x = 0; x < 20; ++x) EXPECT_EQ(image.Color(x, 0), CxRgb(10, 20, 255)) << x;
  // (10, 9) is 11 away: f = 3/14, 100 * f = 21.4.
  EXPECT_EQ(Rgb(image.Color(10, 9)), Rgb(CxRgb(31, 41, 255)));
  EXPECT_TRUE(image.PaddingIntact());

  // At the centre the whole colour is added and saturates at 255.
  Image centre(5, 5, CxRgb(200, 0, 255));
  // At the centre d = 0 and f = 1: 200 + 100 = 300 caps at 255, 0 + 40 = 40, and 255 + 1 caps at
  // 255.
  CxGlowPixels(centre.Buffer(), CxRgb(100, 40, 1), 2, 2, 4);
  EXPECT_EQ(Rgb(centre.Color(2, 2)), Rgb(CxRgb(255, 40, 255)));
  // Half the radius away the colour counts half: 2 of 4.
  EXPECT_EQ(Rgb(centre.Color(0, 2)), Rgb(CxRgb(250, 20, 255)));
}

TEST(PixelsTest, FillCoversThePictureOnly) {
  Image image(4, 3);
  image.At(1, 1) = 0xFF000000u;
  CxFillPixels(image.Buffer(), CxRgb(1, 2, 3));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(image.At(x, y), 0x010203u);
  EXPECT_TRUE(image.PaddingIntact());

  // The rectangle is left, top, right, bottom, with right and bottom exclusive, clipped to the
  // picture. Here only columns 0–1 of row 2 are filled.
  CxFillRectPixels(image.Buffer(), {-5, 2, 2, 99}, CxRgb(9, 9, 9));
  EXPECT_EQ(image.Color(0, 2), CxRgb(9, 9, 9));
  EXPECT_EQ(image.Color(1, 2), CxRgb(9, 9, 9));
  EXPECT_EQ(image.Color(2, 2), CxRgb(1, 2, 3));
  EXPECT_EQ(image.Color(0, 1), CxRgb(1, 2, 3));
  EXPECT_TRUE(image.PaddingIntact());
}

// The picture as letters: '.' untouched, 'L' top-left colour, 'D' bottom-right colour.
std::vector<std::string> Picture(Image& image, CxColor light, CxColor dark) {
  // Any colour other than the two edge colours, such as each test image's fill, reads as '.'.
  std::vector<std::string> rows;
  for (int y = 0; y < image.height; ++y) {
    std::string row;
    for (int x = 0; x < image.width; ++x) {
      const CxColor c = image.Color(x, y);
      row += c == light ? 'L' : c == dark ? 'D' : '.';
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(PixelsTest, Frame3dDrawsRaisedEdges) {
  const CxColor light = CxRgb(255, 255, 255), dark = CxRgb(64, 64, 64);
  struct Case {
    const char* what;
    CxPixelRect rect;
    std::vector<std::string> picture;
  };
  // The top and left edges are light and the bottom and right edges dark, and the dark edges take
  // the top-right and bottom-left corners: for {1,1,5,4}, row 1 reads LLLD. A one-pixel rectangle
  // is a single dark pixel, a zero-width one draws nothing, and edges outside the picture are
  // skipped.
  const Case cases[] = {
      {"inside", {1, 1, 5, 4}, {"......", ".LLLD.", ".L..D.", ".DDDD.", "......"}},
      {"one pixel", {2, 2, 3, 3}, {"......", "......", "..D...", "......", "......"}},
      {"empty", {3, 1, 3, 4}, {"......", "......", "......", "......", "......"}},
      {"reaches over the edges", {-1, 3, 8, 9}, {"......", "......", "......", "LLLLLL", "......"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Image image(6, 5, CxRgb(128, 0, 0));
    CxFrame3dPixels(image.Buffer(), c.rect, light, dark);
    EXPECT_EQ(Picture(image, light, dark), c.picture);
    EXPECT_TRUE(image.PaddingIntact());
  }
}

TEST(PixelsTest, CropCopiesFromTheRectanglesCorner) {
  Image source(8, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) source.At(x, y) = static_cast<std::uint32_t>(y * 16 + x);

  Image piece(3, 2);
  // The rectangle must be the destination's size; its top-left corner lands at (0,0).
  ASSERT_TRUE(CxCropPixels(source.Buffer(), {4, 0, 7, 2}, piece.Buffer()));
  EXPECT_EQ(piece.At(0, 0), source.At(4, 0));
  EXPECT_EQ(piece.At(2, 1), source.At(6, 1));
  EXPECT_TRUE(piece.PaddingIntact());

  // Partly outside: the outside part keeps what the new bitmap had.
  Image edge(4, 3, CxRgb(7, 7, 7));
  // {6,2,10,5} is 4 × 3 like edge, but only columns 6–7 and rows 2–3 exist in source.
  ASSERT_TRUE(CxCropPixels(source.Buffer(), {6, 2, 10, 5}, edge.Buffer()));
  EXPECT_EQ(edge.At(0, 0), source.At(6, 2));
  EXPECT_EQ(edge.At(1, 1), source.At(7, 3));
  EXPECT_EQ(edge.Color(2, 0), CxRgb(7, 7, 7));
  EXPECT_EQ(edge.Color(0, 2), CxRgb(7, 7, 7));
  EXPECT_TRUE(edge.PaddingIntact());

  // Both calls return false: one for a zero-width rectangle, the other for a 4 × 2 rectangle with
  // a 3 × 2 destination.
  EXPECT_FALSE(CxCropPixels(source.Buffer(), {4, 0, 4, 2}, piece.Buffer()));  // empty
  EXPECT_FALSE(CxCropPixels(source.Buffer(), {0, 0, 4, 2}, piece.Buffer()));  // size differs
}

TEST(PixelsTest, BottomUpBufferWithNegativeStride) {
  // Memory holds the bottom row first, as a bottom-up DIB does.
  std::vector<std::uint32_t> memory(6, 0);
  // With stride −3, row y starts at memory + 3 − 3y: row 0 is memory[3..5] and row 1 is
  // memory[0..2].
  CxPixelBuffer bitmap{memory.data() + 3, 3, 2, -3};  // row 0 is the second memory row
  CxFillRectPixels(bitmap, {0, 0, 3, 1}, CxRgb(0, 0, 9));
  EXPECT_EQ(memory, (std::vector<std::uint32_t>{0, 0, 0, 9, 9, 9}));
  Image copy(3, 2);
  ASSERT_TRUE(CxCropPixels(bitmap, {0, 0, 3, 2}, copy.Buffer()));
  EXPECT_EQ(copy.At(0, 0), 9u);
  EXPECT_EQ(copy.At(0, 1), 0u);
}

TEST(PixelsTest, TransparentTextCombination) {
  // The letters as the text pass leaves them: black on white, then the colour on black.
  const CxColor background = CxRgb(30, 60, 90), ink = CxRgb(200, 10, 10);
  Image target(4, 1, background), mask(4, 1, CxRgb(255, 255, 255)), paint(4, 1, 0);
  mask.At(1, 0) = mask.At(2, 0) = CxPixelOf(0);
  paint.At(1, 0) = paint.At(2, 0) = CxPixelOf(ink);
  // White in the mask keeps the target's pixel and black clears it. The OR then sets ink only
  // where the mask cleared, because paint is zero elsewhere.
  CxAndPixels(target.Buffer(), mask.Buffer());
  CxOrPixels(target.Buffer(), paint.Buffer());
  EXPECT_EQ(target.Color(0, 0), background);
  EXPECT_EQ(target.Color(1, 0), ink);
  EXPECT_EQ(target.Color(2, 0), ink);
  EXPECT_EQ(target.Color(3, 0), background);
}

}  // namespace
