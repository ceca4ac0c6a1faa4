// A user's mouse and keyboard: input put into the system's input queue as the hardware
// puts it, from where it reaches the window under the cursor or the one with the focus
// (unlike posted messages, which go to a window named by the sender). Header-only: the
// end-to-end probe module and the driver program use it without the test kit's library.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <string>

namespace user_input {

// A left click at a point of the screen.
inline void ClickAt(POINT screen) {
  const int width = ::GetSystemMetrics(SM_CXSCREEN), height = ::GetSystemMetrics(SM_CYSCREEN);
  INPUT input[3] = {};
  for (INPUT& i : input) {
    i.type = INPUT_MOUSE;
    i.mi.dx = static_cast<LONG>((screen.x * 65536 + width / 2) / width);
    i.mi.dy = static_cast<LONG>((screen.y * 65536 + height / 2) / height);
    i.mi.dwFlags = MOUSEEVENTF_ABSOLUTE;
  }
  input[0].mi.dwFlags |= MOUSEEVENTF_MOVE;
  input[1].mi.dwFlags |= MOUSEEVENTF_LEFTDOWN;
  input[2].mi.dwFlags |= MOUSEEVENTF_LEFTUP;
  ::SendInput(3, input, sizeof(INPUT));
}

// The middle of a window, on the screen.
inline POINT CentreOf(HWND window) {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

inline void ClickOn(HWND window) { ClickAt(CentreOf(window)); }

// Keys pressed in the order given and released in the reverse order: {VK_SHIFT, VK_TAB}
// is Shift+Tab.
inline void PressKeys(std::initializer_list<WORD> keys) {
  INPUT input[8] = {};
  UINT count = 0;
  for (const WORD key : keys) {
    if (count >= 4) break;
    input[count].type = INPUT_KEYBOARD;
    input[count].ki.wVk = key;
    ++count;
  }
  for (UINT k = 0; k < count; ++k) {
    input[count + k] = input[count - 1 - k];
    input[count + k].ki.dwFlags = KEYEVENTF_KEYUP;
  }
  ::SendInput(count * 2, input, sizeof(INPUT));
}

inline void PressKey(WORD key) { PressKeys({key}); }

// Types text (ASCII) into the window with the focus as the keyboard's characters.
inline void TypeKeys(const std::string& text) {
  for (const char c : text) {
    INPUT input[2] = {};
    for (INPUT& i : input) {
      i.type = INPUT_KEYBOARD;
      i.ki.wScan = static_cast<WORD>(static_cast<unsigned char>(c));
      i.ki.dwFlags = KEYEVENTF_UNICODE;
    }
    input[1].ki.dwFlags |= KEYEVENTF_KEYUP;
    ::SendInput(2, input, sizeof(INPUT));
  }
}

// Selects the whole text of the focused edit: End, then Shift+Home.
inline void SelectAllKeys() {
  PressKey(VK_END);
  PressKeys({VK_SHIFT, VK_HOME});
}

// The window with the keyboard's focus on a thread (of any process).
inline HWND FocusOf(DWORD thread) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  return ::GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
}

}  // namespace user_input
