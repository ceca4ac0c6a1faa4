// Channel arithmetic of the Cx bitmap operations over a 32-bit pixel buffer, so that
// the bitmap class can work on a DIB section's bits instead of one pixel at a time.
//
// Pixel format: one std::uint32_t per pixel holding 0x00RRGGBB, which is the memory
// order B, G, R, X of a 32-bit BI_RGB DIB section. Every pixel an operation writes gets
// 0 in its top byte, as GDI writes it. Colours are COLORREF values 0x00BBGGRR.
// Rows: row y starts at pixels + y * stride (stride in pixels, may be negative for a
// bottom-up DIB whose pixels pointer is the top row).
#pragma once

#include <cstddef>
#include <cstdint>

using CxColor = std::uint32_t;  // COLORREF, 0x00BBGGRR

constexpr CxColor CxRgb(unsigned r, unsigned g, unsigned b) {
  return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}
constexpr unsigned CxRed(CxColor c) { return c & 0xFF; }
constexpr unsigned CxGreen(CxColor c) { return (c >> 8) & 0xFF; }
constexpr unsigned CxBlue(CxColor c) { return (c >> 16) & 0xFF; }

// Pixel value (0x00RRGGBB) of a colour and back.
constexpr std::uint32_t CxPixelOf(CxColor c) { return (CxRed(c) << 16) | (CxGreen(c) << 8) | CxBlue(c); }
constexpr CxColor CxColorOf(std::uint32_t pixel) {
  return CxRgb((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

struct CxPixelBuffer {
  std::uint32_t* pixels;
  std::int32_t width;
  std::int32_t height;
  std::int32_t stride;  // pixels from one row to the next

  std::uint32_t* Row(std::int32_t y) const {
    return pixels + static_cast<std::ptrdiff_t>(y) * static_cast<std::ptrdiff_t>(stride);
  }
};

// Rectangle in pixels; right and bottom are exclusive.
struct CxPixelRect {
  std::int32_t left, top, right, bottom;
};

// The whole bitmap becomes the colour.
void CxFillPixels(const CxPixelBuffer& bitmap, CxColor color);
// The part of the rectangle inside the bitmap becomes the colour.
void CxFillRectPixels(const CxPixelBuffer& bitmap, const CxPixelRect& rect, CxColor color);

// Radial additive light around (cx, cy): a pixel at distance d < radius gets
// min(255, floor(colour channel * (1 - d / radius) + pixel channel)) per channel.
void CxGlowPixels(const CxPixelBuffer& bitmap, CxColor color, std::int32_t cx, std::int32_t cy,
                  std::int32_t radius);
// One channel of the glow, as the per-pixel method computes it.
unsigned CxGlowChannel(unsigned colorChannel, unsigned pixelChannel, double factor);

// Every channel becomes colour + (pixel - colour) * percent / 100 (integer, truncating
// toward zero): 100 keeps the picture, 0 paints the colour.
void CxBlendPixels(const CxPixelBuffer& bitmap, CxColor color, std::int32_t percent);
unsigned CxBlendChannel(unsigned colorChannel, unsigned pixelChannel, std::int32_t percent);

// One-pixel 3-D frame just inside the rectangle: the top edge (without its last pixel)
// and the left edge (without its last pixel) in topLeft, then the right and bottom edges
// in full in bottomRight. Nothing for an empty rectangle.
void CxFrame3dPixels(const CxPixelBuffer& bitmap, const CxPixelRect& rect, CxColor topLeft,
                     CxColor bottomRight);

// Copies the rectangle of source into target (whose size is the rectangle's), so that
// target (0, 0) is source (left, top). Target pixels whose source lies outside the
// bitmap are left as they are. False for an empty rectangle or a target of the wrong size.
bool CxCropPixels(const CxPixelBuffer& source, const CxPixelRect& rect, const CxPixelBuffer& target);

// Raster combinations of transparent text: target AND mask (SRCAND), target OR
// paint (SRCPAINT); buffers of equal size.
void CxAndPixels(const CxPixelBuffer& target, const CxPixelBuffer& mask);
void CxOrPixels(const CxPixelBuffer& target, const CxPixelBuffer& paint);
