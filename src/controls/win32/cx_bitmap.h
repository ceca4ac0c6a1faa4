// CxBitmap: off-screen drawing operations on a GDI bitmap (the button face, the grid's
// column drag picture). CxBitmapWnd: a child window that only shows one bitmap.
//
// Usage:
//   CxBitmap picture;
//   picture.Create(120, 20);                          // 32-bit DIB section
//   picture.Fill(RGB(212, 208, 200));
//   picture.Frame3d({0, 0, 120, 20}, RGB(255, 255, 255), RGB(128, 128, 128));
//   picture.DrawTextTransparent("合约", {0, 0, 120, 20}, logFont, RGB(0, 0, 255),
//                               DT_CENTER | DT_VCENTER | DT_SINGLELINE);
//   picture.Blend(RGB(160, 140, 150), 50);
//   HBITMAP part = picture.Crop({4, 0, 64, 20});      // the caller owns `part`
//
//   CxBitmapWnd drag;                                 // registers "MFCxBitmapWnd"
//   drag.Create({x, y, x + 60, y + 20}, parent, id);  // WS_CHILD | WS_VISIBLE
//   drag.SetBitmap(part);                             // the window now owns `part`
//   drag.MoveWindow(...);                             // follows the mouse
//
// Every operation makes its own memory DC and selects the bitmap into it for the time
// of the call, so the bitmap must not be selected into another DC meanwhile. Width and
// height are read from the bitmap each time. Colours are COLORREF (0x00BBGGRR).
#pragma once

#include <windows.h>

#include "framework/gdi.h"
#include "framework/window.h"

class CxBitmap : public fw::Bitmap {
 public:
  CxBitmap() = default;
  // Takes ownership of the handle.
  explicit CxBitmap(HBITMAP bitmap) : fw::Bitmap(bitmap) {}

  // A new 32-bit top-down DIB section (the previous bitmap is deleted). Glow and Blend
  // work on its bits in place; any other bitmap attached is read and written back in
  // one piece (GetDIBits / SetDIBits).
  bool Create(int width, int height);
  int Width() const { return Size().cx; }
  int Height() const { return Size().cy; }

  // The whole bitmap becomes the colour.
  void Fill(COLORREF color);
  // Radial additive light around (cx, cy): a pixel at distance d < radius gains
  // colour * (1 - d / radius) per channel, at most 255. Works on the bitmap's bits in
  // one piece.
  void Glow(COLORREF color, int cx, int cy, int radius);
  // The same light pixel by pixel through GetPixel / SetPixel: the reference the bits
  // method must match, and the slow path the benchmark measures it against.
  void GlowPixelByPixel(COLORREF color, int cx, int cy, int radius);
  // Every channel becomes colour + (pixel - colour) * percent / 100: 100 keeps the
  // picture, 0 paints the colour, 50 mixes half and half.
  void Blend(COLORREF color, int percent);
  // A one-pixel 3-D rectangle along the inside of rect: top and left edges in topLeft,
  // right and bottom edges in bottomRight.
  void Frame3d(const RECT& rect, COLORREF topLeft, COLORREF bottomRight);
  // Text in the font over the picture: the letters take the colour, the pixels between
  // them keep theirs (a black mask ANDed in, then the coloured letters ORed in).
  void DrawTextTransparent(const char* text, const RECT& rect, const LOGFONTA& font,
                           COLORREF color, UINT format);
  // A new bitmap (32-bit DIB section) of the rectangle's size holding that part of
  // this one, copied from the rectangle's top-left corner; the caller owns it. Null for
  // an empty rectangle or no bitmap.
  HBITMAP Crop(const RECT& rect) const;

 private:
  // The DIB section that Create made, whose bits are top-down 32-bit pixels.
  HBITMAP section_ = nullptr;
};

// A child window showing one bitmap, which it owns. Window class "MFCxBitmapWnd".
class CxBitmapWnd : public fw::Window {
  FW_DECLARE_RUNTIME_CLASS(CxBitmapWnd)

 public:
  static constexpr const char* kClassName = "MFCxBitmapWnd";

  // Registers the window class when missing; a failed registration throws CxException.
  CxBitmapWnd();
  ~CxBitmapWnd() override;

  bool Create(const RECT& rect, fw::Window* parent, UINT id,
              DWORD style = WS_CHILD | WS_VISIBLE);
  // Deletes the current bitmap, keeps this one (owned from now on) and repaints.
  void SetBitmap(HBITMAP bitmap);
  HBITMAP GetBitmap() const { return bitmap_; }

 protected:
  // Copies the bitmap from its (0, 0) to the client area's top-left corner,
  // client-sized; nothing without a bitmap.
  virtual void DrawBitmap(HDC dc);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  HBITMAP bitmap_ = nullptr;
};
