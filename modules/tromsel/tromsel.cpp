// Tromsel.dll: the message box. A modal dialog built at run time and sized to its text:
// an optional system icon, the text (its line breaks kept, long lines wrapped) and one or
// two buttons, the focused one marked as the default.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "modules/tromsel/tromsel_api.h"

namespace {

// Layout sizes in client pixels, used by Build to place the icon, the text and the buttons.
constexpr int kMargin = 16;
constexpr int kGap = 12;
constexpr int kMaxTextWidth = 720;   // a 110-byte line of the host's wrapped texts fits
constexpr int kMinTextWidth = 200;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 26;
constexpr int kIconSize = 32;
constexpr int kFirstButtonId = 1001;
constexpr int kSecondButtonId = 1002;
constexpr int kTextId = 1003;
constexpr int kIconId = 1004;

// Each handle that TromselCreate gave out, with its callback. TromselShow looks the handle up
// before the box opens and again after it closes.
std::map<int32_t, TromselCallback> g_handles;
// Handles count up from 1 and are never reused, so 0 is never a handle.
int32_t g_lastHandle = 0;

// Lives on TromselShow's stack for the whole modal loop. Its address reaches Build as the dialog's
// init parameter. TromselShow makes the font and deletes it after the box closes.
struct ShowRequest {
  int icon;
  int focused;
  std::string title;
  std::string text;
  std::string first;
  std::string second;
  HFONT font = nullptr;
};

// An address of 0 gives an empty string. An empty first-button text then becomes "OK", and an
// empty second-button text leaves no second button.
std::string Text(intptr_t address) {
  return address != 0 ? std::string(reinterpret_cast<const char*>(address)) : std::string();
}

// Finds the DLL that holds this function from the function's own address, without adding a
// reference. The box and its controls are then made with this DLL's instance.
HMODULE ThisModule() {
  HMODULE module = nullptr;
  ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&ThisModule), &module);
  return module;
}

// Any value other than 1 to 4 gives null, and Build then leaves no room for an icon.
LPCSTR SystemIcon(int icon) {
  switch (icon) {
    case 1: return reinterpret_cast<LPCSTR>(IDI_INFORMATION);
    case 2: return reinterpret_cast<LPCSTR>(IDI_WARNING);
    case 3: return reinterpret_cast<LPCSTR>(IDI_ERROR);
    case 4: return reinterpret_cast<LPCSTR>(IDI_QUESTION);
    default: return nullptr;
  }
}

// Made at 10x10 at the origin; Build moves each control once the sizes are known. FALSE skips a
// redraw, since the box is not shown yet.
HWND MakeControl(HWND dialog, const char* cls, const char* text, DWORD style, int id, HFONT font) {
  HWND control = ::CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10,
                                   dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                   ThisModule(), nullptr);
  ::SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return control;
}

// Creates the controls and sizes the box around its text.
void Build(HWND dialog, ShowRequest& request) {
  ::SetWindowTextA(dialog, request.title.c_str());
  const LPCSTR iconName = SystemIcon(request.icon);
  const bool twoButtons = !request.second.empty();

  HDC dc = ::GetDC(dialog);
  HGDIOBJ old = ::SelectObject(dc, request.font);
  // With DT_CALCRECT and DT_WORDBREAK, lines wrap at kMaxTextWidth; right shrinks to the widest
  // line and bottom grows to the height of all lines. The static control's font is selected so the
  // measure matches what it draws.
  RECT measured{0, 0, kMaxTextWidth, 0};
  ::DrawTextA(dc, request.text.c_str(), -1, &measured,
              DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX | DT_EDITCONTROL);
  ::SelectObject(dc, old);
  ::ReleaseDC(dialog, dc);
  // Example: a line measured 90 pixels wide gets 200 + 4 = 204.
  const int textWidth = std::max<int>(measured.right, kMinTextWidth) + 4;
  // The text is at least as tall as the icon, so the buttons start below the icon.
  const int textHeight = std::max<int>(measured.bottom, iconName != nullptr ? kIconSize : 0);

  const int textLeft = kMargin + (iconName != nullptr ? kIconSize + kGap : 0);
  const int buttonsWidth = twoButtons ? 2 * kButtonWidth + kGap : kButtonWidth;
  // Example with an icon and text measured 300 wide: textLeft 16+32+12 = 60 and textWidth 304, so
  // the width is max(60+304+16, 172+32) = 380.
  const int clientWidth = std::max(textLeft + textWidth + kMargin, buttonsWidth + 2 * kMargin);
  const int buttonTop = kMargin + textHeight + kMargin;
  // Example: a text height of 32 puts the buttons at 64 and makes the client area 64+26+16 = 106
  // high.
  const int clientHeight = buttonTop + kButtonHeight + kMargin;

  if (iconName != nullptr) {
    HWND icon = MakeControl(dialog, "STATIC", "", SS_ICON, kIconId, request.font);
    ::SendMessageA(icon, STM_SETICON, reinterpret_cast<WPARAM>(::LoadIconA(nullptr, iconName)), 0);
    ::MoveWindow(icon, kMargin, kMargin, kIconSize, kIconSize, FALSE);
  }
  HWND text = MakeControl(dialog, "STATIC", request.text.c_str(), SS_LEFT | SS_NOPREFIX, kTextId,
                          request.font);
  ::MoveWindow(text, textLeft, kMargin, textWidth, textHeight, FALSE);

  // Centres the buttons: (380 - 172) / 2 = 104 for two buttons in the example above.
  const int buttonsLeft = (clientWidth - buttonsWidth) / 2;
  // focused 1 picks the second button only when there is one; any other value, or a single button,
  // picks the first.
  const int focused = twoButtons && request.focused == 1 ? kSecondButtonId : kFirstButtonId;
  HWND first = MakeControl(dialog, "BUTTON", request.first.empty() ? "OK" : request.first.c_str(),
                           WS_TABSTOP | (focused == kFirstButtonId ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
                           kFirstButtonId, request.font);
  ::MoveWindow(first, buttonsLeft, buttonTop, kButtonWidth, kButtonHeight, FALSE);
  if (twoButtons) {
    HWND second = MakeControl(dialog, "BUTTON", request.second.c_str(),
                              WS_TABSTOP | (focused == kSecondButtonId ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
                              kSecondButtonId, request.font);
    ::MoveWindow(second, buttonsLeft + kButtonWidth + kGap, buttonTop, kButtonWidth, kButtonHeight,
                 FALSE);
  }
  ::SendMessageA(dialog, DM_SETDEFID, focused, 0);

  // The outer size for that client area, in the middle of the owner (or the screen).
  RECT outer{0, 0, clientWidth, clientHeight};
  ::AdjustWindowRectEx(&outer, static_cast<DWORD>(::GetWindowLongPtrA(dialog, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(::GetWindowLongPtrA(dialog, GWL_EXSTYLE)));
  const int width = outer.right - outer.left;
  const int height = outer.bottom - outer.top;
  RECT area;
  HWND owner = ::GetWindow(dialog, GW_OWNER);
  // Centres over the owner when it is visible and its rectangle can be read; otherwise over the
  // screen's work area.
  if (owner == nullptr || !::IsWindowVisible(owner) || !::GetWindowRect(owner, &area))
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  ::SetWindowPos(dialog, HWND_TOP, area.left + (area.right - area.left - width) / 2,
                 area.top + (area.bottom - area.top - height) / 2, width, height, 0);
  ::SetFocus(::GetDlgItem(dialog, focused));
}

INT_PTR CALLBACK BoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      ::SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
      Build(dialog, *reinterpret_cast<ShowRequest*>(lParam));
      // FALSE stops the dialog manager from moving the focus to its own choice, so the default
      // button that Build focused keeps it.
      return FALSE;  // the focus is set
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORDLG: {
      // Made once, on the first colour message, and kept for the life of the process; every box
      // shares it.
      static HBRUSH back = ::CreateSolidBrush(RGB(240, 243, 245));
      ::SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      return reinterpret_cast<INT_PTR>(back);
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kFirstButtonId:
          ::EndDialog(dialog, 1);
          return TRUE;
        case kSecondButtonId:
          ::EndDialog(dialog, 2);
          return TRUE;
        // The dialog manager sends IDCANCEL for Esc and for the close box. These three EndDialog
        // values are the answers TromselShow returns.
        case IDCANCEL:  // Esc or the close box
          ::EndDialog(dialog, 0);
          return TRUE;
        default:
          break;
      }
      break;
    default:
      break;
  }
  // FALSE leaves every other message to the dialog manager's default handling.
  return FALSE;
}

// An empty dialog template: the fixed header (style, extended style, no items, position
// and size 0) followed by no menu, the standard class and no title. The controls are
// made in WM_INITDIALOG.
struct alignas(4) EmptyTemplate {
  // DLGTEMPLATE takes 18 bytes (9 words). With the words for menu, class and title, that makes 12.
  // alignas(4) gives the DWORD alignment a dialog template needs.
  WORD words[12] = {};

  EmptyTemplate(DWORD style, DWORD extendedStyle) {
    std::memcpy(&words[0], &style, sizeof style);
    // The style fills words 0 and 1 and the extended style words 2 and 3. The zeros left over give
    // no items, position and size 0, and the three empty words.
    std::memcpy(&words[2], &extendedStyle, sizeof extendedStyle);
  }
  const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words); }
};

}  // namespace

extern "C" __declspec(dllexport) int32_t TROMSEL_CALL TromselCreate(TromselCallback callback,
                                                                    intptr_t, intptr_t) {
  // Stops before ++ could overflow, and answers 0, which is never a handle.
  if (g_lastHandle == INT32_MAX) return 0;
  const int32_t handle = ++g_lastHandle;
  // A null callback is stored too; TromselShow then calls nothing.
  g_handles[handle] = callback;
  return handle;
}

extern "C" __declspec(dllexport) void TROMSEL_CALL TromselDestroy(int32_t handle) {
  // Erasing an unknown key, 0 included, does nothing.
  g_handles.erase(handle);
}

extern "C" __declspec(dllexport) intptr_t TROMSEL_CALL TromselShow(
    int32_t handle, intptr_t owner, intptr_t icon, intptr_t focused, intptr_t title,
    intptr_t text, intptr_t firstButton, intptr_t secondButton, intptr_t, intptr_t, intptr_t,
    intptr_t, intptr_t, intptr_t, intptr_t) {
  auto found = g_handles.find(handle);
  // An unknown handle shows no box and calls no callback.
  if (found == g_handles.end()) return -1;
  ShowRequest request{static_cast<int>(icon), static_cast<int>(focused), Text(title), Text(text),
                      Text(firstButton), Text(secondButton)};
  // -12 asks for a 12-pixel character height. If the font cannot be made, the handle is null and
  // is not deleted.
  request.font = ::CreateFontA(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET,
                               OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                               DEFAULT_PITCH | FF_SWISS, "宋体");
  const EmptyTemplate box(DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_DLGMODALFRAME);
  // With owner 0 and no active window, the box has no owner and is centred on the work area.
  HWND ownerWindow = owner != 0 ? reinterpret_cast<HWND>(owner) : ::GetActiveWindow();
  // Runs the modal loop and returns only after EndDialog, or -1 when the box cannot be made.
  const INT_PTR answer = ::DialogBoxIndirectParamA(ThisModule(), box.get(), ownerWindow, BoxProc,
                                                   reinterpret_cast<LPARAM>(&request));
  if (request.font != nullptr) ::DeleteObject(request.font);
  const intptr_t result = answer < 0 ? -1 : answer;
  // The callback may have been replaced or the handle destroyed while the box was open.
  found = g_handles.find(handle);
  // The callback gets event 1 and the same answer that TromselShow returns.
  if (found != g_handles.end() && found->second != nullptr)
    found->second(handle, kTromselEventClosed, result, 0, 0, 0);
  return result;
}
