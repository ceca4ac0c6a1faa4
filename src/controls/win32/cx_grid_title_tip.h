// CxGridTitleTip: the grid's cell tip. A borderless-looking popup (class "xGridTitleTip")
// laid over a cell whose text does not fit, showing the whole text. While shown it holds
// the mouse capture; leaving the hover rectangle hides it, and clicks and keys hide it
// and are passed on to the window under the cursor (keys to the grid), a quick second
// left click as a double click.
#pragma once

#include <windows.h>

#include <string>

#include "framework/gdi.h"
#include "framework/window.h"

class CxGridTitleTip : public fw::Window {
  FW_DECLARE_RUNTIME_CLASS(CxGridTitleTip)

 public:
  static constexpr const char* kClassName = "xGridTitleTip";
  // A colour argument that keeps the default (info text / info background).
  static constexpr COLORREF kDefaultColor = 0xFF000000;

  CxGridTitleTip();
  ~CxGridTitleTip() override;

  // Makes the window once, owned by owner; true when it exists.
  bool Create(HWND owner);
  bool Destroy();
  bool IsCreated() const { return created_; }

  // cellRect in the owner's client coordinates; hoverRect (same coordinates, null: the
  // cell one pixel larger to the right and bottom). Shown only when the text (with one
  // space either side) is wider than the cell, the tip is not already shown and a
  // window of the thread has the focus. True when shown.
  bool Show(const RECT& cellRect, const char* text, int offset, const RECT* hoverRect,
            const LOGFONTA* font, COLORREF textColor = kDefaultColor,
            COLORREF backColor = kDefaultColor);
  void Hide();
  bool IsShown() const { return hwnd_ != nullptr && ::IsWindowVisible(hwnd_); }
  const std::string& Text() const { return text_; }
  HWND Owner() const { return owner_; }

  bool PreTranslateMessage(MSG* msg) override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;

 private:
  // Handles a mouse or key message that reached the tip; true when taken.
  bool HandleInput(UINT message, WPARAM wParam, LPARAM lParam, POINT screen, DWORD time);
  // The window under a screen point, the owner when it is the tip or none.
  HWND TargetAt(POINT screen) const;
  // Sends a mouse message on as the client or non-client variant for target.
  void PassMouse(HWND target, UINT clientMessage, UINT ncMessage, WPARAM wParam, POINT screen,
                 bool post);
  void Paint(HDC dc);
  HGDIOBJ TipFont() const {
    return font_ ? static_cast<HGDIOBJ>(font_.Get()) : ::GetStockObject(DEFAULT_GUI_FONT);
  }

  HWND owner_ = nullptr;
  RECT hover_{};  // screen coordinates
  DWORD lastLeftDown_ = 0;
  bool haveLastLeftDown_ = false;
  UINT doubleClickTime_ = 0;
  bool created_ = false;
  std::string text_;
  fw::Font font_;  // made when shown; none: the default GUI font
  COLORREF textColor_ = 0;
  COLORREF backColor_ = 0;
};
