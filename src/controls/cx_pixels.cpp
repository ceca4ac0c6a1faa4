/*
 * Implements the operations declared in cx_pixels.h on 32-bit 0x00RRGGBB rows reached through
 * CxPixelBuffer::Row, so a negative stride needs no special case. Rectangle operations clip
 * through Clip and then fill or copy whole row spans; the 3-D frame is four clipped fills. Glow
 * and blend compute each channel through CxGlowChannel and CxBlendChannel, which GlowPixelByPixel
 * also calls, so both paths share one arithmetic. The AND and OR combinations work over the
 * overlap of the two buffers.
 */
#include "controls/cx_pixels.h"

#include <algorithm>
#include <cmath>

namespace {

// The rectangle clipped to the bitmap; false when nothing is left.
bool Clip(const CxPixelBuffer& bitmap, const CxPixelRect& rect, CxPixelRect& clipped) {
  // Each side is clamped on its own, so a rectangle off the bitmap comes out inverted; e.g. left
  // -5, right 3 on width 10 gives columns 0 to 2.
  clipped.left = std::max(rect.left, 0);
  clipped.top = std::max(rect.top, 0);
  clipped.right = std::min(rect.right, bitmap.width);
  clipped.bottom = std::min(rect.bottom, bitmap.height);
  // A null pixel pointer also counts as nothing left, so callers using Clip need no separate
  // check.
  return bitmap.pixels && clipped.left < clipped.right && clipped.top < clipped.bottom;
}

}  // namespace

void CxFillRectPixels(const CxPixelBuffer& bitmap, const CxPixelRect& rect, CxColor color) {
  CxPixelRect area;
  if (!Clip(bitmap, rect, area)) return;
  // The colour is converted once from COLORREF order to pixel order, so each row is a plain fill.
  const std::uint32_t pixel = CxPixelOf(color);
  for (std::int32_t y = area.top; y < area.bottom; ++y)
    std::fill(bitmap.Row(y) + area.left, bitmap.Row(y) + area.right, pixel);
}

void CxFillPixels(const CxPixelBuffer& bitmap, CxColor color) {
  // Clip also rejects a null buffer or zero size here.
  CxFillRectPixels(bitmap, CxPixelRect{0, 0, bitmap.width, bitmap.height}, color);
}

unsigned CxGlowChannel(unsigned colorChannel, unsigned pixelChannel, double factor) {
  // Truncation is the floor here: the value is never negative where the glow reaches.
  const double value = colorChannel * factor + pixelChannel;
  // Sums saturate: colour 200, factor 0.5 and pixel 180 give 280, returned as 255.
  if (value >= 255.0) return 255u;
  return value > 0.0 ? static_cast<unsigned>(value) : 0u;
}

void CxGlowPixels(const CxPixelBuffer& bitmap, CxColor color, std::int32_t cx, std::int32_t cy,
                  std::int32_t radius) {
  if (radius <= 0 || !bitmap.pixels) return;
  // Only pixels closer than the radius in both directions can change.
  const std::int64_t r = radius;
  // 64-bit bounds keep cx ± radius from overflowing; the span is half-open, e.g. cx 10, radius 3
  // covers columns 8 to 12.
  const std::int32_t x0 = static_cast<std::int32_t>(std::max<std::int64_t>(0, cx - r + 1));
  const std::int32_t x1 = static_cast<std::int32_t>(std::min<std::int64_t>(bitmap.width, cx + r));
  const std::int32_t y0 = static_cast<std::int32_t>(std::max<std::int64_t>(0, cy - r + 1));
  const std::int32_t y1 = static_cast<std::int32_t>(std::min<std::int64_t>(bitmap.height, cy + r));
  // A centre at least radius outside the bitmap in either direction leaves no pixel to change.
  if (x0 >= x1 || y0 >= y1) return;
  const unsigned red = CxRed(color), green = CxGreen(color), blue = CxBlue(color);
  // Pixels mirrored about the centre column lie at the same distance: one square root
  // and one factor serve both. k is the horizontal distance; the columns of the row
  // between x0 and x1 have k from kFirst to kLast, and the light fades with k.
  const std::int64_t left = x0, right = static_cast<std::int64_t>(x1) - 1, centre = cx;
  // kFirst is 0 when the centre column lies in the span, otherwise the gap to the nearer edge;
  // e.g. centre 15, span 8 to 12 gives kFirst 3 and kLast 7.
  const std::int64_t kFirst = centre < left ? left - centre : (centre > right ? centre - right : 0);
  const std::int64_t kLast = std::max(centre - left, right - centre);
  for (std::int32_t y = y0; y < y1; ++y) {
    std::uint32_t* row = bitmap.Row(y);
    const std::int64_t dy = static_cast<std::int64_t>(cy) - y;
    auto light = [&](std::int64_t x, double f) {
      const std::uint32_t p = row[x];
      // The top byte of the result is always 0.
      row[x] = (CxGlowChannel(red, (p >> 16) & 0xFF, f) << 16) |
               (CxGlowChannel(green, (p >> 8) & 0xFF, f) << 8) | CxGlowChannel(blue, p & 0xFF, f);
    };
    for (std::int64_t k = kFirst; k <= kLast; ++k) {
      const double d = std::sqrt(static_cast<double>(k * k + dy * dy));
      if (d >= static_cast<double>(radius)) break;  // farther columns are darker still
      const double f = 1.0 - d / radius;
      if (centre - k >= left && centre - k <= right) light(centre - k, f);
      // k 0 would otherwise light the centre pixel twice.
      if (k != 0 && centre + k >= left && centre + k <= right) light(centre + k, f);
    }
  }
}

unsigned CxBlendChannel(unsigned colorChannel, unsigned pixelChannel, std::int32_t percent) {
  const std::int64_t c = colorChannel;
  // Division truncates toward zero: colour 200, pixel 100, percent 50 gives 200 + (-5000) / 100 =
  // 150; percents outside 0 to 100 can leave 0..255, hence the clamp.
  const std::int64_t value = c + (static_cast<std::int64_t>(pixelChannel) - c) * percent / 100;
  return static_cast<unsigned>(std::clamp<std::int64_t>(value, 0, 255));
}

void CxBlendPixels(const CxPixelBuffer& bitmap, CxColor color, std::int32_t percent) {
  // A non-positive height simply leaves the row loop empty.
  if (!bitmap.pixels || bitmap.width <= 0) return;
  // One table per channel: every pixel value of a channel maps the same way.
  std::uint32_t red[256], green[256], blue[256];
  // Entries are pre-shifted into their byte, so each pixel costs three lookups and two ORs.
  for (unsigned v = 0; v < 256; ++v) {
    red[v] = CxBlendChannel(CxRed(color), v, percent) << 16;
    green[v] = CxBlendChannel(CxGreen(color), v, percent) << 8;
    blue[v] = CxBlendChannel(CxBlue(color), v, percent);
  }
  for (std::int32_t y = 0; y < bitmap.height; ++y) {
    std::uint32_t* row = bitmap.Row(y);
    for (std::int32_t x = 0; x < bitmap.width; ++x) {
      const std::uint32_t p = row[x];
      row[x] = red[(p >> 16) & 0xFF] | green[(p >> 8) & 0xFF] | blue[p & 0xFF];
    }
  }
}

void CxFrame3dPixels(const CxPixelBuffer& bitmap, const CxPixelRect& rect, CxColor topLeft,
                     CxColor bottomRight) {
  if (rect.right <= rect.left || rect.bottom <= rect.top) return;
  const std::int32_t l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
  // Top and left edges stop one pixel short, so bottomRight owns the top-right and bottom-left
  // corners.
  CxFillRectPixels(bitmap, {l, t, r - 1, t + 1}, topLeft);
  CxFillRectPixels(bitmap, {l, t, l + 1, b - 1}, topLeft);
  CxFillRectPixels(bitmap, {r - 1, t, r, b}, bottomRight);
  CxFillRectPixels(bitmap, {l, b - 1, r, b}, bottomRight);
}

bool CxCropPixels(const CxPixelBuffer& source, const CxPixelRect& rect, const CxPixelBuffer& target) {
  if (rect.right <= rect.left || rect.bottom <= rect.top) return false;
  // Sizes are compared in 64 bits so right - left cannot overflow.
  if (static_cast<std::int64_t>(rect.right) - rect.left != target.width ||
      static_cast<std::int64_t>(rect.bottom) - rect.top != target.height || !target.pixels)
    return false;
  CxPixelRect area;
  // A rectangle wholly outside the source still succeeds, leaving the target untouched.
  if (!Clip(source, rect, area)) return true;
  for (std::int32_t y = area.top; y < area.bottom; ++y)
    std::copy(source.Row(y) + area.left, source.Row(y) + area.right,
              target.Row(y - rect.top) + (area.left - rect.left));
  return true;
}

void CxAndPixels(const CxPixelBuffer& target, const CxPixelBuffer& mask) {
  // Only the overlap of the two sizes is combined; the strides may differ.
  const std::int32_t w = std::min(target.width, mask.width), h = std::min(target.height, mask.height);
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) target.Row(y)[x] &= mask.Row(y)[x];
}

void CxOrPixels(const CxPixelBuffer& target, const CxPixelBuffer& paint) {
  const std::int32_t w = std::min(target.width, paint.width), h = std::min(target.height, paint.height);
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) target.Row(y)[x] |= paint.Row(y)[x];
}
