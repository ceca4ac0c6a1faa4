/*
 * Checks that each visible static text and button of a window fits its text inside its client
 * rectangle, measured with the control's own font. IsTextControl picks out these controls and
 * tells whether their text wraps.
 */
#include "tests/kit/win32/text_fit.h"

#include <gtest/gtest.h>

#include "tests/kit/win32/modal_script.h"

namespace {

bool IsTextControl(HWND child, bool* wraps) {
  char name[32] = "";
  ::GetClassNameA(child, name, sizeof name);
  const LONG style = ::GetWindowLongA(child, GWL_STYLE);
  if (lstrcmpiA(name, "Static") == 0) {
    const LONG type = style & SS_TYPEMASK;
    *wraps = type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT;
    // Icon and bitmap statics show no text, and of the other statics only the left, centred and
    // right aligned types wrap.
    return type != SS_ICON && type != SS_BITMAP;
  }
  if (lstrcmpiA(name, "Button") == 0) {
    *wraps = (style & BS_MULTILINE) != 0;
    return true;
  }
  return false;
}

}  // namespace

void ExpectTextsFit(HWND dialog, const std::string& name) {
  for (HWND child = ::GetWindow(dialog, GW_CHILD); child != nullptr;
       child = ::GetWindow(child, GW_HWNDNEXT)) {
    bool wraps = false;
    if (!::IsWindowVisible(child) || !IsTextControl(child, &wraps)) continue;
    const std::string text = WindowText(child);
    if (text.empty()) continue;
    RECT client;
    ::GetClientRect(child, &client);
    // DT_CALCRECT starts from the client size. With word breaks it keeps the width and computes
    // the height, so wrapped text that is too long fails the bottom check rather than the right
    // one.
    RECT needed = client;
    HDC dc = ::GetDC(child);
    HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageA(child, WM_GETFONT, 0, 0)));
    ::DrawTextA(dc, text.c_str(), -1, &needed,
                DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS | (wraps ? DT_WORDBREAK : DT_SINGLELINE));
    ::SelectObject(dc, old);
    ::ReleaseDC(child, dc);
    const int id = ::GetDlgCtrlID(child);
    EXPECT_LE(needed.right - needed.left, client.right - client.left)
        << name << ": control " << id << " \"" << text << "\" is cut off at the right";
    EXPECT_LE(needed.bottom - needed.top, client.bottom - client.top)
        << name << ": control " << id << " \"" << text << "\" is cut off at the bottom";
  }
}
