/*
 * Runs an in-place edit control over one grid cell and reports the typed text back to the grid
 * when the edit ends. Open builds and focuses the window. Ending keys go through HandleEndingKey,
 * which records the key and moves the focus to the grid. The resulting WM_KILLFOCUS calls Finish,
 * which sends the grid one WM_NOTIFY carrying the text and then destroys the window. PostNcDestroy
 * frees the font and deletes the object, so no member may be touched after the window is gone. The
 * finished_ flag keeps the report to a single send even when WM_DESTROY arrives afterwards.
 */
#include "controls/win32/cx_grid_editor.h"

#include <string>

CxGridEditor* CxGridEditor::Open(HWND grid, int row, int key, const RECT& rect, DWORD editStyle,
                                 HFONT font, const char* text, int limit,
                                 CxGridCharFilter filter) {
  auto* editor = new CxGridEditor;
  editor->grid_ = grid;
  editor->row_ = row;
  editor->key_ = key;
  editor->limit_ = limit;
  editor->filter_ = filter;
  editor->font_ = font;
  const DWORD style = editStyle | WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL;
  if (!editor->CreateEx(0, "EDIT", "", style, rect.left, rect.top, rect.right - rect.left,
                        rect.bottom - rect.top, grid,
                        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kCxGridEditorId)))) {
    // font_ reads null here if PostNcDestroy already freed it during the failed creation, which
    // prevents a second delete.
    if (editor->font_ != nullptr) ::DeleteObject(editor->font_);
    delete editor;
    return nullptr;
  }
  // Only from here on does PostNcDestroy delete the object. Before this, a failed CreateEx leaves
  // the delete to Open itself.
  editor->open_ = true;
  HWND hwnd = editor->hwnd_;
  if (font != nullptr) ::SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  // Pasted text is held to the limit as well as typed text.
  if (limit > 0) ::SendMessageA(hwnd, EM_SETLIMITTEXT, static_cast<WPARAM>(limit), 0);
  ::SetWindowTextA(hwnd, text != nullptr ? text : "");
  ::SetFocus(hwnd);
  if (!::IsWindow(hwnd)) return nullptr;  // ended at once (the focus went elsewhere)
  ::SendMessageA(hwnd, EM_SETSEL, 0, -1);
  ::SendMessageA(hwnd, EM_SCROLLCARET, 0, 0);
  return editor;
}

void CxGridEditor::End() { Finish(true); }

bool CxGridEditor::HandleEndingKey(WPARAM key) {
  switch (key) {
    case VK_TAB:
      // GetKeyState is negative while Shift is down, so Shift+Tab reports VK_LEFT and a plain Tab
      // reports VK_RIGHT.
      endingKey_ = ::GetKeyState(VK_SHIFT) < 0 ? VK_LEFT : VK_RIGHT;
      break;
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN:
      endingKey_ = static_cast<int>(key);
      break;
    default:
      return false;
  }
  HWND self = hwnd_;
  if (grid_ != nullptr) ::SetFocus(grid_);  // ends the edit through WM_KILLFOCUS
  // Still here when the editor did not hold the focus: end it now.
  if (::IsWindow(self) && fw::Window::FromHandlePermanent(self) == this) Finish(true);
  return true;
}

void CxGridEditor::Finish(bool destroy) {
  if (finished_) return;
  finished_ = true;
  if (grid_ != nullptr && ::IsWindow(grid_) && hwnd_ != nullptr) {
    const int length = ::GetWindowTextLengthA(hwnd_);
    // The buffer has one extra byte for the terminator. The text stays alive across the
    // SendMessage below, because that send is synchronous.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    ::GetWindowTextA(hwnd_, text.data(), length + 1);
    CxGridNotify notify{};
    notify.hdr.hwndFrom = hwnd_;
    notify.hdr.idFrom = kCxGridEditorId;
    notify.hdr.code = kCxGridNotifyEditEnd;
    notify.detail = kCxGridDetailEdit;
    notify.row = row_;
    notify.column = key_;
    notify.extra = endingKey_;
    notify.text = text.c_str();
    ::SendMessageA(grid_, WM_NOTIFY, kCxGridEditorId, reinterpret_cast<LPARAM>(&notify));
  }
  // DestroyWindow reaches WM_DESTROY (where Finish returns early) and then PostNcDestroy, which
  // deletes this object. Nothing may follow this call.
  if (destroy && hwnd_ != nullptr) DestroyWindow();  // the object goes with its window
}

bool CxGridEditor::PreTranslateMessage(MSG* msg) {
  if (msg->hwnd != hwnd_) return false;
  if (msg->message == WM_KEYDOWN) return HandleEndingKey(msg->wParam);
  // The same system characters that WindowProc drops are also dropped before dispatch.
  return msg->message == WM_SYSCHAR;  // swallowed
}

LRESULT CxGridEditor::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETDLGCODE:
      // The ending keys come here, also inside a dialog.
      return Default() | DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
      if (HandleEndingKey(wParam)) return 0;
      break;
    case WM_SYSCHAR:
      return 0;
    case WM_CHAR:
      // A filter that returns nonzero rejects the character.
      if (filter_ != nullptr && filter_(static_cast<int>(wParam)) != 0) return 0;
      // Backspace is always let through, so text at the limit can still be shortened.
      if (wParam != VK_BACK && ::GetWindowTextLengthA(hwnd_) >= limit_) return 0;
      break;
    case WM_KILLFOCUS: {
      // The edit control handles the focus loss before the window is destroyed under it.
      const LRESULT result = Default();
      Finish(true);
      return result;
    }
    case WM_DESTROY:
      // Destroyed from outside before the end was reported: report it now.
      Finish(false);
      break;
    default:
      break;
  }
  return fw::Window::WindowProc(message, wParam, lParam);
}

void CxGridEditor::PostNcDestroy() {
  if (font_ != nullptr) {
    ::DeleteObject(font_);
    font_ = nullptr;
  }
  if (open_) delete this;
}
