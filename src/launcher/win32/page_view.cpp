#include "launcher/win32/page_view.h"

#include <cstdio>

#include "launcher/core/launcher_texts.h"
#include "launcher/core/page_text.h"
#include "launcher/win32/link_control.h"
#include "launcher/win32/text_codec.h"
#include "webclient/web_fetch.h"

namespace launcher {
namespace {

constexpr UINT kPageRead = WM_APP + 1;  // wParam: generation, lParam: PageText* or null
constexpr std::size_t kMaxPageBytes = 512 * 1024;
constexpr int kMargin = 6;
constexpr int kLinkHeight = 18;

struct PageData {
  PageViewState state;
  unsigned generation = 0;
  bool finished = false;  // the worker has answered for this address
  HWND browser = nullptr;
  RECT linkRect{};
};

PageData* Data(HWND view) {
  return reinterpret_cast<PageData*>(::GetWindowLongPtrA(view, GWLP_USERDATA));
}

bool IsWebAddress(const std::string& address) {
  return address.compare(0, 7, "http://") == 0 || address.compare(0, 8, "https://") == 0;
}

struct ReadJob {
  HWND view;
  unsigned generation;
  std::string address;
  DWORD timeoutMs;
};

// Reads the page and posts what it shows to the view (or drops it when the view is gone).
DWORD WINAPI ReadPage(void* parameter) {
  ReadJob* job = static_cast<ReadJob*>(parameter);
  std::string bytes;
  bool read = false;
  if (IsWebAddress(job->address)) {
    web::Limits limits;
    limits.timeoutMs = job->timeoutMs;
    limits.maxBytes = kMaxPageBytes;
    web::Response response = web::Get(job->address, limits);
    read = response.outcome == web::Outcome::Ok;
    bytes.swap(response.body);
  } else {
    HANDLE file = ::CreateFileA(job->address.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      const DWORD size = ::GetFileSize(file, nullptr);
      if (size != INVALID_FILE_SIZE && size <= kMaxPageBytes) {
        bytes.resize(size);
        DWORD got = 0;
        read = ::ReadFile(file, bytes.data(), size, &got, nullptr) && got == size;
      }
      ::CloseHandle(file);
    }
  }
  PageText* page = nullptr;
  if (read) {
    const std::optional<std::wstring> text = DecodeDocument(bytes, false);
    if (text) page = new PageText(ExtractPageText(ToGbk(*text)));
  }
  if (!::PostMessageA(job->view, kPageRead, job->generation, reinterpret_cast<LPARAM>(page))) {
    delete page;
  }
  delete job;
  return 0;
}

void Layout(HWND view, PageData* data) {
  RECT client;
  ::GetClientRect(view, &client);
  if (data->browser) {
    ::MoveWindow(data->browser, 0, 0, client.right, client.bottom, TRUE);
  }
  data->linkRect = {kMargin, client.bottom - kMargin - kLinkHeight, client.right - kMargin,
                    client.bottom - kMargin};
}

void Paint(HWND view, PageData* data) {
  PAINTSTRUCT paint;
  HDC dc = ::BeginPaint(view, &paint);
  RECT client;
  ::GetClientRect(view, &client);
  ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  ::FrameRect(dc, &client, ::GetSysColorBrush(COLOR_BTNSHADOW));
  if (!data->browser) {
    HFONT base = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    LOGFONTA face{};
    ::GetObjectA(base, sizeof face, &face);
    face.lfWeight = FW_BOLD;
    HFONT bold = ::CreateFontIndirectA(&face);
    face.lfWeight = FW_NORMAL;
    face.lfUnderline = TRUE;
    HFONT underlined = ::CreateFontIndirectA(&face);
    ::SetBkMode(dc, TRANSPARENT);
    RECT area = {kMargin, kMargin, client.right - kMargin, data->linkRect.top - 2};
    const PageViewState& state = data->state;
    std::string title = state.title;
    std::string text = state.text;
    if (!state.address.empty() && !data->finished) text = text::kPageLoading;
    if (title.empty() && text.empty()) text = text::kPageUnreadable;
    HGDIOBJ old = ::SelectObject(dc, bold);
    ::SetTextColor(dc, RGB(0, 0, 0));
    if (!title.empty()) {
      RECT titleRect = area;
      ::DrawTextA(dc, title.c_str(), -1, &titleRect, DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
      area.top += 20;
    }
    ::SelectObject(dc, base);
    ::SetTextColor(dc, RGB(40, 40, 40));
    ::DrawTextA(dc, text.c_str(), -1, &area, DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
    if (!state.address.empty()) {
      ::SelectObject(dc, underlined);
      ::SetTextColor(dc, RGB(0, 0, 204));
      RECT link = data->linkRect;
      ::DrawTextA(dc, text::kOpenInBrowser, -1, &link, DT_SINGLELINE | DT_NOPREFIX);
    }
    ::SelectObject(dc, old);
    ::DeleteObject(bold);
    ::DeleteObject(underlined);
  }
  ::EndPaint(view, &paint);
}

LRESULT CALLBACK PageProc(HWND view, UINT message, WPARAM wParam, LPARAM lParam) {
  PageData* data = Data(view);
  switch (message) {
    case WM_NCCREATE:
      ::SetWindowLongPtrA(view, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new PageData));
      break;
    case WM_NCDESTROY:
      delete data;
      ::SetWindowLongPtrA(view, GWLP_USERDATA, 0);
      break;
    case WM_SIZE:
      if (data) {
        Layout(view, data);
        ::InvalidateRect(view, nullptr, FALSE);
      }
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      if (data) {
        Paint(view, data);
        return 0;
      }
      break;
    case WM_SETCURSOR:
      if (data && !data->browser) {
        POINT at;
        ::GetCursorPos(&at);
        ::ScreenToClient(view, &at);
        if (!data->state.address.empty() && ::PtInRect(&data->linkRect, at)) {
          ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
          return TRUE;
        }
      }
      break;
    case WM_LBUTTONUP:
      if (data && !data->browser) {
        POINT at = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        if (::PtInRect(&data->linkRect, at)) OpenAddress(data->state.address);
      }
      return 0;
    case kPageRead: {
      PageText* page = reinterpret_cast<PageText*>(lParam);
      if (data && wParam == data->generation) {
        data->finished = true;
        data->state.loaded = page != nullptr;
        data->state.title = page ? page->title : "";
        data->state.text = page ? page->text : "";
        ::InvalidateRect(view, nullptr, FALSE);
      }
      delete page;
      return 0;
    }
  }
  return ::DefWindowProcA(view, message, wParam, lParam);
}

bool RunningOnWine() {
  HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
  return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}

}  // namespace

bool HtmlEngineAvailable() {
  static int available = -1;
  if (available >= 0) return available == 1;
  available = 0;
  if (RunningOnWine()) {
    // Wine shows pages only with its browser add-on installed.
    char gecko[MAX_PATH] = {};
    ::GetSystemWindowsDirectoryA(gecko, MAX_PATH);
    std::string path = std::string(gecko) + "\\system32\\gecko";
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  }
  // The HTML document of the system's engine.
  const CLSID kHtmlDocument = {0x25336920, 0x03f9, 0x11cf, {0x8f, 0xd0, 0x00, 0xaa, 0x00, 0x68, 0x6f, 0x13}};
  IUnknown* document = nullptr;
  if (SUCCEEDED(::CoCreateInstance(kHtmlDocument, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                   reinterpret_cast<void**>(&document))) && document) {
    document->Release();
    // The browser control is hosted through the system's ActiveX host window class.
    HMODULE atl = ::LoadLibraryA("atl.dll");
    using Init = BOOL(WINAPI*)();
    Init init = atl ? reinterpret_cast<Init>(::GetProcAddress(atl, "AtlAxWinInit")) : nullptr;
    if (init && init()) available = 1;
  }
  return available == 1;
}

void RegisterPageClass(HINSTANCE instance) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = PageProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kPageClass;
  ::RegisterClassA(&windowClass);
}

HWND CreatePageView(HWND parent, int id, const RECT& where) {
  return ::CreateWindowExA(0, kPageClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, where.left,
                           where.top, where.right - where.left, where.bottom - where.top, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           reinterpret_cast<HINSTANCE>(::GetWindowLongPtrA(parent, GWLP_HINSTANCE)),
                           nullptr);
}

void SetPageAddress(HWND view, const std::string& address, DWORD timeoutMs) {
  PageData* data = Data(view);
  if (!data) return;
  ++data->generation;
  data->state = PageViewState();
  data->finished = false;
  data->state.address = address;
  if (data->browser) {
    ::DestroyWindow(data->browser);
    data->browser = nullptr;
  }
  if (!address.empty() && HtmlEngineAvailable()) {
    RECT client;
    ::GetClientRect(view, &client);
    // The host window creates the browser control and navigates to its window text.
    data->browser = ::CreateWindowExA(0, "AtlAxWin", address.c_str(), WS_CHILD | WS_VISIBLE, 0, 0,
                                      client.right, client.bottom, view, nullptr,
                                      reinterpret_cast<HINSTANCE>(::GetWindowLongPtrA(view, GWLP_HINSTANCE)),
                                      nullptr);
    data->state.browser = data->browser != nullptr;
  }
  Layout(view, data);
  if (!data->browser && !address.empty()) {
    ReadJob* job = new ReadJob{view, data->generation, address, timeoutMs};
    HANDLE thread = ::CreateThread(nullptr, 0, ReadPage, job, 0, nullptr);
    if (thread) {
      ::CloseHandle(thread);
    } else {
      delete job;
    }
  }
  ::InvalidateRect(view, nullptr, FALSE);
}

PageViewState PageState(HWND view) {
  PageData* data = Data(view);
  return data ? data->state : PageViewState();
}

}  // namespace launcher
