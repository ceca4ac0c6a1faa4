// The basic Cx controls: static text, radio button, check box and group box with a
// hover highlight, and the owner-drawn push button with its gloss face. Each subclasses
// a control of a dialog (SubclassDlgItem); the dialog (CxDialog) colours the text ones.
#pragma once

#include <windows.h>

#include "framework/window.h"

// Text colours of the highlightable controls: normal, and while highlighted.
struct CxTextColors {
  int highlight = 0;
  COLORREF normal = 0;
  COLORREF highlighted = 0;

  COLORREF Current() const { return highlight ? highlighted : normal; }
};

// What the four highlightable classes share: their colours, the setter and the mouse
// tracking (the highlight follows the cursor, with the mouse captured while it is over
// the control so that the control sees it leave).
class CxHighlightControl : public fw::Window {
  FW_DECLARE_RUNTIME_CLASS(CxHighlightControl)

 public:
  // Stores both colours; with redraw the whole control is repainted.
  void SetTextColors(COLORREF normal, COLORREF highlighted, bool redraw = true);
  const CxTextColors& Colors() const { return colors_; }
  bool Highlighted() const { return colors_.highlight != 0; }

 protected:
  // WM_MOUSEMOVE: the highlight on entering, off on leaving; then default processing.
  LRESULT OnMouseMove(LPARAM lParam);
  // WM_SETFOCUS / WM_KILLFOCUS of the button classes: highlight on / off.
  LRESULT OnFocus(bool gained);
  // The button classes' messages: mouse move and focus; true when handled.
  bool HandleButtonHighlight(UINT message, LPARAM lParam, LRESULT& result);
  void Repaint();

  CxTextColors colors_;
};

class CxStatic : public CxHighlightControl {
  FW_DECLARE_RUNTIME_CLASS(CxStatic)

 protected:
  // SS_NOTIFY, so that the static receives the mouse.
  void PreSubclassWindow() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The three button classes: highlighted while the mouse is over them or they have the
// focus.
class CxRadioBox : public CxHighlightControl {
  FW_DECLARE_RUNTIME_CLASS(CxRadioBox)

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CxCheckBox : public CxHighlightControl {
  FW_DECLARE_RUNTIME_CLASS(CxCheckBox)

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CxStaticGroup : public CxHighlightControl {
  FW_DECLARE_RUNTIME_CLASS(CxStaticGroup)

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The owner-drawn push button: a face colour brightened by a large radial gloss from
// above, brighter while hovered, brightest while pressed; a black frame and no gloss
// while disabled.
class CxButton : public fw::Window {
  FW_DECLARE_RUNTIME_CLASS(CxButton)

 public:
  static constexpr COLORREF kFaceColor = 0xC8D0D4;   // RGB(212,208,200)
  static constexpr COLORREF kGlossColor = 0xE6EEF2;  // RGB(242,238,230)
  static constexpr COLORREF kDarkFrame = 0x808080;

  void SetColors(COLORREF text, COLORREF face, COLORREF pressedText, COLORREF gloss);
  bool Hover() const { return hover_ != 0; }
  bool Pressed() const { return pressed_ != 0; }

  // Paints the face (client size width x height) into dc at (x, y).
  void PaintFace(HDC dc, int x, int y, int width, int height);

 protected:
  // BS_OWNERDRAW on the button; CS_DBLCLKS off its window class (every window of the
  // class in the process), so that a quick second click arrives as a click.
  void PreSubclassWindow() override;
  bool DrawItem(DRAWITEMSTRUCT* item) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  bool CursorInside(LPARAM lParam) const;
  void Repaint();

  COLORREF textColor_ = 0;
  COLORREF faceColor_ = kFaceColor;
  COLORREF pressedTextColor_ = 0;
  COLORREF glossColor_ = kGlossColor;
  int hover_ = 0;
  int pressed_ = 0;
};
