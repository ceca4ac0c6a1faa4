// The launcher's windows, run in this process against a loopback HTTP server: the update
// check and its statuses, the promotion, upgrade and local paths with the programs they
// start, documents that must be refused, a server that hangs, the size rule on the real
// window, and screenshots of each mode.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "launcher/core/launcher_texts.h"
#include "launcher/win32/launcher_app.h"
#include "launcher/win32/link_control.h"
#include "launcher/win32/page_view.h"
#include "tests/kit/win32/window_shot.h"
#include "tests/kit/win32/test_http_server.h"

namespace launcher {
namespace {

// Keeps everything before the last backslash, so "C:\a\b.exe" gives "C:\a"; with no backslash
// find_last_of yields npos and the whole string comes back unchanged.
std::string Folder(const std::string& path) { return path.substr(0, path.find_last_of('\\')); }

// The folder of the running test executable, where the fake program is built alongside it.
std::string OwnFolder() {
  char path[MAX_PATH] = {};
  ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  return Folder(path);
}

// Maps the forward-slash path in the environment variable onto drive Z:, e.g. "/opt/dist" becomes
// "Z:\opt\dist"; if the variable is unset the buffer stays empty and the result is just "Z:".
std::string DistFolder() {
  char value[MAX_PATH] = {};
  ::GetEnvironmentVariableA("QUORVEL_DIST", value, MAX_PATH);
  std::string dir = value;
  for (char& c : dir)
    if (c == '/') c = '\\';
  return "Z:" + dir;
}

// Copies recursively, overwriting existing files because CopyFileA gets FALSE for fail-if-exists;
// failures to create, find or copy are ignored, and a missing source leaves only the empty target
// folder.
void CopyTree(const std::string& from, const std::string& to) {
  ::CreateDirectoryA(to.c_str(), nullptr);
  WIN32_FIND_DATAA found;
  HANDLE search = ::FindFirstFileA((from + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = found.cFileName;
    // FindFirstFileA lists "." and ".." as directories too; recursing into them would never end.
    if (name == "." || name == "..") continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      CopyTree(from + "\\" + name, to + "\\" + name);
    } else {
      ::CopyFileA((from + "\\" + name).c_str(), (to + "\\" + name).c_str(), FALSE);
    }
  } while (::FindNextFileA(search, &found));
  ::FindClose(search);
}

// Depth-first: files and subfolders go before the folder itself, because RemoveDirectoryA only
// removes empty folders; a missing path makes both calls fail quietly, so SetUp can call this on a
// fresh run.
void RemoveTree(const std::string& path) {
  WIN32_FIND_DATAA found;
  HANDLE search = ::FindFirstFileA((path + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      const std::string child = path + "\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(child);
      } else {
        ::DeleteFileA(child.c_str());
      }
    } while (::FindNextFileA(search, &found));
    ::FindClose(search);
  }
  ::RemoveDirectoryA(path.c_str());
}

bool Exists(const std::string& path) { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Dispatches messages until done() or the time is up.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  const DWORD start = ::GetTickCount();
  for (;;) {
    MSG message;
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&message);
      ::DispatchMessageA(&message);
    }
    if (done()) return true;
    if (::GetTickCount() - start > timeoutMs) return false;
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

// Window texts longer than 1023 bytes come back cut short.
std::string Text(HWND window) {
  char text[1024] = {};
  ::GetWindowTextA(window, text, sizeof text);
  return text;
}

std::string ItemText(HWND window, int id) { return Text(::GetDlgItem(window, id)); }

// GBK text as UTF-8 bytes.
std::string Utf8(const std::string& gbk) {
  // Sizing: each GBK character takes at least one byte and yields at most one UTF-16 unit, and
  // each UTF-16 unit needs at most three UTF-8 bytes, so both buffers are large enough; the resize
  // calls trim them to the converted lengths.
  std::wstring wide(gbk.size(), L'\0');
  wide.resize(::MultiByteToWideChar(936, 0, gbk.data(), static_cast<int>(gbk.size()), wide.data(),
                                    static_cast<int>(wide.size())));
  std::string out(wide.size() * 3, '\0');
  out.resize(::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(),
                                   static_cast<int>(out.size()), nullptr, nullptr));
  return out;
}

class LauncherWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH] = {};
    ::GetTempPathA(MAX_PATH, temp);
    // The process id keeps concurrent runs apart; RemoveTree clears what an aborted earlier run
    // left behind.
    folder_ = std::string(temp) + "quorvel-launcher-" + std::to_string(::GetCurrentProcessId());
    RemoveTree(folder_);
    ::CreateDirectoryA(folder_.c_str(), nullptr);
    CopyTree(DistFolder() + "\\bendi", folder_ + "\\bendi");
    ASSERT_TRUE(::CopyFileA((DistFolder() + "\\Zembra.EXE").c_str(), (folder_ + "\\Zembra.EXE").c_str(), FALSE));
    const std::string fake = OwnFolder() + "\\launcher_fake_program.exe";
    // The same fake program is copied under two names; since it names its marker file after its
    // own file name, the marker shows which of the two the launcher started.
    ASSERT_TRUE(::CopyFileA(fake.c_str(), (folder_ + "\\Carvost.exe").c_str(), FALSE));
    ASSERT_TRUE(::CopyFileA(fake.c_str(), (folder_ + "\\" + kRegistrationProgram).c_str(), FALSE));
    for (int k = 1; k <= 3; ++k) {
      // Pages one to three are what the main window's page views load when the server's document
      // names them.
      server_.Set("/page" + std::to_string(k) + ".htm",
                  {200, "<html><head><title>服务器网页" + std::to_string(k) +
                            "</title></head><body><p>来自服务器的内容</p></body></html>"});
    }
    server_.Set("/promotion.htm", {200, "<title>宣传页</title><body>宣传内容</body>"});
    server_.Set("/upgrade.htm", {200, "<title>升级说明</title><body>请下载新版本</body>"});
  }

  void TearDown() override { RemoveTree(folder_); }

  // The 2000 ms limit is the per-request limit the hanging-server test measures against.
  LauncherConfig Config() {
    LauncherConfig config;
    config.folder = folder_;
    config.updateAddress = server_.Url("/update/jiaoyi/update.xml");
    config.timeoutMs = 2000;
    config.quitWhenClosed = false;
    return config;
  }

  // An update document (GBK) naming this server's pages.
  std::string Document(const std::string& latest) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<更新>\n<最新版本>" + latest + "</最新版本>\n";
    xml += "<有最新版本弹出网页地址>" + server_.Url("/upgrade.htm") + "</有最新版本弹出网页地址>\n";
    xml += "<无最新版本弹出网页地址>" + server_.Url("/promotion.htm") + "</无最新版本弹出网页地址>\n";
    for (int k = 1; k <= 3; ++k) {
      const std::string n = std::to_string(k);
      xml += "<网页" + n + "地址>" + server_.Url("/page" + n + ".htm") + "</网页" + n + "地址>\n";
    }
    xml += "<最新消息内容>今日夜盘正常交易，请注意风险。</最新消息内容>\n";
    for (int k = 1; k <= 8; ++k) {
      const std::string n = std::to_string(k);
      xml += "<友情链接" + n + "标题>链接" + n + "</友情链接" + n + "标题>";
      xml += "<友情链接" + n + "地址>http://link" + n + ".example.com/</友情链接" + n + "地址>\n";
    }
    return xml + "</更新>\n";
  }

  // Replaces whatever the update address served before, so a single server can be reused by each
  // case in a loop.
  void ServeDocument(const std::string& body, int status = 200) {
    server_.Set("/update/jiaoyi/update.xml", {status, body});
  }

  // Opens the main window and lets its start sequence run to its end.
  void Start(Launcher& launcher) {
    HWND main = launcher.OpenMainWindow();
    ASSERT_NE(main, nullptr);
    // The outcome is not asserted here: each test checks status and handles itself, so a stalled
    // start shows up as a failed expectation rather than a hang.
    PumpUntil([&] { return Finished(launcher); }, 20000);
  }

  // The start counts as finished once the second window exists, the main window is gone, or the
  // status line shows either done text, server or local.
  static bool Finished(Launcher& launcher) {
    if (launcher.SecondHandle()) return true;
    HWND main = launcher.MainHandle();
    if (!main) return true;
    const std::string status = ItemText(main, control::kStatus);
    return status == text::kStatusDone || status == text::kStatusLocalDone;
  }

  // Waits up to 10 s for `count` page views with consecutive control ids, starting at `first`, to
  // report loaded.
  bool PagesRead(HWND window, int first, int count) {
    return PumpUntil([&] {
      for (int k = 0; k < count; ++k) {
        const PageViewState state = PageState(::GetDlgItem(window, first + k));
        if (!state.loaded) return false;
      }
      return true;
    }, 10000);
  }

  WindowShot Shot(HWND window, const std::string& name) {
    WindowShot shot;
    // EXPECT rather than ASSERT so a failed capture is reported without stopping the test; the
    // bitmap goes to the artifacts folder under the given name.
    EXPECT_TRUE(CaptureWindow(window, ArtifactsDir() + "\\" + name + ".bmp", shot)) << name;
    return shot;
  }

  // The fake program writes its marker into its working directory, so finding it here also proves
  // it was started with the launcher's folder as working directory.
  std::string Marker(const std::string& program) { return folder_ + "\\" + program + ".started"; }

  std::string folder_;
  TestHttpServer server_;
};

TEST_F(LauncherWindowTest, AnEqualVersionShowsTheServersNewsLinksAndPagesThenPromotesAndStartsTheClient) {
  ServeDocument(Document("6.1"));
  Launcher launcher(Config());
  Start(launcher);
  HWND main = launcher.MainHandle();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(ItemText(main, control::kStatus), text::kStatusDone);
  EXPECT_EQ(ItemText(main, control::kVersion), "当前版本:6.1  最新版本:6.1");
  EXPECT_EQ(ItemText(main, control::kNews), "今日夜盘正常交易，请注意风险。");
  for (int k = 1; k <= 8; ++k) {
    HWND link = ::GetDlgItem(main, control::kLink1 + k - 1);
    EXPECT_EQ(Text(link), "链接" + std::to_string(k));
    EXPECT_EQ(LinkAddress(link), "http://link" + std::to_string(k) + ".example.com/");
  }
  EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(main, control::kStart)));
  EXPECT_FALSE(launcher.State().localMode);
  // An equal version selects the "no newer version" address from the document, the promotion page.
  EXPECT_EQ(launcher.State().pageAddress, server_.Url("/promotion.htm"));
  // Without an HTML engine the page views read the pages and show their titles and text.
  ASSERT_TRUE(PagesRead(main, control::kPage1, 3));
  for (int k = 0; k < 3; ++k) {
    const PageViewState page = PageState(::GetDlgItem(main, control::kPage1 + k));
    EXPECT_FALSE(page.browser);
    EXPECT_EQ(page.title, "服务器网页" + std::to_string(k + 1));
    EXPECT_EQ(page.text, "来自服务器的内容");
  }
  Shot(main, "launcher_main_server");

  // Timed from the click, so the 3500 ms check below covers the wait before the second window is
  // centred.
  const DWORD clicked = ::GetTickCount();
  ::SendMessageA(::GetDlgItem(main, control::kStart), BM_CLICK, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return launcher.SecondHandle() && ::IsWindowVisible(launcher.SecondHandle()); }, 10000));
  HWND second = launcher.SecondHandle();
  EXPECT_EQ(Text(second), text::kPromotionTitle);
  EXPECT_EQ(launcher.MainHandle(), nullptr);
  // The second window is topmost, and the install button only appears in upgrade mode.
  EXPECT_TRUE(::GetWindowLongA(second, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(second, control::kInstall)));
  // Shown centred once the wait after starting the client is over.
  ASSERT_TRUE(PumpUntil([&] { return ::GetTickCount() - clicked >= 3500; }, 5000));
  RECT r;
  ::GetWindowRect(second, &r);
  // Centred to within 2 pixels, allowing for integer halving of odd sizes.
  EXPECT_NEAR((r.left + r.right) / 2, ::GetSystemMetrics(SM_CXSCREEN) / 2, 2);
  EXPECT_NEAR((r.top + r.bottom) / 2, ::GetSystemMetrics(SM_CYSCREEN) / 2, 2);
  // The starter started the client from the launcher's folder.
  EXPECT_TRUE(PumpUntil([&] { return Exists(Marker("Carvost.exe")); }, 15000));
  ASSERT_TRUE(PagesRead(second, control::kSecondPage, 1));
  EXPECT_EQ(PageState(::GetDlgItem(second, control::kSecondPage)).title, "宣传页");
  Shot(second, "launcher_promotion_window");
  // The page fills the window whatever its size.
  ::SetWindowPos(second, nullptr, 0, 0, 700, 500, SWP_NOMOVE | SWP_NOZORDER);
  RECT client, page;
  ::GetClientRect(second, &client);
  ::GetClientRect(::GetDlgItem(second, control::kSecondPage), &page);
  EXPECT_EQ(page.right, client.right);
  EXPECT_EQ(page.bottom, client.bottom);
}

TEST_F(LauncherWindowTest, ANewerVersionOpensTheUpgradeWindowAndNeverStartsTheClient) {
  ServeDocument(Document("6.2"));
  Launcher launcher(Config());
  Start(launcher);
  ASSERT_NE(launcher.SecondHandle(), nullptr);
  // Pumps 300 ms so the second window can finish showing before it is inspected.
  PumpUntil([] { return false; }, 300);
  HWND second = launcher.SecondHandle();
  EXPECT_TRUE(launcher.State().newVersionFound);
  EXPECT_EQ(launcher.MainHandle(), nullptr);
  EXPECT_TRUE(::IsWindowVisible(second));
  EXPECT_EQ(Text(second), text::kUpgradeTitle);
  EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(second, control::kInstall)));
  EXPECT_EQ(ItemText(second, control::kInstall), text::kInstallButton);
  EXPECT_EQ(PageState(::GetDlgItem(second, control::kSecondPage)).address, server_.Url("/upgrade.htm"));
  ASSERT_TRUE(PagesRead(second, control::kSecondPage, 1));
  const WindowShot shot = Shot(second, "launcher_upgrade_window");
  // The install button shows above the page that fills the window.
  RECT window, button;
  ::GetWindowRect(second, &window);
  ::GetWindowRect(::GetDlgItem(second, control::kInstall), &button);
  ASSERT_GT(shot.width, 0);
  // Samples 3 pixels below the button's top edge at its centre, in window coordinates; a white
  // pixel there would mean the page was painted over the button.
  EXPECT_NE(shot.Pixel((button.left + button.right) / 2 - window.left, button.top + 3 - window.top),
            RGB(255, 255, 255));
  // Gives any delayed start 2 s to show up before asserting that no client marker exists.
  PumpUntil([] { return false; }, 2000);
  EXPECT_FALSE(Exists(Marker("Carvost.exe")));
}

TEST_F(LauncherWindowTest, WithoutAServerTheLocalPagesServeAndTheWindowAppearsAfterTheWait) {
  LauncherConfig config = Config();
  config.updateAddress = "http://127.0.0.1:1/update/jiaoyi/update.xml";  // nothing listens
  Launcher launcher(config);
  Start(launcher);
  HWND main = launcher.MainHandle();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(ItemText(main, control::kStatus), text::kStatusLocalDone);
  EXPECT_EQ(ItemText(main, control::kVersion), "程序当前版本:6.1");
  EXPECT_TRUE(launcher.State().localMode);
  EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(main, control::kStart)));
  // In local mode the sixth link points into the copied bendi folder, while the first link keeps
  // its designed title.
  EXPECT_EQ(LinkAddress(::GetDlgItem(main, control::kLink1 + 5)), folder_ + "\\bendi\\image6\\6.gif");
  EXPECT_EQ(Text(::GetDlgItem(main, control::kLink1)), "合作网站一");  // the designed title stays
  ASSERT_TRUE(PagesRead(main, control::kPage1, 3));
  const PageViewState page = PageState(::GetDlgItem(main, control::kPage1 + 2));
  EXPECT_EQ(page.address, folder_ + "\\bendi\\image1\\index.htm");
  EXPECT_EQ(page.title, "期货模拟交易");
  EXPECT_NE(page.text.find("暂时无法连接服务器"), std::string::npos);
  Shot(main, "launcher_main_local");

  const DWORD clicked = ::GetTickCount();
  ::SendMessageA(::GetDlgItem(main, control::kStart), BM_CLICK, 0, 0);
  // Invisible, with its designed caption, until the wait is over.
  ASSERT_TRUE(PumpUntil([&] { return launcher.SecondHandle() && ::IsWindowVisible(launcher.SecondHandle()); }, 10000));
  // 3400 rather than 3500 leaves room for tick granularity; the window must not have become
  // visible much earlier.
  EXPECT_GE(::GetTickCount() - clicked, 3400u);
  HWND second = launcher.SecondHandle();
  EXPECT_EQ(Text(second), text::kSecondTitle);
  EXPECT_EQ(PageState(::GetDlgItem(second, control::kSecondPage)).address, folder_ + "\\bendi\\image9\\9.htm");
  EXPECT_TRUE(PumpUntil([&] { return Exists(Marker("Carvost.exe")); }, 15000));
  ASSERT_TRUE(PagesRead(second, control::kSecondPage, 1));
  Shot(second, "launcher_local_window");
}

TEST_F(LauncherWindowTest, DocumentsThatCannotServeFallBackToTheLocalPages) {
  struct Case {
    const char* name;
    std::string body;
    int status;
    bool local;
  };
  const std::string good = Document("6.1");
  std::string huge = good;
  // Padding of 1.1 million bytes, inserted before the closing tag, pushes an otherwise valid
  // document past a megabyte.
  huge.insert(huge.find("</更新>"), "<填充>" + std::string(1100000, 'x') + "</填充>");
  std::string misencoded = good;  // declares UTF-8 but is GBK
  misencoded.replace(misencoded.find("gb2312"), 6, "utf-8");
  // Converted correctly and then declared as UTF-8, this is the only case whose bytes change; like
  // "missing elements" it must still be served from the server.
  std::string utf8 = Utf8(good);
  utf8.replace(utf8.find("gb2312"), 6, "utf-8");
  const Case cases[] = {
      {"not XML, no version", "<html><body>维护中</body></html>", 200, true},
      {"names the version but does not parse", "<更新><最新版本>6.1</最新版本>", 200, true},
      {"an error page", good, 500, true},
      {"larger than a megabyte", huge, 200, true},
      {"wrongly encoded", misencoded, 200, true},
      {"unknown encoding", "<?xml version=\"1.0\" encoding=\"ebcdic\"?><a><最新版本>6.1</最新版本></a>", 200, true},
      {"UTF-8", utf8, 200, false},
      {"missing elements", "<?xml version=\"1.0\" encoding=\"gbk\"?><更新><最新版本>6.1</最新版本></更新>", 200, false},
  };
  // Each case builds a fresh launcher on the same server; SCOPED_TRACE names the failing case in
  // the messages.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServeDocument(c.body, c.status);
    Launcher launcher(Config());
    Start(launcher);
    HWND main = launcher.MainHandle();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(launcher.State().localMode, c.local);
    EXPECT_EQ(ItemText(main, control::kStatus), c.local ? text::kStatusLocalDone : text::kStatusDone);
    EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(main, control::kStart)));
    if (!c.local) {
      EXPECT_EQ(ItemText(main, control::kVersion), "当前版本:6.1  最新版本:6.1");
    }
  }
}

TEST_F(LauncherWindowTest, AServerThatNeverAnswersCostsOneTimeLimitPerRequest) {
  // The third field makes the server hold the request open without answering.
  server_.Set("/update/jiaoyi/update.xml", {200, "", true});
  Launcher launcher(Config());
  const DWORD start = ::GetTickCount();
  Start(launcher);
  const DWORD spent = ::GetTickCount() - start;
  HWND main = launcher.MainHandle();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(ItemText(main, control::kStatus), text::kStatusLocalDone);
  EXPECT_TRUE(launcher.State().localMode);
  // One request of 2 s that never ends: given up after its limit, not hours later.
  EXPECT_GE(spent, 1900u);
  EXPECT_LT(spent, 6000u);
}

TEST_F(LauncherWindowTest, TheRegisterButtonStartsTheRegistrationProgramFromTheLaunchersFolder) {
  ServeDocument(Document("6.1"));
  Launcher launcher(Config());
  Start(launcher);
  HWND main = launcher.MainHandle();
  ASSERT_NE(main, nullptr);
  ::SendMessageA(::GetDlgItem(main, control::kRegister), BM_CLICK, 0, 0);
  EXPECT_TRUE(PumpUntil([&] { return Exists(Marker(kRegistrationProgram)); }, 10000));
  // Registering changes nothing on screen: the same main window stays and no second window is
  // opened.
  EXPECT_EQ(launcher.MainHandle(), main);  // nothing else happens
  EXPECT_EQ(launcher.SecondHandle(), nullptr);
}

TEST_F(LauncherWindowTest, TheSizeRuleFollowsTheWindow) {
  ServeDocument(Document("6.1"));
  Launcher launcher(Config());
  Start(launcher);
  HWND main = launcher.MainHandle();
  ASSERT_NE(main, nullptr);
  // Outer size for a client width of 200.
  RECT outer, client;
  ::GetWindowRect(main, &outer);
  ::GetClientRect(main, &client);
  // Frame width is outer width minus client width, so 200 + frame yields a client width of exactly
  // 200; the 400 passed is the outer height.
  const int frame = (outer.right - outer.left) - client.right;
  ::SetWindowPos(main, nullptr, 0, 0, 200 + frame, 400, SWP_NOMOVE | SWP_NOZORDER);
  auto width = [&](int id) {
    RECT r;
    ::GetWindowRect(::GetDlgItem(main, id), &r);
    return static_cast<int>(r.right - r.left);
  };
  // Widths expected for a client width of 200: the two small pages, the third page, group box,
  // status line, news line and the ninth link control.
  EXPECT_EQ(width(control::kPage1), 75);
  EXPECT_EQ(width(control::kPage1 + 1), 75);
  EXPECT_EQ(width(control::kPage1 + 2), 170);
  EXPECT_EQ(width(control::kGroup), 170);
  EXPECT_EQ(width(control::kStatus), 162);
  EXPECT_EQ(width(control::kNews), 40);
  EXPECT_EQ(width(control::kLink1 + 8), 170);
  RECT page3;
  ::GetWindowRect(::GetDlgItem(main, control::kPage1 + 2), &page3);
  // The third page's height follows the outer height, 30 pixels less than 400.
  EXPECT_EQ(page3.bottom - page3.top, 400 - 30);
}

}  // namespace
}  // namespace launcher

int main(int argc, char** argv) {
  ::CoInitialize(nullptr);
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  ::CoUninitialize();
  return result;
}
