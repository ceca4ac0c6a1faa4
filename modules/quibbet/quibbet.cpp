// Quibbet.dll: the waiting box. Each box is a small top-most window with one line of
// text and a mark that runs along a track beneath it. The window lives in a thread of
// its own, so the mark keeps moving while the caller is busy; the thread holds a
// reference to this library until it has ended, so the caller may unload the library
// right after closing the box.
#include <windows.h>

#include <cstring>
#include <map>
#include <string>

#include "modules/quibbet/quibbet_api.h"
#include "messages/messages.h"

namespace {

constexpr int kWidth = 380;
constexpr int kHeight = 92;
constexpr int kTrackMargin = 24;
constexpr int kTrackHeight = 10;
constexpr int kMarkWidth = 64;
constexpr int kStep = 5;              // pixels per tick
constexpr UINT kTickMs = 40;
constexpr UINT_PTR kTimerId = 1;
constexpr UINT kSetTextMessage = messages::window::kWaitingBoxSetText;  // wParam: const char* text
constexpr COLORREF kBack = RGB(240, 243, 245);
constexpr COLORREF kTrack = RGB(214, 220, 228);
constexpr COLORREF kMark = RGB(31, 95, 168);
constexpr COLORREF kText = RGB(0, 0, 0);

struct Box {
  HANDLE thread = nullptr;
  HWND window = nullptr;
};

// The boxes by handle; used on the caller's thread only.
std::map<int32_t, Box> g_boxes;
int32_t g_lastHandle = 0;

// What a box window keeps (GWLP_USERDATA).
struct BoxState {
  std::string text;
  int mark = 0;  // left edge of the mark inside the track
  HFONT font = nullptr;
};

struct StartInfo {
  std::string text;
  HANDLE ready = nullptr;
  HWND window = nullptr;
};

HMODULE ThisModule() {
  HMODULE module = nullptr;
  ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&ThisModule), &module);
  return module;
}

RECT TrackRect(const RECT& client) {
  return RECT{kTrackMargin, client.bottom - 16 - kTrackHeight, client.right - kTrackMargin,
              client.bottom - 16};
}

void Paint(HWND hwnd, const BoxState& state) {
  PAINTSTRUCT ps;
  HDC target = ::BeginPaint(hwnd, &ps);
  RECT client;
  ::GetClientRect(hwnd, &client);
  // Painted off screen first, so that the moving mark does not flicker.
  HDC dc = ::CreateCompatibleDC(target);
  HBITMAP bitmap = ::CreateCompatibleBitmap(target, client.right, client.bottom);
  HGDIOBJ oldBitmap = ::SelectObject(dc, bitmap);
  HBRUSH back = ::CreateSolidBrush(kBack);
  ::FillRect(dc, &client, back);
  ::DeleteObject(back);

  RECT textArea{12, 10, client.right - 12, client.bottom - 34};
  HGDIOBJ oldFont = ::SelectObject(dc, state.font);
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, kText);
  ::DrawTextA(dc, state.text.c_str(), -1, &textArea,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  ::SelectObject(dc, oldFont);

  const RECT track = TrackRect(client);
  HBRUSH trackBrush = ::CreateSolidBrush(kTrack);
  ::FillRect(dc, &track, trackBrush);
  ::DeleteObject(trackBrush);
  RECT mark{track.left + state.mark, track.top, track.left + state.mark + kMarkWidth, track.bottom};
  if (mark.right > track.right) mark.right = track.right;
  HBRUSH markBrush = ::CreateSolidBrush(kMark);
  ::FillRect(dc, &mark, markBrush);
  ::DeleteObject(markBrush);

  ::BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
  ::SelectObject(dc, oldBitmap);
  ::DeleteObject(bitmap);
  ::DeleteDC(dc);
  ::EndPaint(hwnd, &ps);
}

LRESULT CALLBACK BoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<BoxState*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  switch (message) {
    case WM_CREATE: {
      auto* created = static_cast<BoxState*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
      ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
      ::SetTimer(hwnd, kTimerId, kTickMs, nullptr);
      return 0;
    }
    case WM_TIMER:
      if (state != nullptr && wParam == kTimerId) {
        RECT client;
        ::GetClientRect(hwnd, &client);
        const RECT track = TrackRect(client);
        state->mark += kStep;
        if (state->mark >= track.right - track.left) state->mark = 0;  // round again
        ::InvalidateRect(hwnd, &track, FALSE);
      }
      return 0;
    case kSetTextMessage:
      if (state != nullptr) {
        state->text = reinterpret_cast<const char*>(wParam);
        // The window's own text too, for anyone who reads windows rather than pixels.
        ::SetWindowTextA(hwnd, state->text.c_str());
        ::InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    case kQuibbetGetMarkPosition:
      return state != nullptr ? state->mark : -1;
    case WM_NCHITTEST:
      return HTCAPTION;  // the box can be dragged aside
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      if (state != nullptr) {
        Paint(hwnd, *state);
        return 0;
      }
      break;
    case WM_CLOSE:
      ::DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      ::KillTimer(hwnd, kTimerId);
      ::PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return ::DefWindowProcA(hwnd, message, wParam, lParam);
}

bool RegisterBoxClass(HMODULE module) {
  WNDCLASSA existing;
  if (::GetClassInfoA(module, kQuibbetWindowClass, &existing)) return true;
  WNDCLASSA wc{};
  wc.lpfnWndProc = BoxProc;
  wc.hInstance = module;
  wc.hCursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT));
  wc.lpszClassName = kQuibbetWindowClass;
  return ::RegisterClassA(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

DWORD WINAPI BoxThread(void* parameter) {
  auto* start = static_cast<StartInfo*>(parameter);
  // This thread keeps the library loaded until it has ended.
  HMODULE pinned = nullptr;
  ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                       reinterpret_cast<LPCSTR>(&BoxThread), &pinned);
  HMODULE module = ThisModule();
  BoxState state;
  state.text = start->text;
  state.font = ::CreateFontA(-14, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_SWISS, "宋体");
  HWND window = nullptr;
  if (RegisterBoxClass(module)) {
    RECT work;
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    window = ::CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kQuibbetWindowClass,
                               state.text.c_str(),
                               WS_POPUP | WS_BORDER,
                               work.left + (work.right - work.left - kWidth) / 2,
                               work.top + (work.bottom - work.top - kHeight) / 2, kWidth, kHeight,
                               nullptr, nullptr, module, &state);
  }
  if (window != nullptr) {
    ::ShowWindow(window, SW_SHOWNOACTIVATE);
    ::UpdateWindow(window);
  }
  // The box is on the screen when the caller goes on.
  start->window = window;
  ::SetEvent(start->ready);  // start is the caller's and gone after this
  if (window != nullptr) {
    MSG msg;
    while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
  }
  if (state.font != nullptr) ::DeleteObject(state.font);
  if (pinned != nullptr) ::FreeLibraryAndExitThread(pinned, 0);
  return 0;
}

int32_t OpenBox(const char* text) {
  StartInfo start;
  start.text = text;
  start.ready = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (start.ready == nullptr) return 0;
  HANDLE thread = ::CreateThread(nullptr, 0, BoxThread, &start, 0, nullptr);
  if (thread == nullptr) {
    ::CloseHandle(start.ready);
    return 0;
  }
  ::WaitForSingleObject(start.ready, INFINITE);
  ::CloseHandle(start.ready);
  if (start.window == nullptr) {
    ::WaitForSingleObject(thread, INFINITE);
    ::CloseHandle(thread);
    return 0;
  }
  const int32_t handle = ++g_lastHandle;
  g_boxes[handle] = Box{thread, start.window};
  return handle;
}

void CloseBox(std::map<int32_t, Box>::iterator box) {
  ::PostMessageA(box->second.window, WM_CLOSE, 0, 0);
  // The thread ends once its window is gone; the library must outlive it.
  ::WaitForSingleObject(box->second.thread, INFINITE);
  ::CloseHandle(box->second.thread);
  g_boxes.erase(box);
}

}  // namespace

extern "C" __declspec(dllexport) int32_t QUIBBET_CALL QuibbetSetText(int32_t handle, const char* text) {
  auto box = g_boxes.find(handle);
  if (text == nullptr || text[0] == '\0') {
    if (box != g_boxes.end()) CloseBox(box);
    return 0;
  }
  if (box != g_boxes.end() && ::IsWindow(box->second.window)) {
    ::SendMessageA(box->second.window, kSetTextMessage, reinterpret_cast<WPARAM>(text), 0);
    return handle;
  }
  if (box != g_boxes.end()) CloseBox(box);  // its window went away (closed from outside)
  return OpenBox(text);
}
