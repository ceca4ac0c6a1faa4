#include "launcher/win32/launcher_app.h"

#include <shellapi.h>

#include <cstdio>

#include "launcher/core/launcher_texts.h"
#include "launcher/core/size_rule.h"
#include "launcher/win32/link_control.h"
#include "launcher/win32/page_view.h"
#include "launcher/win32/skin.h"
#include "launcher/win32/text_codec.h"
#include "launcher/win32/update_reader.h"
#include "webclient/web_fetch.h"

namespace launcher {
namespace {

constexpr UINT kRunSequence = WM_APP + 10;  // the window's creation is complete
constexpr std::size_t kMaxDocumentBytes = 1 << 20;

HFONT UiFont() {
  static HFONT font = ::CreateFontA(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET,
                                    OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                    DEFAULT_PITCH, "宋体");
  return font;
}

HWND Child(HWND parent, const char* className, const char* text, DWORD style, int id, int x, int y,
           int w, int h) {
  HWND child = ::CreateWindowExA(0, className, text, WS_CHILD | style, x, y, w, h, parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 reinterpret_cast<HINSTANCE>(::GetWindowLongPtrA(parent, GWLP_HINSTANCE)),
                                 nullptr);
  ::SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(UiFont()), FALSE);
  return child;
}

RECT Rect(int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; }

Box BoxOf(HWND parent, HWND child) {
  RECT r;
  ::GetWindowRect(child, &r);
  ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return Box{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

void Place(HWND child, const Box& box) {
  ::MoveWindow(child, box.left, box.top, box.width, box.height, TRUE);
}

std::string ReadIni(const std::string& file, const char* key, const std::string& fallback) {
  char value[1024] = {};
  ::GetPrivateProfileStringA("Launcher", key, fallback.c_str(), value, sizeof value, file.c_str());
  return value;
}

// The vendor's web server, each request within the configured time.
class WebUpdateSource : public UpdateSource {
 public:
  explicit WebUpdateSource(const LauncherConfig& config) : config_(config) {}

  bool IsConnected() override { return web::Connected(); }

  std::optional<std::string> FetchText() override {
    const std::optional<std::string> bytes = Fetch();
    if (!bytes) return std::nullopt;
    const std::optional<std::wstring> text = DecodeDocument(*bytes, true);
    if (!text) return std::nullopt;
    return ToGbk(*text);
  }

  std::optional<UpdateDocument> FetchDocument() override {
    const std::optional<std::string> bytes = Fetch();
    if (!bytes) return std::nullopt;
    return ParseUpdateDocument(*bytes);
  }

 private:
  std::optional<std::string> Fetch() {
    web::Limits limits;
    limits.timeoutMs = config_.timeoutMs;
    limits.maxBytes = kMaxDocumentBytes;
    web::Response response = web::Get(config_.updateAddress, limits);
    if (response.outcome != web::Outcome::Ok) return std::nullopt;
    return std::move(response.body);
  }

  const LauncherConfig& config_;
};

}  // namespace

// A window whose messages go to an object: the object is the creation parameter.
class ObjectWindow {
 public:
  virtual ~ObjectWindow() = default;
  HWND Handle() const { return hwnd_; }
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
      ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
      static_cast<ObjectWindow*>(create->lpCreateParams)->hwnd_ = hwnd;
    }
    auto* self = reinterpret_cast<ObjectWindow*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (message == WM_NCDESTROY) ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
    if (!self || message == WM_NCDESTROY) return ::DefWindowProcA(hwnd, message, wParam, lParam);
    return self->OnMessage(message, wParam, lParam);
  }

 protected:
  virtual LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
  HWND hwnd_ = nullptr;
};

// ---------------------------------------------------------------- main window

class MainWindow : public StartView, public ObjectWindow {
 public:
  explicit MainWindow(Launcher& launcher) : launcher_(launcher) {}

  HWND Create() {
    // Without clipping its children: the group box leaves its inside to the parent.
    hwnd_ = ::CreateWindowExA(0, kMainClass, text::kMainTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                              kMainDesignWidth, kMainDesignHeight, nullptr, nullptr,
                              ::GetModuleHandleA(nullptr), static_cast<ObjectWindow*>(this));
    return hwnd_;
  }
  // StartView
  void ApplySkin() override { SkinProgramWindows(); }
  void SetVersionLine(const std::string& text) override { SetText(control::kVersion, text); }
  void ShowMainWindow() override {
    ::ShowWindow(hwnd_, SW_SHOW);
    ::UpdateWindow(hwnd_);
  }
  void SetStatus(const std::string& text) override {
    SetText(control::kStatus, text);
    ::UpdateWindow(Item(control::kStatus));
  }
  void SetPage(int box, const std::string& address) override {
    SetPageAddress(Item(control::kPage1 + box - 1), address, launcher_.Config().timeoutMs);
  }
  void SetNews(const std::string& text) override { SetText(control::kNews, text); }
  void SetLink(int link, const std::string& title, const std::string& address) override {
    SetLinkTitle(Item(control::kLink1 + link - 1), title);
    launcher::SetLinkAddress(Item(control::kLink1 + link - 1), address);
  }
  void SetLinkAddress(int link, const std::string& address) override {
    launcher::SetLinkAddress(Item(control::kLink1 + link - 1), address);
  }
  void ShowStartButton() override { ::ShowWindow(Item(control::kStart), SW_SHOW); }
  void OpenUpgradeWindow() override { launcher_.OpenSecondWindow(true); }

 private:
  HWND Item(int id) const { return ::GetDlgItem(hwnd_, id); }
  void SetText(int id, const std::string& text) { ::SetWindowTextA(Item(id), text.c_str()); }

  void CreateControls() {
    RECT client;
    ::GetClientRect(hwnd_, &client);
    const int w = client.right;
    const int groupWidth = w - 30;
    const LauncherConfig& config = launcher_.Config();
    Child(hwnd_, "STATIC", text::kVersionLabel, WS_VISIBLE, control::kVersion, 15, 8, 300, 18);
    Child(hwnd_, "BUTTON", text::kGroupBox, WS_VISIBLE | BS_GROUPBOX, control::kGroup, 15, 30,
          groupWidth, 170);
    // The start button appears when loading ends.
    Child(hwnd_, "BUTTON", text::kStartButton, BS_PUSHBUTTON | WS_TABSTOP, control::kStart, 30, 52,
          150, 30);
    Child(hwnd_, "BUTTON", text::kRegisterButton, WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP,
          control::kRegister, 192, 52, 262, 30);
    Child(hwnd_, "STATIC", text::kNewsCaption, WS_VISIBLE, control::kNewsCaption, 30, 94, 76, 18);
    Child(hwnd_, "STATIC", text::kNewsPreset, WS_VISIBLE | SS_NOPREFIX, control::kNews, 106, 94,
          groupWidth - 130, 48);
    for (int k = 0; k < 3; ++k) {
      CreateLink(hwnd_, control::kLink1 + k, config.partnerTitle[k], Rect(30 + 145 * k, 148, 140, 18));
    }
    for (int k = 0; k < 5; ++k) {
      CreateLink(hwnd_, control::kLink1 + 3 + k, text::kShowcaseLink + std::to_string(k + 1),
                 Rect(30 + 86 * k, 174, 82, 18));
    }
    HWND video = CreateLink(hwnd_, control::kLink1 + 8, text::kVideoLink, Rect(15, 206, groupWidth, 18));
    launcher::SetLinkAddress(video, config.videoAddress);
    for (int k = 0; k < 2; ++k) {
      HWND chat = CreateLink(hwnd_, control::kLink1 + 9 + k, text::kChatLink, Rect(15 + 225 * k, 228, 220, 18));
      launcher::SetLinkAddress(chat, config.chatAddress);
    }
    Child(hwnd_, "STATIC", text::kStatusDesigned, WS_VISIBLE | SS_NOPREFIX, control::kStatus, 19, 250,
          w - 38, 18);
    const int half = (w - 50) / 2;
    CreatePageView(hwnd_, control::kPage1, Rect(20, 272, half, 96));
    CreatePageView(hwnd_, control::kPage1 + 1, Rect(20 + half + 10, 272, half, 96));
    CreatePageView(hwnd_, control::kPage1 + 2, Rect(15, 376, w - 30, kMainDesignHeight - 30));
  }

  void ApplySizeRule() {
    RECT client, outer;
    ::GetClientRect(hwnd_, &client);
    ::GetWindowRect(hwnd_, &outer);
    MainLayout layout;
    HWND pages[3], group = Item(control::kGroup), status = Item(control::kStatus),
         news = Item(control::kNews), video = Item(control::kLink1 + 8);
    for (int k = 0; k < 3; ++k) pages[k] = Item(control::kPage1 + k);
    if (!group) return;
    layout.page1 = BoxOf(hwnd_, pages[0]);
    layout.page2 = BoxOf(hwnd_, pages[1]);
    layout.page3 = BoxOf(hwnd_, pages[2]);
    layout.group = BoxOf(hwnd_, group);
    layout.status = BoxOf(hwnd_, status);
    layout.news = BoxOf(hwnd_, news);
    layout.videoLink = BoxOf(hwnd_, video);
    launcher::ApplySizeRule(layout, client.right, outer.bottom - outer.top);
    Place(pages[0], layout.page1);
    Place(pages[1], layout.page2);
    Place(pages[2], layout.page3);
    Place(group, layout.group);
    Place(status, layout.status);
    Place(news, layout.news);
    Place(video, layout.videoLink);
  }

  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case WM_CREATE:
        launcher_.WindowOpened();
        CreateControls();
        ::PostMessageA(hwnd_, kRunSequence, 0, 0);
        return 0;
      case kRunSequence: {
        WebUpdateSource source(launcher_.Config());
        LocalPages local;
        local.folder = launcher_.Config().folder;
        for (int k = 0; k < 3; ++k) local.partnerAddress[k] = launcher_.Config().partnerAddress[k];
        // May end with this window destroyed (the upgrade window replaces it): nothing of
        // the window is touched after it.
        RunStartSequence(launcher_.MutableState(), *this, source, local);
        return 0;
      }
      case WM_SIZE:
        ApplySizeRule();
        return 0;
      case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == control::kStart) {
          launcher_.OpenSecondWindow(false);
          return 0;
        }
        if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == control::kRegister) {
          launcher_.StartProgram(kRegistrationProgram);
          return 0;
        }
        break;
      case WM_CLOSE:
        ::DestroyWindow(hwnd_);
        return 0;
      case WM_DESTROY:
        hwnd_ = nullptr;
        launcher_.WindowClosed();
        return 0;
    }
    return ::DefWindowProcA(hwnd_, message, wParam, lParam);
  }

  Launcher& launcher_;
};

// ---------------------------------------------------------------- second window

class SecondWindow : public ObjectWindow {
 public:
  SecondWindow(Launcher& launcher, bool upgrade) : launcher_(launcher), upgrade_(upgrade) {}

  HWND Create() {
    // Designed invisible: the steps below show it.
    return ::CreateWindowExA(0, kSecondClass, text::kSecondTitle, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                             CW_USEDEFAULT, CW_USEDEFAULT, kSecondDesignWidth, kSecondDesignHeight,
                             nullptr, nullptr, ::GetModuleHandleA(nullptr), static_cast<ObjectWindow*>(this));
  }
 private:
  HWND Page() const { return ::GetDlgItem(hwnd_, control::kSecondPage); }

  void Load(const std::string& address) {
    SetPageAddress(Page(), address, launcher_.Config().timeoutMs);
  }

  void Run() {
    const LauncherState& state = launcher_.State();
    const LauncherConfig& config = launcher_.Config();
    if (upgrade_) {
      ::ShowWindow(hwnd_, SW_SHOW);
      ::ShowWindow(::GetDlgItem(hwnd_, control::kInstall), SW_SHOW);
      ::SetWindowTextA(hwnd_, text::kUpgradeTitle);
      Load(state.pageAddress);
      launcher_.DestroyMainWindow();
      return;
    }
    if (state.localMode) {
      Load(LocalSecondPageAddress(config.folder));
    } else {
      ::ShowWindow(hwnd_, SW_SHOW);
      ::SetWindowTextA(hwnd_, text::kPromotionTitle);
      Load(state.pageAddress);
    }
    launcher_.StartProgram(kStarterProgram);
    ::SetWindowPos(hwnd_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    launcher_.DestroyMainWindow();
    ::Sleep(config.showDelayMs);
    RECT window;
    ::GetWindowRect(hwnd_, &window);
    const int width = window.right - window.left, height = window.bottom - window.top;
    ::SetWindowPos(hwnd_, nullptr, (::GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                   (::GetSystemMetrics(SM_CYSCREEN) - height) / 2, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::ShowWindow(hwnd_, SW_SHOW);
  }

  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case WM_CREATE: {
        launcher_.WindowOpened();
        RECT client;
        ::GetClientRect(hwnd_, &client);
        CreatePageView(hwnd_, control::kSecondPage, client);
        // Shown only in the upgrade window; no action is bound to it. At the right, clear of
        // the page view's own link at the bottom left.
        HWND install = Child(hwnd_, "BUTTON", text::kInstallButton, BS_PUSHBUTTON,
                             control::kInstall, client.right - 310, client.bottom - 40, 300, 30);
        ::SetWindowPos(install, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        ::PostMessageA(hwnd_, kRunSequence, 0, 0);
        return 0;
      }
      case kRunSequence:
        Run();
        return 0;
      case WM_SIZE:
        ::MoveWindow(Page(), 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        ::MoveWindow(::GetDlgItem(hwnd_, control::kInstall), LOWORD(lParam) - 310, HIWORD(lParam) - 40,
                     300, 30, TRUE);
        return 0;
      case WM_CLOSE:
        ::DestroyWindow(hwnd_);
        return 0;
      case WM_DESTROY:
        hwnd_ = nullptr;
        launcher_.WindowClosed();
        return 0;
    }
    return ::DefWindowProcA(hwnd_, message, wParam, lParam);
  }

  Launcher& launcher_;
  bool upgrade_;
};

// ---------------------------------------------------------------- the program

std::string ProgramFolder() {
  char path[MAX_PATH] = {};
  ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder = path;
  const std::size_t slash = folder.find_last_of("\\/");
  return slash == std::string::npos ? "." : folder.substr(0, slash);
}

LauncherConfig LoadConfig(const std::string& folder) {
  LauncherConfig config;
  config.folder = folder;
  const std::string file = folder + "\\Config\\Common\\Launcher.ini";
  config.updateAddress = ReadIni(file, "UpdateAddress", config.updateAddress);
  for (int k = 0; k < 3; ++k) {
    const std::string n = std::to_string(k + 1);
    config.partnerTitle[k] = ReadIni(file, ("Partner" + n + "Title").c_str(), config.partnerTitle[k]);
    config.partnerAddress[k] = ReadIni(file, ("Partner" + n + "Address").c_str(), config.partnerAddress[k]);
  }
  config.videoAddress = ReadIni(file, "VideoAddress", config.videoAddress);
  config.chatAddress = ReadIni(file, "ChatAddress", config.chatAddress);
  const int seconds = ::GetPrivateProfileIntA("Launcher", "TimeoutSeconds", 5, file.c_str());
  config.timeoutMs = static_cast<DWORD>(seconds > 0 && seconds <= 60 ? seconds : 5) * 1000;
  return config;
}

Launcher::Launcher(LauncherConfig config) : config_(std::move(config)) {
  HINSTANCE instance = ::GetModuleHandleA(nullptr);
  RegisterLinkClass(instance);
  RegisterPageClass(instance);
  WNDCLASSA windowClass{};
  windowClass.hInstance = instance;
  windowClass.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.hIcon = ::LoadIcon(instance, MAKEINTRESOURCE(1));
  windowClass.lpfnWndProc = ObjectWindow::Proc;
  windowClass.lpszClassName = kMainClass;
  ::RegisterClassA(&windowClass);
  windowClass.lpszClassName = kSecondClass;
  ::RegisterClassA(&windowClass);
}

Launcher::~Launcher() {
  if (HWND second = SecondHandle()) ::DestroyWindow(second);
  DestroyMainWindow();
}

HWND Launcher::OpenMainWindow() {
  main_ = std::make_unique<MainWindow>(*this);
  return main_->Create();
}

int Launcher::Run() {
  MSG message;
  while (::GetMessageA(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
  }
  return 0;
}

HWND Launcher::MainHandle() const { return main_ ? main_->Handle() : nullptr; }
HWND Launcher::SecondHandle() const { return second_ ? second_->Handle() : nullptr; }

void Launcher::OpenSecondWindow(bool upgrade) {
  if (SecondHandle()) return;
  second_ = std::make_unique<SecondWindow>(*this, upgrade);
  second_->Create();
}

void Launcher::DestroyMainWindow() {
  if (HWND main = MainHandle()) ::DestroyWindow(main);
}

void Launcher::StartProgram(const std::string& name) {
  const std::string path = config_.folder + "\\" + name;
  // Not reported when it cannot be started: the window sequence goes on.
  ::ShellExecuteA(nullptr, "open", path.c_str(), nullptr, config_.folder.c_str(), SW_SHOWNORMAL);
}

void Launcher::WindowClosed() {
  if (--openWindows_ == 0 && config_.quitWhenClosed) ::PostQuitMessage(0);
}

}  // namespace launcher
