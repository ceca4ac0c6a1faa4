// Thin owners of GDI objects and device contexts: each releases what it holds when it
// goes out of scope.
#pragma once

#include <windows.h>

#include <utility>

namespace fw {

// Fills the rectangle with one colour (the opaque background of an empty ExtTextOut: no
// brush is made); the DC's background colour is left as it was.
inline void FillSolid(HDC dc, const RECT& rect, COLORREF color) {
  const COLORREF old = ::SetBkColor(dc, color);
  ::ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
  ::SetBkColor(dc, old);
}

// A GDI object deleted with DeleteObject.
template <typename Handle>
class GdiObject {
 public:
  GdiObject() = default;
  explicit GdiObject(Handle handle) : handle_(handle) {}
  ~GdiObject() { Reset(); }
  GdiObject(GdiObject&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  GdiObject& operator=(GdiObject&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.handle_, nullptr));
    return *this;
  }
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;

  Handle Get() const { return handle_; }
  operator Handle() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  void Reset(Handle handle = nullptr) {
    if (handle_ != nullptr) ::DeleteObject(handle_);
    handle_ = handle;
  }
  Handle Release() { return std::exchange(handle_, nullptr); }

 protected:
  Handle handle_ = nullptr;
};

class Pen : public GdiObject<HPEN> {
 public:
  Pen() = default;
  Pen(int style, int width, COLORREF color) : GdiObject(::CreatePen(style, width, color)) {}
};

class Brush : public GdiObject<HBRUSH> {
 public:
  Brush() = default;
  explicit Brush(COLORREF color) : GdiObject(::CreateSolidBrush(color)) {}
  bool CreateSolid(COLORREF color) {
    Reset(::CreateSolidBrush(color));
    return handle_ != nullptr;
  }
};

class Font : public GdiObject<HFONT> {
 public:
  Font() = default;
  explicit Font(const LOGFONTA& logFont) : GdiObject(::CreateFontIndirectA(&logFont)) {}
  // A font by face name and height in logical units (negative: character height).
  Font(const char* face, int height, int weight = FW_NORMAL) {
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfCharSet = DEFAULT_CHARSET;
    lstrcpynA(lf.lfFaceName, face, LF_FACESIZE);
    Reset(::CreateFontIndirectA(&lf));
  }
};

class Bitmap : public GdiObject<HBITMAP> {
 public:
  Bitmap() = default;
  explicit Bitmap(HBITMAP bitmap) : GdiObject(bitmap) {}
  bool CreateCompatible(HDC dc, int width, int height) {
    Reset(::CreateCompatibleBitmap(dc, width, height));
    return handle_ != nullptr;
  }
  SIZE Size() const {
    BITMAP bm{};
    if (handle_ == nullptr || !::GetObjectA(handle_, sizeof bm, &bm)) return SIZE{0, 0};
    return SIZE{bm.bmWidth, bm.bmHeight};
  }
};

// Selects an object into a DC and puts the previous one back.
class SelectGuard {
 public:
  SelectGuard(HDC dc, HGDIOBJ object) : dc_(dc), previous_(::SelectObject(dc, object)) {}
  ~SelectGuard() {
    if (previous_ != nullptr && previous_ != HGDI_ERROR) ::SelectObject(dc_, previous_);
  }
  SelectGuard(const SelectGuard&) = delete;
  SelectGuard& operator=(const SelectGuard&) = delete;

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

// BeginPaint / EndPaint for WM_PAINT.
class PaintDC {
 public:
  explicit PaintDC(HWND hwnd) : hwnd_(hwnd), dc_(::BeginPaint(hwnd, &paint_)) {}
  ~PaintDC() { ::EndPaint(hwnd_, &paint_); }
  PaintDC(const PaintDC&) = delete;
  PaintDC& operator=(const PaintDC&) = delete;
  HDC Get() const { return dc_; }
  operator HDC() const { return dc_; }
  const PAINTSTRUCT& Paint() const { return paint_; }

 private:
  HWND hwnd_;
  PAINTSTRUCT paint_{};
  HDC dc_;
};

// GetDC / ReleaseDC.
class ClientDC {
 public:
  explicit ClientDC(HWND hwnd) : hwnd_(hwnd), dc_(::GetDC(hwnd)) {}
  ~ClientDC() {
    if (dc_ != nullptr) ::ReleaseDC(hwnd_, dc_);
  }
  ClientDC(const ClientDC&) = delete;
  ClientDC& operator=(const ClientDC&) = delete;
  HDC Get() const { return dc_; }
  operator HDC() const { return dc_; }

 private:
  HWND hwnd_;
  HDC dc_;
};

// A memory DC compatible with `reference` holding a compatible bitmap of the given
// size, for painting off screen and copying the result in one piece.
class MemoryDC {
 public:
  MemoryDC(HDC reference, int width, int height)
      : dc_(::CreateCompatibleDC(reference)), width_(width), height_(height) {
    if (dc_ != nullptr && bitmap_.CreateCompatible(reference, width, height)) {
      previous_ = ::SelectObject(dc_, bitmap_);
    }
  }
  ~MemoryDC() {
    if (dc_ != nullptr) {
      if (previous_ != nullptr) ::SelectObject(dc_, previous_);
      ::DeleteDC(dc_);
    }
  }
  MemoryDC(const MemoryDC&) = delete;
  MemoryDC& operator=(const MemoryDC&) = delete;

  bool Valid() const { return dc_ != nullptr && previous_ != nullptr; }
  HDC Get() const { return dc_; }
  operator HDC() const { return dc_; }
  HBITMAP BitmapHandle() const { return bitmap_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool CopyTo(HDC target, int x = 0, int y = 0) const {
    return ::BitBlt(target, x, y, width_, height_, dc_, 0, 0, SRCCOPY) != FALSE;
  }

 private:
  HDC dc_;
  Bitmap bitmap_;
  HGDIOBJ previous_ = nullptr;
  int width_;
  int height_;
};

}  // namespace fw
