#include "controls/win32/cx_bitmap.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "controls/cx_pixels.h"
#include "controls/win32/cx_window_class.h"

namespace {

// 32-bit pixels, rows top-down: the layout the pixel arithmetic works on.
BITMAPINFO TopDown32(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}


// The bitmap selected into a memory DC compatible with the screen for the time of one
// operation; the previous bitmap goes back and the DC is deleted at the end.
class Selected {
 public:
  explicit Selected(HBITMAP bitmap) : dc_(::CreateCompatibleDC(nullptr)) {
    if (dc_ != nullptr && bitmap != nullptr) previous_ = ::SelectObject(dc_, bitmap);
  }
  ~Selected() {
    if (dc_ == nullptr) return;
    if (previous_ != nullptr && previous_ != HGDI_ERROR) ::SelectObject(dc_, previous_);
    ::DeleteDC(dc_);
  }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;
  bool Valid() const { return dc_ != nullptr && previous_ != nullptr && previous_ != HGDI_ERROR; }
  operator HDC() const { return dc_; }

 private:
  HDC dc_;
  HGDIOBJ previous_ = nullptr;
};

// The bitmap's pixels as 32-bit values (0x00RRGGBB), so that the channel arithmetic of
// cx_pixels works on them directly: the bits themselves for a 32-bit top-down DIB
// section that CxBitmap::Create made (GetObject does not tell a section's row order),
// otherwise a top-down copy read with GetDIBits and written back in one piece.
class Bits {
 public:
  Bits(HBITMAP bitmap, int width, int height, bool topDownSection) : bitmap_(bitmap) {
    if (bitmap == nullptr || width <= 0 || height <= 0) return;
    DIBSECTION section{};
    if (topDownSection && ::GetObjectA(bitmap, sizeof section, &section) == sizeof section &&
        section.dsBm.bmBits != nullptr && section.dsBmih.biBitCount == 32 &&
        section.dsBmih.biCompression == BI_RGB) {
      ::GdiFlush();  // GDI's drawing into the section is done before the bits are read
      buffer_ = CxPixelBuffer{static_cast<std::uint32_t*>(section.dsBm.bmBits), width, height,
                              section.dsBm.bmWidthBytes / 4};
      valid_ = true;
      return;
    }
    info_ = TopDown32(width, height);
    copy_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    dc_ = ::CreateCompatibleDC(nullptr);
    valid_ = dc_ != nullptr && ::GetDIBits(dc_, bitmap, 0, static_cast<UINT>(height), copy_.data(),
                                           &info_, DIB_RGB_COLORS) == height;
    buffer_ = CxPixelBuffer{copy_.data(), width, height, width};
  }
  ~Bits() {
    if (dc_ != nullptr) ::DeleteDC(dc_);
  }
  Bits(const Bits&) = delete;
  Bits& operator=(const Bits&) = delete;
  bool Valid() const { return valid_; }
  const CxPixelBuffer& Buffer() const { return buffer_; }
  void Store() {
    if (!valid_ || copy_.empty()) return;  // a DIB section was changed in place
    ::SetDIBits(dc_, bitmap_, 0, static_cast<UINT>(buffer_.height), copy_.data(), &info_,
                DIB_RGB_COLORS);
  }

 private:
  HBITMAP bitmap_;
  HDC dc_ = nullptr;
  BITMAPINFO info_{};
  std::vector<std::uint32_t> copy_;
  CxPixelBuffer buffer_{nullptr, 0, 0, 0};
  bool valid_ = false;
};

}  // namespace

// ---------------------------------------------------------------------------
// CxBitmap

bool CxBitmap::Create(int width, int height) {
  if (width <= 0 || height <= 0) return false;
  // A 32-bit top-down DIB section: what the screen shows, and bits that the glow and the
  // blend can work on in place.
  BITMAPINFO info = TopDown32(width, height);
  void* bits = nullptr;
  Reset(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  section_ = handle_;
  return handle_ != nullptr;
}

void CxBitmap::Fill(COLORREF color) {
  const SIZE size = Size();
  Selected dc(handle_);
  if (!dc.Valid()) return;
  fw::FillSolid(dc, RECT{0, 0, size.cx, size.cy}, color);
}

void CxBitmap::Glow(COLORREF color, int cx, int cy, int radius) {
  if (radius <= 0) return;
  const SIZE size = Size();
  // Nothing to read or write when the light reaches no pixel.
  const double r = radius;
  const double dx = cx < 0 ? -double(cx) : (cx >= size.cx ? double(cx) - (size.cx - 1) : 0.0);
  const double dy = cy < 0 ? -double(cy) : (cy >= size.cy ? double(cy) - (size.cy - 1) : 0.0);
  if (dx >= r || dy >= r || std::sqrt(dx * dx + dy * dy) >= r) return;
  Bits bits(handle_, size.cx, size.cy, handle_ == section_);
  if (!bits.Valid()) return;
  CxGlowPixels(bits.Buffer(), color, cx, cy, radius);
  bits.Store();
}

void CxBitmap::GlowPixelByPixel(COLORREF color, int cx, int cy, int radius) {
  if (radius <= 0) return;
  const SIZE size = Size();
  Selected dc(handle_);
  if (!dc.Valid()) return;
  for (int x = 0; x < size.cx; ++x) {
    for (int y = 0; y < size.cy; ++y) {
      const long long ddx = static_cast<long long>(cx) - x, ddy = static_cast<long long>(cy) - y;
      const double d = std::sqrt(static_cast<double>(ddx * ddx + ddy * ddy));
      if (d >= radius) continue;
      const double f = 1.0 - d / radius;
      const COLORREF p = ::GetPixel(dc, x, y);
      ::SetPixel(dc, x, y,
                 RGB(CxGlowChannel(GetRValue(color), GetRValue(p), f),
                     CxGlowChannel(GetGValue(color), GetGValue(p), f),
                     CxGlowChannel(GetBValue(color), GetBValue(p), f)));
    }
  }
}

void CxBitmap::Blend(COLORREF color, int percent) {
  const SIZE size = Size();
  Bits bits(handle_, size.cx, size.cy, handle_ == section_);
  if (!bits.Valid()) return;
  CxBlendPixels(bits.Buffer(), color, percent);
  bits.Store();
}

void CxBitmap::Frame3d(const RECT& rect, COLORREF topLeft, COLORREF bottomRight) {
  Selected dc(handle_);
  if (!dc.Valid()) return;
  const int x = rect.left, y = rect.top;
  const int cx = rect.right - rect.left, cy = rect.bottom - rect.top;
  if (cx <= 0 || cy <= 0) return;
  fw::FillSolid(dc, RECT{x, y, x + cx - 1, y + 1}, topLeft);
  fw::FillSolid(dc, RECT{x, y, x + 1, y + cy - 1}, topLeft);
  fw::FillSolid(dc, RECT{x + cx - 1, y, x + cx, y + cy}, bottomRight);
  fw::FillSolid(dc, RECT{x, y + cy - 1, x + cx, y + cy}, bottomRight);
}

void CxBitmap::DrawTextTransparent(const char* text, const RECT& rect, const LOGFONTA& logFont,
                                   COLORREF color, UINT format) {
  if (text == nullptr) return;
  const SIZE size = Size();
  Selected target(handle_);
  if (!target.Valid()) return;
  // The mask: black letters on white, in a bitmap of the target's size and format.
  fw::Bitmap mask(::CreateCompatibleBitmap(target, size.cx, size.cy));
  fw::Font font(logFont);
  if (!mask || !font) return;
  Selected maskDc(mask);
  if (!maskDc.Valid()) return;
  fw::SelectGuard selectFont(maskDc, font);
  ::SetBkColor(maskDc, RGB(255, 255, 255));
  ::SetTextColor(maskDc, RGB(0, 0, 0));
  ::PatBlt(maskDc, 0, 0, size.cx, size.cy, PATCOPY);  // the DC's default brush is white
  RECT area = rect;
  ::DrawTextA(maskDc, text, -1, &area, format);
  ::BitBlt(target, 0, 0, size.cx, size.cy, maskDc, 0, 0, SRCAND);
  if (color == 0) return;
  // The letters in the colour on black, ORed into the black letters of the target.
  fw::FillSolid(maskDc, RECT{0, 0, size.cx, size.cy}, RGB(0, 0, 0));
  ::SetBkColor(maskDc, RGB(0, 0, 0));
  ::SetTextColor(maskDc, color);
  area = rect;
  ::DrawTextA(maskDc, text, -1, &area, format);
  ::BitBlt(target, 0, 0, size.cx, size.cy, maskDc, 0, 0, SRCPAINT);
}

HBITMAP CxBitmap::Crop(const RECT& rect) const {
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (handle_ == nullptr || width <= 0 || height <= 0) return nullptr;
  CxBitmap part;
  if (!part.Create(width, height)) return nullptr;
  {
    Selected source(handle_);
    Selected target(part);
    if (!source.Valid() || !target.Valid()) return nullptr;
    ::BitBlt(target, 0, 0, width, height, source, rect.left, rect.top, SRCCOPY);
  }
  return part.Release();
}

// ---------------------------------------------------------------------------
// CxBitmapWnd

FW_IMPLEMENT_RUNTIME_CLASS(CxBitmapWnd, fw::Window)

CxBitmapWnd::CxBitmapWnd() {
  CxRegisterWindowClass(kClassName, CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS,
                        reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
}

CxBitmapWnd::~CxBitmapWnd() {
  DestroyWindow();
  if (bitmap_ != nullptr) ::DeleteObject(bitmap_);
}

bool CxBitmapWnd::Create(const RECT& rect, fw::Window* parent, UINT id, DWORD style) {
  return fw::Window::Create(kClassName, nullptr, style, rect, parent, id);
}

void CxBitmapWnd::SetBitmap(HBITMAP bitmap) {
  if (bitmap_ != nullptr && bitmap_ != bitmap) ::DeleteObject(bitmap_);
  bitmap_ = bitmap;
  if (hwnd_ != nullptr) ::InvalidateRect(hwnd_, nullptr, TRUE);
}

void CxBitmapWnd::DrawBitmap(HDC dc) {
  if (bitmap_ == nullptr) return;
  RECT client;
  ::GetClientRect(hwnd_, &client);
  Selected source(bitmap_);
  if (!source.Valid()) return;
  ::BitBlt(dc, client.left, client.top, client.right - client.left, client.bottom - client.top,
           source, 0, 0, SRCCOPY);
}

LRESULT CxBitmapWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      fw::PaintDC dc(hwnd_);
      RECT clip;
      if (::GetClipBox(dc, &clip) != NULLREGION && !::IsRectEmpty(&clip)) DrawBitmap(dc);
      return 0;
    }
    case WM_ERASEBKGND:
      return TRUE;
    default:
      return fw::Window::WindowProc(message, wParam, lParam);
  }
}
