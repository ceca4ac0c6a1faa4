#include "launcher/win32/link_control.h"

#include <shellapi.h>

namespace launcher {
namespace {

struct LinkData {
  std::string address;
  bool hover = false;
};

LinkData* Data(HWND link) {
  return reinterpret_cast<LinkData*>(::GetWindowLongPtrA(link, GWLP_USERDATA));
}

HFONT LinkFont(HWND link) {
  static HFONT font = nullptr;
  if (!font) {
    LOGFONTA face{};
    HFONT parentFont = reinterpret_cast<HFONT>(::SendMessageA(::GetParent(link), WM_GETFONT, 0, 0));
    ::GetObjectA(parentFont ? parentFont : ::GetStockObject(DEFAULT_GUI_FONT), sizeof face, &face);
    face.lfUnderline = TRUE;
    font = ::CreateFontIndirectA(&face);
  }
  return font;
}

LRESULT CALLBACK LinkProc(HWND link, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE:
      ::SetWindowLongPtrA(link, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new LinkData));
      break;
    case WM_NCDESTROY:
      delete Data(link);
      ::SetWindowLongPtrA(link, GWLP_USERDATA, 0);
      break;
    case WM_SETTEXT: {
      const LRESULT result = ::DefWindowProcA(link, message, wParam, lParam);
      ::InvalidateRect(link, nullptr, TRUE);
      return result;
    }
    case WM_SETCURSOR:
      ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
      return TRUE;
    case WM_LBUTTONUP:
      if (LinkData* data = Data(link)) OpenAddress(data->address);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = ::BeginPaint(link, &paint);
      RECT client;
      ::GetClientRect(link, &client);
      // The parent's background, as a static control would have it.
      HBRUSH brush = reinterpret_cast<HBRUSH>(
          ::SendMessageA(::GetParent(link), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                         reinterpret_cast<LPARAM>(link)));
      ::FillRect(dc, &client, brush ? brush : ::GetSysColorBrush(COLOR_BTNFACE));
      char text[512] = {};
      ::GetWindowTextA(link, text, sizeof text);
      HGDIOBJ old = ::SelectObject(dc, LinkFont(link));
      ::SetBkMode(dc, TRANSPARENT);
      ::SetTextColor(dc, RGB(0, 0, 204));
      ::DrawTextA(dc, text, -1, &client, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
      ::SelectObject(dc, old);
      ::EndPaint(link, &paint);
      return 0;
    }
  }
  return ::DefWindowProcA(link, message, wParam, lParam);
}

}  // namespace

void RegisterLinkClass(HINSTANCE instance) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = LinkProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = ::LoadCursor(nullptr, IDC_HAND);
  windowClass.lpszClassName = kLinkClass;
  ::RegisterClassA(&windowClass);
}

HWND CreateLink(HWND parent, int id, const std::string& title, const RECT& where) {
  return ::CreateWindowExA(0, kLinkClass, title.c_str(), WS_CHILD | WS_VISIBLE, where.left, where.top,
                           where.right - where.left, where.bottom - where.top, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           reinterpret_cast<HINSTANCE>(::GetWindowLongPtrA(parent, GWLP_HINSTANCE)),
                           nullptr);
}

void SetLinkTitle(HWND link, const std::string& title) { ::SetWindowTextA(link, title.c_str()); }

void SetLinkAddress(HWND link, const std::string& address) {
  if (LinkData* data = Data(link)) data->address = address;
}

std::string LinkAddress(HWND link) {
  LinkData* data = Data(link);
  return data ? data->address : std::string();
}

void OpenAddress(const std::string& address) {
  if (address.empty()) return;
  ::ShellExecuteA(nullptr, "open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace launcher
