/*
 * Builds and runs the hub's main window. StatusBoard keeps the status-area texts under a lock so
 * any thread may set them, and FrameWindow::Refresh shows a text directly on the window's own
 * thread or posts kRefreshText so the window's thread shows it. Create registers the classes,
 * places the window as the layout ini last kept it, lets WM_CREATE build the controls and then
 * attaches the query tabs; RunLoop pumps messages until WM_NCDESTROY clears hwnd_. The marquee is
 * a private window class scrolled by a timer, and WM_DESTROY writes the layout back.
 */
#include "frame_window.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>

#include "bus/bus_value.h"
#include "bus/param_list.h"
#include "framework/application.h"
#include "frame_ids.h"
#include "messages/messages.h"
#include "modules/resources/resource_ids.h"

namespace {
// Posted to the window by another thread: show the board's text of control wParam.
constexpr UINT kRefreshText = messages::window::kFrameRefreshText;
// At 40 ms and 2 pixels a step the marquee moves 50 pixels a second.
constexpr UINT_PTR kMarqueeTimer = 1;
constexpr UINT kMarqueeStepMs = 40;
constexpr int kMarqueeStepPixels = 2;
// OnCopyData refuses WM_COPYDATA blocks of any other size.
constexpr int kCommandRecordSize = 796;

constexpr int kLineHeight = 20;
constexpr int kStatusHeight = 22;
constexpr int kToolbarHeight = 26;
constexpr int kHintColumns = 4;  // the eight hint lines: two rows of four above the status bar

// The 行情 menu's group items: command kGroupCommandFirst + group index.
constexpr int kGroupCommandFirst = 5300;
constexpr int kGroupCommandLimit = 5499;
constexpr int kQuoteMenuPosition = 1;  // 系统, 行情, 帮助

constexpr char kLayoutSection[] = "QuoteBoard";
// The query tabs under the board: their height unless Frame.ini keeps another, the bar
// that drags their border, and what the board keeps at least.
constexpr int kDefaultQueryHeight = 220;
constexpr int kSplitBarHeight = 5;
constexpr int kMinBoardHeight = 80;
constexpr int kMinQueryHeight = 60;

int ReadInt(const std::string& ini, const char* key, int fallback) {
  return static_cast<int>(::GetPrivateProfileIntA(kLayoutSection, key, fallback, ini.c_str()));
}
void WriteInt(const std::string& ini, const char* key, long value) {
  ::WritePrivateProfileStringA(kLayoutSection, key, std::to_string(value).c_str(), ini.c_str());
}

// The marquee's text at its offset, on the background its parent gives.
void PaintMarquee(HWND hwnd, HDC dc) {
  RECT client;
  ::GetClientRect(hwnd, &client);
  // The parent answers as it does for its hint lines: it sets the text colour on dc and returns
  // the hint brush; black is used if it returns none.
  HWND parent = ::GetParent(hwnd);
  // The parent gives colours as for a static control.
  HBRUSH brush = reinterpret_cast<HBRUSH>(
      ::SendMessageA(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
  ::FillRect(dc, &client, brush ? brush : static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
  int length = ::GetWindowTextLengthA(hwnd);
  if (length > 0) {
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    ::GetWindowTextA(hwnd, text.data(), length + 1);
    // The font comes from GWLP_USERDATA, where WM_SETFONT put it.
    HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA)));
    ::SetBkMode(dc, TRANSPARENT);
    // The text starts at the offset kept in the extra bytes; the right edge is pushed far out so a
    // text wider than the window is not cut at the rectangle's edge while it scrolls in.
    RECT where = client;
    where.left = static_cast<LONG>(::GetWindowLongPtrA(hwnd, 0));
    where.right = client.right + 4096;
    ::DrawTextA(dc, text.c_str(), length, &where, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    ::SelectObject(dc, old);
  }
}

// The marquee: its window text scrolls from right to left, starting at the left edge
// each time a new text is set. GWLP_USERDATA holds the font, extra bytes the offset.
LRESULT CALLBACK MarqueeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // A new marquee starts its text 4 pixels from the left edge and steps on the timer.
    case WM_CREATE:
      ::SetWindowLongPtrA(hwnd, 0, 4);
      ::SetTimer(hwnd, kMarqueeTimer, kMarqueeStepMs, nullptr);
      return 0;
    case WM_DESTROY:
      ::KillTimer(hwnd, kMarqueeTimer);
      return 0;
    // The redraw flag in LOWORD(lParam) decides whether the new font is shown at once;
    // CreateControls passes FALSE.
    case WM_SETFONT:
      ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, static_cast<LONG_PTR>(wParam));
      if (LOWORD(lParam)) ::InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return ::GetWindowLongPtrA(hwnd, GWLP_USERDATA);
    // A new text is stored by the default procedure, then scrolling restarts at 4 pixels.
    case WM_SETTEXT: {
      LRESULT result = ::DefWindowProcA(hwnd, message, wParam, lParam);
      ::SetWindowLongPtrA(hwnd, 0, 4);
      ::InvalidateRect(hwnd, nullptr, TRUE);
      return result;
    }
    case WM_TIMER: {
      if (wParam != kMarqueeTimer) break;
      RECT client;
      ::GetClientRect(hwnd, &client);
      int length = ::GetWindowTextLengthA(hwnd);
      if (length == 0) return 0;
      std::string text(static_cast<std::size_t>(length) + 1, '\0');
      ::GetWindowTextA(hwnd, text.data(), length + 1);
      HDC dc = ::GetDC(hwnd);
      HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA)));
      SIZE size{};
      ::GetTextExtentPoint32A(dc, text.c_str(), length, &size);
      ::SelectObject(dc, old);
      ::ReleaseDC(hwnd, dc);
      // The text moves 2 pixels left each tick; once it has left the window entirely it reenters
      // at the right edge. A 300-pixel text starting at 4 passes -300 after 153 ticks (about 6
      // seconds at 40 ms), then restarts at client.right.
      LONG_PTR offset = ::GetWindowLongPtrA(hwnd, 0) - kMarqueeStepPixels;
      if (offset < -size.cx) offset = client.right;
      ::SetWindowLongPtrA(hwnd, 0, offset);
      ::InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;  // painted whole in WM_PAINT
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = ::BeginPaint(hwnd, &paint);
      PaintMarquee(hwnd, dc);
      ::EndPaint(hwnd, &paint);
      return 0;
    }
    // WM_PRINTCLIENT draws into the device context it is given, with no BeginPaint.
    case WM_PRINTCLIENT:
      PaintMarquee(hwnd, reinterpret_cast<HDC>(wParam));
      return 0;
    default:
      break;
  }
  return ::DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

// ---- StatusBoard -------------------------------------------------------------------

const int StatusBoard::kControls[] = {
    frame_ids::kHintFirst + 0, frame_ids::kHintFirst + 1, frame_ids::kHintFirst + 2,
    frame_ids::kHintFirst + 3, frame_ids::kHintFirst + 4, frame_ids::kHintFirst + 5,
    frame_ids::kHintFirst + 6, frame_ids::kHintFirst + 7, frame_ids::kMarquee,
    frame_ids::kTradeStatus,   frame_ids::kQuoteStatus,   frame_ids::kTaskBarInfo};
// Twelve ids: eight hint lines, the marquee, the two indicators and the task bar text; Slot's
// index into texts_ follows this order, and any other id gets -1.
const int StatusBoard::kControlCount = sizeof kControls / sizeof kControls[0];

StatusBoard::StatusBoard() { ::InitializeCriticalSection(&lock_); }
StatusBoard::~StatusBoard() { ::DeleteCriticalSection(&lock_); }

int StatusBoard::Slot(int controlId) {
  for (int i = 0; i < kControlCount; ++i)
    if (kControls[i] == controlId) return i;
  return -1;
}

bool StatusBoard::IsControl(int controlId) { return Slot(controlId) >= 0; }

void StatusBoard::Set(int controlId, const std::string& text) {
  // An id the board does not keep is ignored here, and Get returns an empty text for it.
  int slot = Slot(controlId);
  if (slot < 0) return;
  ::EnterCriticalSection(&lock_);
  texts_[slot] = text;
  ::LeaveCriticalSection(&lock_);
}

std::string StatusBoard::Get(int controlId) const {
  int slot = Slot(controlId);
  if (slot < 0) return std::string();
  ::EnterCriticalSection(&lock_);
  std::string text = texts_[slot];
  ::LeaveCriticalSection(&lock_);
  return text;
}

void StatusBoard::Clear() {
  ::EnterCriticalSection(&lock_);
  for (std::string& text : texts_) text.clear();
  ::LeaveCriticalSection(&lock_);
}

// ---- FrameWindow -------------------------------------------------------------------

FrameWindow::FrameWindow(HINSTANCE instance, StatusBoard& board, BusEntry bus)
    : instance_(instance), board_(board), quotes_(bus), bus_(bus) {
  // The hooks forward to FrameWindow's own hooks, which are checked at each call, so those may be
  // set after construction; a change of groups refills the 行情 menu.
  quotes_.logHook = [this](int level, const std::string& text) { Log(level, text); };
  quotes_.hintHook = [this](const std::string& text) {
    if (orderHintHook) orderHintHook(text);
  };
  quotes_.groupsChangedHook = [this] { FillGroupMenu(); };
}

// The font and brushes belong to FrameWindow; the menu, toolbar and query tabs go with the window
// itself.
FrameWindow::~FrameWindow() {
  if (font_) ::DeleteObject(font_);
  if (windowBrush_) ::DeleteObject(windowBrush_);
  if (hintBrush_) ::DeleteObject(hintBrush_);
  if (statusBrush_) ::DeleteObject(statusBrush_);
}

void FrameWindow::Log(int level, const std::string& text) {
  if (logHook) logHook(level, text);
}

bool FrameWindow::RegisterClasses() {
  WNDCLASSEXA main{};
  main.cbSize = sizeof main;
  main.lpfnWndProc = &FrameWindow::WindowProc;
  main.hInstance = instance_;
  main.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
  main.hIcon = ::LoadIcon(nullptr, IDI_APPLICATION);
  main.lpszClassName = frame_ids::kMainWindowClass;
  // A class already registered, as on a second Create, is accepted.
  if (!::RegisterClassExA(&main) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;

  WNDCLASSEXA marquee{};
  marquee.cbSize = sizeof marquee;
  marquee.lpfnWndProc = MarqueeProc;
  // The marquee's one extra LONG_PTR, at index 0, holds its scroll offset.
  marquee.cbWndExtra = sizeof(LONG_PTR);
  marquee.hInstance = instance_;
  marquee.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
  marquee.lpszClassName = frame_ids::kMarqueeClass;
  if (!::RegisterClassExA(&marquee) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  return true;
}

void FrameWindow::UnregisterClasses(HINSTANCE instance) {
  ::UnregisterClassA(frame_ids::kMainWindowClass, instance);
  ::UnregisterClassA(frame_ids::kMarqueeClass, instance);
}

bool FrameWindow::Create(const std::string& title, const FrameColors& colors, HINSTANCE resources,
                         const std::string& iniPath) {
  // Create fails while a window exists; hwnd_ is cleared only at WM_NCDESTROY.
  if (hwnd_.load() != nullptr) return false;
  colors_ = colors;
  iniPath_ = iniPath;
  title_ = title;
  if (!RegisterClasses()) return false;
  // The font is made once and kept across Create calls; the brushes are remade each time because
  // the colours may differ.
  if (!font_)
    font_ = ::CreateFontA(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_DONTCARE, "宋体");
  if (windowBrush_) ::DeleteObject(windowBrush_);
  if (hintBrush_) ::DeleteObject(hintBrush_);
  if (statusBrush_) ::DeleteObject(statusBrush_);
  windowBrush_ = ::CreateSolidBrush(colors_.windowBack);
  hintBrush_ = ::CreateSolidBrush(colors_.hintBack);
  statusBrush_ = ::CreateSolidBrush(colors_.statusBack);

  resources_ = resources;
  // Without a resource module or its menu the window has no menu bar, and FillGroupMenu does
  // nothing.
  menu_ = resources != nullptr ? ::LoadMenuA(resources, MAKEINTRESOURCEA(IDR_FRAME_MENU)) : nullptr;
  quotes_.SetResources(resources);
  if (menu_ == nullptr) Log(1, "资源模块中没有主窗口菜单，主窗口不显示菜单栏。");

  // The place of the last session, kept on the screen.
  int x = CW_USEDEFAULT, y = CW_USEDEFAULT, width = 1024, height = 700;
  bool maximized = false;
  if (!iniPath_.empty()) {
    const int w = ReadInt(iniPath_, "Width", 0), h = ReadInt(iniPath_, "Height", 0);
    // A saved size below 200 by 150, or none (read as 0), keeps the 1024 by 700 default at a place
    // the system picks.
    if (w >= 200 && h >= 150) {
      const int screenX = ::GetSystemMetrics(SM_XVIRTUALSCREEN), screenY = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
      const int screenW = ::GetSystemMetrics(SM_CXVIRTUALSCREEN), screenH = ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
      width = std::min(w, std::max(screenW, 200));
      height = std::min(h, std::max(screenH, 150));
      // The saved place is kept on the virtual screen: with a 1920 by 1080 screen at 0,0, a saved
      // Width of 2500 becomes 1920 and Left is clamped into 0..0, so 0; a saved Left of -50 with
      // Width 800 becomes 0.
      x = std::clamp(ReadInt(iniPath_, "Left", screenX), screenX, std::max(screenX, screenX + screenW - width));
      y = std::clamp(ReadInt(iniPath_, "Top", screenY), screenY, std::max(screenY, screenY + screenH - height));
    }
    maximized = ReadInt(iniPath_, "Maximized", 0) != 0;
  }
  // A negative saved QueryHeight is read as 0.
  queryHeight_ = iniPath_.empty() ? kDefaultQueryHeight : std::max(ReadInt(iniPath_, "QueryHeight", kDefaultQueryHeight), 0);
  // this goes in as the creation parameter; WindowProc stores it at WM_NCCREATE so later messages
  // reach OnMessage.
  HWND hwnd = ::CreateWindowExA(0, frame_ids::kMainWindowClass, title.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                                x, y, width, height, nullptr, menu_, instance_, this);
  // A menu the failed window never took is destroyed here; otherwise the window destroys it.
  if (hwnd == nullptr) {
    if (menu_ != nullptr) ::DestroyMenu(menu_);
    menu_ = nullptr;
    return false;
  }
  // The tabs are asked for only once the window exists, since the query module gets its handle as
  // their parent.
  AttachQueryTabs(hwnd);
  ::ShowWindow(hwnd, maximized ? SW_SHOWMAXIMIZED : SW_SHOW);
  ::UpdateWindow(hwnd);
  return true;
}

void FrameWindow::CreateControls() {
  // This runs inside WM_CREATE, before hwnd_ is stored, so the handle comes from creating_, set at
  // WM_NCCREATE.
  HWND hwnd = creating_;
  // Each control starts with the board's current text, so texts set before the window existed show
  // at once; the 10 by 10 size holds until the first WM_SIZE calls Layout.
  auto make = [&](const char* cls, int id, DWORD style) {
    HWND child = ::CreateWindowExA(0, cls, board_.Get(id).c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10,
                                   hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
    ::SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  };
  make(frame_ids::kMarqueeClass, frame_ids::kMarquee, 0);
  CreateToolbar();
  for (int channel = 0; channel < frame_ids::kHintChannels; ++channel)
    make("STATIC", frame_ids::kHintFirst + channel, SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_CENTERIMAGE);
  // The connection indicators answer clicks (SS_NOTIFY).
  make("STATIC", frame_ids::kTradeStatus, SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_CENTERIMAGE | SS_SUNKEN | SS_NOTIFY);
  make("STATIC", frame_ids::kQuoteStatus, SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_CENTERIMAGE | SS_SUNKEN | SS_NOTIFY);
  make("STATIC", frame_ids::kTaskBarInfo, SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_CENTERIMAGE | SS_SUNKEN);

  std::string group;
  uint32_t flash = frame_board::Board::kFlashMilliseconds;
  if (!iniPath_.empty()) {
    char text[256] = "";
    ::GetPrivateProfileStringA(kLayoutSection, "Group", "", text, sizeof text, iniPath_.c_str());
    group = text;
    // GroupKind is clamped to -1..1 and FlashTime to 0..60000 ms; without a layout ini the board
    // starts with no group name and the board's own flash time.
    quotes_.WantKind(std::clamp(ReadInt(iniPath_, "GroupKind", -1), -1, 1));
    flash = static_cast<uint32_t>(std::clamp(ReadInt(iniPath_, "FlashTime", static_cast<int>(flash)), 0, 60000));
  }
  // A board that cannot be made is logged, and the window goes on without it.
  if (!quotes_.Create(hwnd, colors_, font_, group, flash)) Log(1, "创建行情报价表失败。");
  ::SetTimer(hwnd, BoardWindow::kTimerId, BoardWindow::kTimerMilliseconds, nullptr);
}

// Text buttons for the commands a trader wants at hand (the menu holds them too): 下单 (the
// ticket, as F4), 重新登录, 退出. They send WM_COMMAND with their menu ids.
void FrameWindow::CreateToolbar() {
  INITCOMMONCONTROLSEX common{sizeof common, ICC_BAR_CLASSES};
  ::InitCommonControlsEx(&common);
  toolbar_ = ::CreateWindowExA(0, TOOLBARCLASSNAMEA, "",
                               WS_CHILD | WS_VISIBLE | TBSTYLE_LIST | CCS_NORESIZE | CCS_NODIVIDER |
                                   CCS_NOPARENTALIGN,
                               0, 0, 10, 10, creating_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(frame_ids::kToolbar)),
                               instance_, nullptr);
  if (toolbar_ == nullptr) {
    Log(1, "创建工具栏失败。");
    return;
  }
  ::SendMessageA(toolbar_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  ::SendMessageA(toolbar_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  ::SendMessageA(toolbar_, TB_SETBITMAPSIZE, 0, MAKELPARAM(0, 0));
  // The button texts come from the resource string when it loads, else the built-in
  // "下单(F4)|重新登录|退出".
  char text[256] = "";
  if (resources_ == nullptr || ::LoadStringA(resources_, IDS_FRAME_TOOLBAR, text, sizeof text) <= 0)
    std::strcpy(text, "下单(F4)|重新登录|退出");
  // The toolbar takes its texts as one list of terminated strings.
  std::string list = text;
  // "下单(F4)|重新登录|退出" becomes three terminated strings, and the pushed terminator (with the one
  // c_str adds) ends the list; TB_ADDSTRINGA returns the index of the first, so the buttons take
  // first, first+1 and first+2.
  std::replace(list.begin(), list.end(), '|', '\0');
  list.push_back('\0');
  // With the bitmap size set to 0 by 0 and I_IMAGENONE below, the buttons show text only.
  const LRESULT first = ::SendMessageA(toolbar_, TB_ADDSTRINGA, 0, reinterpret_cast<LPARAM>(list.c_str()));
  const int commands[] = {ID_FRAME_ORDER, ID_FRAME_RELOGIN, ID_FRAME_EXIT};
  TBBUTTON buttons[3] = {};
  for (int i = 0; i < 3; ++i) {
    buttons[i].iBitmap = I_IMAGENONE;
    buttons[i].idCommand = commands[i];
    buttons[i].fsState = TBSTATE_ENABLED;
    buttons[i].fsStyle = BTNS_BUTTON | BTNS_AUTOSIZE;
    buttons[i].iString = first + i;
  }
  ::SendMessageA(toolbar_, TB_ADDBUTTONSA, 3, reinterpret_cast<LPARAM>(buttons));
}

void FrameWindow::Layout(int width, int height) {
  // creating_ is set from WM_NCCREATE, before hwnd_ is stored, so the first WM_SIZE during
  // creation can still find the controls.
  HWND hwnd = creating_ ? creating_ : hwnd_.load();
  // A negative width, from a very narrow window, becomes 0.
  auto place = [&](int id, int x, int y, int w, int h) {
    ::MoveWindow(::GetDlgItem(hwnd, id), x, y, w < 0 ? 0 : w, h, TRUE);
  };
  place(frame_ids::kMarquee, 0, 0, width, kLineHeight + 2);
  // Eight channels in four columns make two rows; each line takes 20 pixels plus a 2-pixel gap.
  const int rows = (frame_ids::kHintChannels + kHintColumns - 1) / kHintColumns;
  const int hintTop = height - kStatusHeight - rows * (kLineHeight + 2) - 2;
  const int columnWidth = (width - 8) / kHintColumns;
  for (int channel = 0; channel < frame_ids::kHintChannels; ++channel)
    place(frame_ids::kHintFirst + channel, 4 + (channel % kHintColumns) * columnWidth,
          hintTop + (channel / kHintColumns) * (kLineHeight + 2), columnWidth - 4, kLineHeight);
  const int toolbar = toolbar_ != nullptr ? kToolbarHeight : 0;
  if (toolbar_ != nullptr) ::MoveWindow(toolbar_, 0, kLineHeight + 2, width, kToolbarHeight, TRUE);
  // With a toolbar the board starts at 20+4+26 = 50. For a 1024 by 700 client: hintTop =
  // 700-22-44-2 = 632, space = 632-2-50 = 580, the tabs take min(220, 580-80-5) = 220, the board
  // gets 580-220-5 = 355, and the tabs start at 50+355+5 = 410. Columns are (1024-8)/4 = 254 wide,
  // so channel 5 sits at 258,654, 250 wide.
  const int boardTop = kLineHeight + 4 + toolbar;
  const int space = std::max(hintTop - 2 - boardTop, 0);
  // The top and bottom of the area shared by board and tabs are kept for OnSplitMouse, which
  // bounds a drag by them.
  splitSpace_[0] = boardTop;
  splitSpace_[1] = boardTop + space;
  if (queryTabs_ != nullptr && ::IsWindow(queryTabs_)) {
    // The board keeps its least height; the tabs take what they want of the rest.
    const int query = std::clamp(queryHeight_, 0, std::max(space - kMinBoardHeight - kSplitBarHeight, 0));
    const int board = std::max(space - query - kSplitBarHeight, 0);
    quotes_.Move(0, boardTop, width, board);
    ::MoveWindow(queryTabs_, 0, boardTop + board + kSplitBarHeight, width, query, TRUE);
  } else {
    quotes_.Move(0, boardTop, width, space);
  }
  // The two indicators are 150 pixels wide with 2-pixel gaps; the task bar text takes the rest
  // from 304.
  int y = height - kStatusHeight;
  place(frame_ids::kTradeStatus, 0, y, 150, kStatusHeight);
  place(frame_ids::kQuoteStatus, 152, y, 150, kStatusHeight);
  place(frame_ids::kTaskBarInfo, 304, y, width - 304, kStatusHeight);
}

void FrameWindow::Refresh(int controlId) {
  HWND hwnd = hwnd_.load();
  if (hwnd == nullptr || !StatusBoard::IsControl(controlId)) return;
  // On the window's own thread the text is set at once; from another thread only the id is posted,
  // and the text is read from the board when the message arrives, so the latest text is shown even
  // if several posts queue.
  if (::GetWindowThreadProcessId(hwnd, nullptr) == ::GetCurrentThreadId())
    ::SetDlgItemTextA(hwnd, controlId, board_.Get(controlId).c_str());
  else
    ::PostMessageA(hwnd, kRefreshText, static_cast<WPARAM>(controlId), 0);
}

void FrameWindow::Close() {
  HWND hwnd = hwnd_.load();
  if (hwnd == nullptr) return;
  // DestroyWindow works only on the thread that made the window, so other threads post
  // kCloseMainWindow and the window destroys itself.
  if (::GetWindowThreadProcessId(hwnd, nullptr) == ::GetCurrentThreadId())
    ::DestroyWindow(hwnd);
  else
    ::PostMessageA(hwnd, frame_ids::kCloseMainWindow, 0, 0);
}

void FrameWindow::RunLoop(fw::Application* app) {
  // The framework's one loop, until the window is gone or a quit nobody took arrives.
  struct MainLoop : fw::MessageLoop {
    explicit MainLoop(FrameWindow& frame) : frame_(frame) {}
    // The loop ends once WM_NCDESTROY has cleared hwnd_.
    bool Continue() override { return frame_.hwnd_.load() != nullptr; }
    bool OnQuit(int) override {
      frame_.Log(3, "主窗口消息循环收到退出消息。");
      return true;
    }
    FrameWindow& frame_;
  } loop(*this);
  fw::RunMessageLoop(app, loop);
  // When the loop ended on a quit while the window still exists, it is destroyed here, on its own
  // thread.
  if (HWND hwnd = hwnd_.load()) ::DestroyWindow(hwnd);
}

LRESULT CALLBACK FrameWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  FrameWindow* self = reinterpret_cast<FrameWindow*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  // Messages that come before WM_NCCREATE find no pointer yet and go to DefWindowProcA; from here
  // on GWLP_USERDATA holds it until WM_NCDESTROY clears it.
  if (message == WM_NCCREATE) {
    self = static_cast<FrameWindow*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->creating_ = hwnd;
  }
  if (self == nullptr) return ::DefWindowProcA(hwnd, message, wParam, lParam);
  return self->OnMessage(message, wParam, lParam);
}

LRESULT FrameWindow::OnCopyData(const COPYDATASTRUCT* data) {
  if (data == nullptr) return FALSE;
  // A record of the right size is only logged and acknowledged with TRUE; its first four bytes are
  // read as the function number.
  if (data->cbData == kCommandRecordSize && data->lpData != nullptr) {
    int32_t function = 0;
    std::memcpy(&function, data->lpData, sizeof function);
    // The caller's first text (50 bytes at offset 4) names who handed the record over.
    const char* caller = static_cast<const char*>(data->lpData) + 4;
    // strnlen stops at 50 bytes, so an unterminated name is cut there rather than read on; bytes
    // 4..53 lie inside the 796-byte record.
    Log(3, "收到命令记录：标记" + std::to_string(static_cast<unsigned long>(data->dwData)) + "，功能号" +
               std::to_string(function) + "，调用方：" + std::string(caller, strnlen(caller, 50)) + "。");
    return TRUE;
  }
  Log(1, "拒绝窗口数据：标记" + std::to_string(static_cast<unsigned long>(data->dwData)) + "，长度" +
             std::to_string(static_cast<unsigned long>(data->cbData)) + "字节，命令记录应为796字节。");
  return FALSE;
}

LRESULT FrameWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND hwnd = creating_ ? creating_ : hwnd_.load();
  switch (message) {
    case WM_CREATE:
      CreateControls();
      object_.Attach(hwnd);
      // hwnd_ is stored only after the controls exist and the object is attached; until then
      // Refresh and Close return without doing anything.
      hwnd_.store(hwnd);
      return 0;
    case WM_SIZE:
      Layout(LOWORD(lParam), HIWORD(lParam));
      return 0;
    case WM_ERASEBKGND: {
      RECT client;
      ::GetClientRect(hwnd, &client);
      ::FillRect(reinterpret_cast<HDC>(wParam), &client, windowBrush_);
      return 1;
    }
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      int id = ::GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
      // The two indicators and the task bar text take the status colours; the hint lines and the
      // marquee, which asks through WM_CTLCOLORSTATIC in PaintMarquee, take the hint colours.
      bool status = id == frame_ids::kTradeStatus || id == frame_ids::kQuoteStatus || id == frame_ids::kTaskBarInfo;
      ::SetTextColor(dc, status ? colors_.statusText : colors_.hintText);
      ::SetBkColor(dc, status ? colors_.statusBack : colors_.hintBack);
      return reinterpret_cast<LRESULT>(status ? statusBrush_ : hintBrush_);
    }
    case WM_TIMER:
      // Only the board's timer is handled here; any other goes to DefWindowProcA.
      if (wParam == BoardWindow::kTimerId) {
        quotes_.Tick();
        return 0;
      }
      break;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      // The toolbar's class has no background of its own: it is painted in the button
      // face before its buttons, else the window's black shows through their texts.
      if (header != nullptr && header->hwndFrom == toolbar_ && toolbar_ != nullptr && header->code == NM_CUSTOMDRAW) {
        const auto* draw = reinterpret_cast<const NMCUSTOMDRAW*>(lParam);
        if (draw->dwDrawStage == CDDS_PREPAINT) {
          RECT all{};
          ::GetClientRect(toolbar_, &all);
          ::FillRect(draw->hdc, &all, ::GetSysColorBrush(COLOR_BTNFACE));
        }
        return CDRF_DODEFAULT;
      }
      // Other notifications are offered to the quote board; those it leaves go to DefWindowProcA.
      if (quotes_.OnNotify(header)) return 0;
      break;
    }
    case WM_SETCURSOR:
      // Only over the window's own client area: on the split bar, or while dragging it, the cursor
      // is the up-down arrow.
      if (reinterpret_cast<HWND>(wParam) == hwnd && LOWORD(lParam) == HTCLIENT) {
        POINT at;
        ::GetCursorPos(&at);
        ::ScreenToClient(hwnd, &at);
        const RECT bar = SplitBar();
        if (splitting_ || ::PtInRect(&bar, at)) {
          ::SetCursor(::LoadCursor(nullptr, IDC_SIZENS));
          return TRUE;
        }
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
      if (OnSplitMouse(message, lParam)) return 0;
      break;
    case WM_INITMENUPOPUP:
      FillGroupMenu();
      return 0;
    case WM_COMMAND:
      // The board sees each command first. Menu items (lParam 0) and toolbar buttons, both with
      // notification code 0, go to OnMenuCommand next.
      if (quotes_.OnCommand(wParam, lParam)) return 0;
      if ((lParam == 0 || reinterpret_cast<HWND>(lParam) == toolbar_) && HIWORD(wParam) == 0 &&
          OnMenuCommand(LOWORD(wParam)))
        return 0;
      // A click on an indicator reaches the hook as gateway 0 for trading and 1 for quotes.
      if (HIWORD(wParam) == STN_CLICKED &&
          (LOWORD(wParam) == frame_ids::kTradeStatus || LOWORD(wParam) == frame_ids::kQuoteStatus)) {
        if (indicatorClickHook) indicatorClickHook(LOWORD(wParam) == frame_ids::kTradeStatus ? 0 : 1);
        return 0;
      }
      break;
    case WM_COPYDATA:
      return OnCopyData(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    // The text is read from the board on arrival; an id the board does not keep shows an empty
    // text.
    case kRefreshText:
      ::SetDlgItemTextA(hwnd, static_cast<int>(wParam), board_.Get(static_cast<int>(wParam)).c_str());
      return 0;
    case frame_ids::kCloseMainWindow:
      Log(3, "主窗口收到关闭消息。");
      ::DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      ::KillTimer(hwnd, BoardWindow::kTimerId);
      // The layout is saved while the window and its children still exist, so its placement and
      // the board's selection can be read.
      SaveLayout();
      return 0;
    case WM_NCDESTROY:
      menu_ = nullptr;  // destroyed with the window, as the query tabs are
      queryTabs_ = nullptr;
      toolbar_ = nullptr;
      splitting_ = false;
      // With hwnd_ cleared RunLoop ends and Refresh and Close do nothing; the zeroed user data
      // sends later messages straight to DefWindowProcA.
      hwnd_.store(nullptr);
      object_.Detach();
      creating_ = nullptr;
      ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
      return ::DefWindowProcA(hwnd, message, wParam, lParam);
    default:
      break;
  }
  return ::DefWindowProcA(hwnd, message, wParam, lParam);
}

// ---- menu and layout ----------------------------------------------------------------

bool FrameWindow::OnMenuCommand(int id) {
  HWND hwnd = hwnd_.load();
  switch (id) {
    case ID_FRAME_ORDER:
      Log(3, "菜单：下单。");
      quotes_.AskForTicket();
      return true;
    case ID_FRAME_RELOGIN:
      Log(3, "菜单：重新登录。");
      if (reloginHook) reloginHook();
      return true;
    case ID_FRAME_EXIT:
      Log(3, "菜单：退出。");
      ::PostMessageA(hwnd, WM_CLOSE, 0, 0);  // as the close box
      return true;
    case ID_FRAME_ABOUT:
      ::MessageBoxA(hwnd, (title_ + "\r\n期货模拟交易客户端").c_str(), "关于", MB_OK | MB_ICONINFORMATION);
      return true;
    default:
      break;
  }
  // Group items run from 5300 to 5499 and select group id-5300: 5302 shows the third group.
  if (id >= kGroupCommandFirst && id <= kGroupCommandLimit) {
    quotes_.Select(id - kGroupCommandFirst);
    return true;
  }
  return false;
}

// The 行情 menu: one item per group, the shown one checked; the resource's stand-in item
// while there is none.
void FrameWindow::FillGroupMenu() {
  HMENU quotes = menu_ != nullptr ? ::GetSubMenu(menu_, kQuoteMenuPosition) : nullptr;
  if (quotes == nullptr) return;
  const auto& groups = quotes_.Groups();
  // With no groups the menu keeps the resource's item.
  if (groups.empty()) return;
  while (::GetMenuItemCount(quotes) > 0) ::DeleteMenu(quotes, 0, MF_BYPOSITION);
  // At most 200 groups get an item, the ids 5300..5499; groups past that are not listed.
  for (std::size_t i = 0; i < groups.size() && kGroupCommandFirst + static_cast<int>(i) <= kGroupCommandLimit; ++i) {
    const UINT flags = MF_STRING | (static_cast<int>(i) == quotes_.Selected() ? MF_CHECKED : MF_UNCHECKED);
    // A separator goes before the first combination group that follows a plain group.
    if (i > 0 && groups[i].combination && !groups[i - 1].combination) ::AppendMenuA(quotes, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuA(quotes, flags, kGroupCommandFirst + i, frame_board::GroupLabel(groups[i]).c_str());
  }
}

void FrameWindow::SaveLayout() {
  HWND hwnd = creating_ ? creating_ : hwnd_.load();
  if (iniPath_.empty() || hwnd == nullptr) return;
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  // rcNormalPosition is the restored place, so a maximized window keeps its normal size and saves
  // Maximized=1 beside it.
  if (::GetWindowPlacement(hwnd, &placement)) {
    const RECT& r = placement.rcNormalPosition;
    WriteInt(iniPath_, "Left", r.left);
    WriteInt(iniPath_, "Top", r.top);
    WriteInt(iniPath_, "Width", r.right - r.left);
    WriteInt(iniPath_, "Height", r.bottom - r.top);
    WriteInt(iniPath_, "Maximized", placement.showCmd == SW_SHOWMAXIMIZED ? 1 : 0);
  }
  ::WritePrivateProfileStringA(kLayoutSection, "Group", quotes_.SelectedName().c_str(), iniPath_.c_str());
  // GroupKind is written only for a kind of 0 or more, and QueryHeight only while tabs are shown,
  // so a saved value is kept otherwise.
  if (quotes_.SelectedKind() >= 0) WriteInt(iniPath_, "GroupKind", quotes_.SelectedKind());
  if (queryTabs_ != nullptr) WriteInt(iniPath_, "QueryHeight", queryHeight_);
}

void FrameWindow::AttachQueryTabs(HWND hwnd) {
  queryTabs_ = nullptr;
  // The main window's handle goes to "_TabQuery" as one bus value; a refused call or a zero handle
  // leaves the window without tabs, and the board takes the whole space.
  ParamList items(10);
  items.AddInt(AddressToBus(hwnd));
  uint32_t handle = 0;
  char err[1024] = "";
  if (!bus_("_TabQuery", "_CreateQueryWindow", &items, &handle, sizeof handle, err, sizeof err) || handle == 0) {
    Log(3, std::string("主窗口不显示查询页：") + (err[0] != '\0' ? err : "查询模块没有给出窗口") + "。");
    return;
  }
  // The answered handle is turned back into the tabs' window.
  queryTabs_ = reinterpret_cast<HWND>(static_cast<uintptr_t>(handle));
  RECT client;
  ::GetClientRect(hwnd, &client);
  // The first WM_SIZE came before the tabs existed, so the space is laid out again with them.
  Layout(client.right, client.bottom);
}

RECT FrameWindow::SplitBar() const {
  RECT bar{0, 0, 0, 0};
  // Without tabs the bar is empty, so PtInRect never hits it and no drag starts.
  if (queryTabs_ == nullptr || !::IsWindow(queryTabs_)) return bar;
  RECT tabs;
  ::GetWindowRect(queryTabs_, &tabs);
  ::MapWindowPoints(nullptr, hwnd_.load(), reinterpret_cast<POINT*>(&tabs), 2);
  RECT client;
  ::GetClientRect(hwnd_.load(), &client);
  // The tabs' screen rectangle is taken into client coordinates; the bar is the 5 pixels just
  // above the tabs, across the client width.
  return RECT{0, tabs.top - kSplitBarHeight, client.right, tabs.top};
}

// Dragging the bar between the board and the query tabs moves their border.
bool FrameWindow::OnSplitMouse(UINT message, LPARAM lParam) {
  HWND hwnd = hwnd_.load();
  // The coordinates are signed, so a captured drag above or left of the window gives negative
  // values.
  const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  switch (message) {
    case WM_LBUTTONDOWN: {
      const RECT bar = SplitBar();
      if (!::PtInRect(&bar, at)) return false;
      splitting_ = true;
      ::SetCapture(hwnd);
      return true;
    }
    case WM_MOUSEMOVE: {
      if (!splitting_) return false;
      const int bottom = splitSpace_[1];
      const int top = splitSpace_[0] + kMinBoardHeight;
      // The bar stays between 80 pixels below the board's top and 60 above the shared area's
      // bottom. With the area 50..630 from Layout, y is clamped to 130..570; a cursor at 400 gives
      // a query height of 630-400-2 = 228.
      const int y = std::clamp(static_cast<int>(at.y), top, std::max(top, bottom - kMinQueryHeight));
      // Half the bar height is taken off so the cursor stays in the middle of the bar.
      queryHeight_ = bottom - y - kSplitBarHeight / 2;
      RECT client;
      ::GetClientRect(hwnd, &client);
      Layout(client.right, client.bottom);
      return true;
    }
    case WM_LBUTTONUP:
      if (!splitting_) return false;
      splitting_ = false;
      ::ReleaseCapture();
      return true;
    case WM_CAPTURECHANGED:
      // Losing capture to another window ends a drag; false lets DefWindowProcA see the message
      // too.
      splitting_ = false;
      return false;
    default:
      return false;
  }
}
