// The built Vendrix.dll, loaded by its path as the host loads it: the shipped component
// list and the host's version resource agree, damaged lists are refused, the version check
// decides from the library's own list and reminds with a message box, and the upgrade
// program is started with its arguments and password without the caller waiting for it.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "modules/vendrix/component_list.h"
#include "modules/vendrix/text_format.h"
#include "modules/vendrix/upgrade_launch.h"
#include "modules/vendrix/vendrix_api.h"
#include "modules/vendrix/vendrix_texts.h"
#include "modules/vendrix/version_decision.h"
#include "tests/kit/win32/text_fit.h"
#include "tests/kit/win32/window_shot.h"

namespace {

using vendrix::FormatText;

// The program directory: the tests run in it.
std::string DistDir() {
  char dir[MAX_PATH] = "";
  ::GetCurrentDirectoryA(MAX_PATH, dir);
  return dir;
}

// This is the test executable's own folder, which can differ from the current directory DistDir
// returns; the upgrade program copy is found beneath it.
std::string TestProgramDir() {
  char path[MAX_PATH] = "";
  ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string dir = path;
  return dir.substr(0, dir.find_last_of('\\'));
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Truncates, so a shorter case fully replaces the longer contents the previous case left in the
// same file.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Vendrix.dll loaded from a path, with its four exports.
class Library {
 public:
  // Loads by full path. If loading fails, all four pointers stay null, and Complete reports false
  // instead of the constructor failing.
  explicit Library(const std::string& path) : module_(::LoadLibraryA(path.c_str())) {
    if (module_ == nullptr) return;
    unEncrypt = Export<VendrixUnEncryptComListFn>("xUnEncryptComList");
    freeList = Export<VendrixFreeComListFn>("xFreeComList");
    checkVersion = Export<VendrixCheckVersionFn>("xCheckVersion");
    startUpgrade = Export<VendrixStartUpgradeFn>("xStartUpgrade");
  }
  // Unloading invalidates the four pointers; copying is deleted so that two objects never free the
  // same module.
  ~Library() {
    if (module_ != nullptr) ::FreeLibrary(module_);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  bool Complete() const {
    return module_ != nullptr && unEncrypt != nullptr && freeList != nullptr &&
           checkVersion != nullptr && startUpgrade != nullptr;
  }

  VendrixUnEncryptComListFn unEncrypt = nullptr;
  VendrixFreeComListFn freeList = nullptr;
  VendrixCheckVersionFn checkVersion = nullptr;
  VendrixStartUpgradeFn startUpgrade = nullptr;

 private:
  template <typename Function>
  Function Export(const char* name) const {
    // GetProcAddress returns a FARPROC; the cast through void* turns it into the typed pointer. A
    // missing export gives null.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module_, name)));
  }

  HMODULE module_;
};

// A program directory of its own for one test, with a copy of the built library. Its name
// holds a space and GBK characters, one of them with a 0x5C second byte.
class ScratchDir {
 public:
  // The static counter plus the process id give each instance its own directory, across tests and
  // across concurrent runs. The copied library then reads the list placed beside it.
  ScratchDir() {
    static int count = 0;
    char temp[MAX_PATH] = "";
    ::GetTempPathA(MAX_PATH, temp);
    dir_ = std::string(temp) + "vendrix 升级乗" + std::to_string(::GetCurrentProcessId()) + "_" +
           std::to_string(++count);
    ::CreateDirectoryA(dir_.c_str(), nullptr);
    ::CopyFileA((DistDir() + "\\Vendrix.dll").c_str(), Path("Vendrix.dll").c_str(), FALSE);
  }
  // Deletes only the top-level files, then the directory; any subdirectory left inside would make
  // RemoveDirectoryA fail.
  ~ScratchDir() {
    WIN32_FIND_DATAA found;
    HANDLE search = ::FindFirstFileA(Path("*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) ::DeleteFileA(Path(found.cFileName).c_str());
      } while (::FindNextFileA(search, &found));
      ::FindClose(search);
    }
    ::RemoveDirectoryA(dir_.c_str());
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& Dir() const { return dir_; }
  std::string Path(const std::string& name) const { return dir_ + "\\" + name; }

  // Writes the list for application "vantrel", version 6.0, with the given text and build. An
  // ASSERT failure here returns only from this helper, and the calling test continues.
  void WriteList(const char* version_text, int32_t build) {
    ComponentListHeader header;
    ASSERT_TRUE(component_list::MakeHeader("vantrel", 6, 0, version_text, build, &header));
    ASSERT_TRUE(component_list::WriteFile(Path(component_list::kFileName).c_str(), header));
  }

 private:
  std::string dir_;
};

// The program's version as the host forms it: "%d.%d.%04d%04d" of the file version.
std::string ProgramVersion(const std::string& path) {
  DWORD handle = 0;
  // A file without a version resource yields size 0 and an empty string, which the caller asserts
  // against.
  const DWORD size = ::GetFileVersionInfoSizeA(path.c_str(), &handle);
  if (size == 0) return {};
  std::vector<char> data(size);
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  if (!::GetFileVersionInfoA(path.c_str(), 0, size, data.data()) ||
      !::VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&info), &length) ||
      info == nullptr) {
    return {};
  }
  char text[64];
  // Major and minor come from the high word, and the two low words are printed as zero-padded
  // four-digit fields: file version 6,0,12,34 gives "6.0.00120034".
  std::snprintf(text, sizeof text, "%d.%d.%04d%04d", HIWORD(info->dwFileVersionMS),
                LOWORD(info->dwFileVersionMS), HIWORD(info->dwFileVersionLS),
                LOWORD(info->dwFileVersionLS));
  return text;
}

std::string ClientVersionOf(const ComponentListHeader& header) {
  char text[64];
  // For example, 6, 0, text "00120034" and build 5 give "6.0.00120034.5".
  std::snprintf(text, sizeof text, "%d.%d.%s.%d", header.major, header.minor, header.versionText,
                header.build);
  return text;
}

TEST(VendrixDll, ShippedListAndProgramCarryTheOneVersion) {
  Library library(DistDir() + "\\Vendrix.dll");
  ASSERT_TRUE(library.Complete());
  const std::string listPath = DistDir() + "\\ComponentList.dat";
  // The export returns an untyped pointer to a header that the library owns and that must be
  // handed back to freeList.
  const auto* header = static_cast<const ComponentListHeader*>(library.unEncrypt(listPath.c_str()));
  ASSERT_NE(header, nullptr);
  EXPECT_STREQ(header->applicationName, QUORVEL_APPLICATION_KEY);
  EXPECT_EQ(ClientVersionOf(*header), QUORVEL_VERSION_TEXT);

  // The build machine's writer and the library's reader are one code: the shipped bytes are
  // what this build's encoder makes of the same version.
  std::vector<uint8_t> encoded;
  ASSERT_TRUE(component_list::Encode(*header, &encoded));
  EXPECT_EQ(ReadBytes(listPath), encoded);

  // The host's start-up check: the program version compared over its own length.
  const std::string program = ProgramVersion(DistDir() + "\\Carvost.exe");
  EXPECT_EQ(program, FormatText("%d.%d.%s", QUORVEL_VERSION_MAJOR, QUORVEL_VERSION_MINOR,
                                QUORVEL_VERSION_DATE));
  ASSERT_FALSE(program.empty());
  // Program "6.0.00120034" matches client "6.0.00120034.5" because only the first 12 characters
  // are compared.
  EXPECT_EQ(ClientVersionOf(*header).compare(0, program.size(), program), 0)
      << program << " against " << ClientVersionOf(*header);
  library.freeList(header);
  // Passing null must be accepted without failing.
  library.freeList(nullptr);
}

TEST(VendrixDll, DamagedListsAreRefused) {
  Library library(DistDir() + "\\Vendrix.dll");
  ASSERT_TRUE(library.Complete());
  const std::vector<uint8_t> shipped = ReadBytes(DistDir() + "\\ComponentList.dat");
  // Index 6 must exist, and the four damaged positions must be distinct for the cases to mean what
  // their names say.
  ASSERT_GT(shipped.size(), 12u);
  ScratchDir scratch;

  // XOR with 0x20 flips one bit, so each such case differs from the shipped list in exactly one
  // byte.
  const auto changed = [&shipped](std::size_t at) {
    std::vector<uint8_t> bytes = shipped;
    bytes[at] ^= 0x20;
    return bytes;
  };
  std::vector<uint8_t> longer = shipped;
  longer.push_back(0);
  const struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"cut by one byte", std::vector<uint8_t>(shipped.begin(), shipped.end() - 1)},
      {"cut to half", std::vector<uint8_t>(shipped.begin(), shipped.begin() + shipped.size() / 2)},
      {"one byte more", longer},
      {"magic changed", changed(0)},
      {"length changed", changed(6)},
      {"payload changed", changed(shipped.size() / 2)},
      {"checksum changed", changed(shipped.size() - 1)},
  };
  for (const Case& c : cases) {
    const std::string path = scratch.Path("damaged.dat");
    WriteBytes(path, c.bytes);
    const void* header = library.unEncrypt(path.c_str());
    EXPECT_EQ(header, nullptr) << c.what;
    // Freed even though null is expected, so a header wrongly returned is still released.
    library.freeList(header);
  }
  // A missing file, a directory path and a null path all give null.
  EXPECT_EQ(library.unEncrypt(scratch.Path("missing.dat").c_str()), nullptr);
  EXPECT_EQ(library.unEncrypt(scratch.Dir().c_str()), nullptr);
  EXPECT_EQ(library.unEncrypt(nullptr), nullptr);

  // Another application's intact list is read: telling it apart is the caller's check.
  ComponentListHeader other;
  ASSERT_TRUE(component_list::MakeHeader("othertrade", 6, 0, "20260301", 1, &other));
  ASSERT_TRUE(component_list::WriteFile(scratch.Path("other.dat").c_str(), other));
  const auto* header =
      static_cast<const ComponentListHeader*>(library.unEncrypt(scratch.Path("other.dat").c_str()));
  ASSERT_NE(header, nullptr);
  EXPECT_STREQ(header->applicationName, "othertrade");
  library.freeList(header);
}

// Passed through each check, and expected back unchanged in the upgrade program's --package
// argument.
constexpr char kPackage[] = "https://updates.example.net/client.zip";

// The list says 6.0.20260301.5. An equal or lower latest is up to date. Build 10 against 5 counts
// as newer, so builds compare as numbers, not text. An empty package means no automatic upgrade,
// and an oldest above the installed version means unsupported.
TEST(VendrixDll, VersionCheckReadsTheListBesideTheLibrary) {
  ScratchDir scratch;
  scratch.WriteList("20260301", 5);  // 6.0.20260301.5
  Library library(scratch.Path("Vendrix.dll"));
  ASSERT_TRUE(library.Complete());
  const struct Case {
    const char* latest;
    const char* oldest;
    const char* package;
    int code;
    std::string error;
  } cases[] = {
      {"6.0.20260301.5", "", kPackage, kVendrixUpToDate, ""},
      {"6.0.20260301.4", "", kPackage, kVendrixUpToDate, ""},
      {"6.0.20260301.10", "", "", kVendrixNoAutomaticUpgrade, ""},
      {"6.0.20260401.1", "6.0.20260301.6", kPackage, kVendrixUnsupported, ""},
      {"", "", kPackage, kVendrixCannotJudge, vendrix_text::kNoLatestVersion},
      {"6.0.x", "", kPackage, kVendrixCannotJudge, FormatText(vendrix_text::kBadLatestVersion, "6.0.x")},
  };
  for (const Case& c : cases) {
    // Reset per case so that a message left by an earlier case cannot satisfy an empty
    // expectation.
    char err[1024] = "";
    EXPECT_EQ(library.checkVersion(c.latest, c.oldest, c.package, "notes", err, sizeof err), c.code)
        << c.latest;
    EXPECT_EQ(std::string(err), c.error) << c.latest;
  }
  char err[1024] = "";
  // Null oldest, package and notes are accepted; a newer "6.1" with no package offers no automatic
  // upgrade.
  EXPECT_EQ(library.checkVersion("6.1", nullptr, nullptr, nullptr, err, sizeof err),
            kVendrixNoAutomaticUpgrade);
  EXPECT_EQ(library.checkVersion(nullptr, nullptr, nullptr, nullptr, err, sizeof err),
            kVendrixCannotJudge);
  EXPECT_STREQ(err, vendrix_text::kNoLatestVersion);
}

TEST(VendrixDll, VersionCheckWithoutItsListSaysWhichFileIsMissing) {
  ScratchDir scratch;  // no list beside the library
  Library library(scratch.Path("Vendrix.dll"));
  ASSERT_TRUE(library.Complete());
  char err[1024] = "";
  // The message names ComponentList.dat in the scratch directory, the folder of the loaded library
  // copy, not the current directory.
  EXPECT_EQ(library.checkVersion("6.1", "", kPackage, "", err, sizeof err), kVendrixNoComponentList);
  EXPECT_EQ(std::string(err),
            FormatText(vendrix_text::kNoComponentList, scratch.Path("ComponentList.dat").c_str()));
}

struct StaticSearch {
  std::string text;
  HWND found = nullptr;
};

// Called for each child window. Returning FALSE stops the enumeration at the first Static control
// whose text equals the search text exactly; the class name comparison ignores case.
BOOL CALLBACK FindStaticText(HWND child, LPARAM param) {
  auto* search = reinterpret_cast<StaticSearch*>(param);
  char className[32] = "";
  ::GetClassNameA(child, className, sizeof className);
  char text[4096] = "";
  ::GetWindowTextA(child, text, sizeof text);
  if (lstrcmpiA(className, "Static") == 0 && search->text == text) {
    search->found = child;
    return FALSE;
  }
  return TRUE;
}

// The static control of a window that shows the text, or null.
HWND StaticWithText(HWND window, const std::string& text) {
  StaticSearch search{text};
  ::EnumChildWindows(window, &FindStaticText, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Captures the window once the control shows dark (text) pixels: a window of another
// thread paints its controls in its own time. False when it never does.
bool CaptureOnceShown(HWND window, HWND control, const std::string& bmpPath) {
  // Window and control rectangles are both in screen coordinates, so subtracting the frame origin
  // gives the control's area inside the captured image.
  RECT frame, area;
  ::GetWindowRect(window, &frame);
  ::GetWindowRect(control, &area);
  // Up to 100 captures 50 ms apart, about five seconds. The first pixel with every channel below
  // 0x60 counts as painted text, and that capture is written.
  for (int attempt = 0; attempt < 100; ++attempt) {
    WindowShot shot;
    if (CaptureWindow(window, "", shot)) {
      for (int y = area.top - frame.top; y < area.bottom - frame.top; ++y) {
        for (int x = area.left - frame.left; x < area.right - frame.left; ++x) {
          const COLORREF pixel = shot.Pixel(x, y);
          if (GetRValue(pixel) < 0x60 && GetGValue(pixel) < 0x60 && GetBValue(pixel) < 0x60) {
            return WriteBmp(bmpPath, shot);
          }
        }
      }
    }
    ::Sleep(50);
  }
  return false;
}

HWND WaitForWindow(const char* className, const char* title) {
  // Polls up to 600 times 50 ms, about 30 seconds; the window must also be visible, not just
  // created.
  for (int i = 0; i < 600; ++i) {
    HWND window = ::FindWindowA(className, title);
    if (window != nullptr && ::IsWindowVisible(window)) return window;
    ::Sleep(50);
  }
  return nullptr;
}

TEST(VendrixDll, ReminderAsksWhetherToUpgradeNow) {
  ScratchDir scratch;
  scratch.WriteList("20260301", 5);
  Library library(scratch.Path("Vendrix.dll"));
  ASSERT_TRUE(library.Complete());
  const char* notes = "1. 修正了行情显示\n2. 新增条件单";
  const struct Case {
    int button;
    int code;
    const char* shot;
  } cases[] = {
      {IDYES, kVendrixUpgradeNow, "vendrix_reminder.bmp"},
      {IDNO, kVendrixNewerReminded, nullptr},
  };
  for (const Case& c : cases) {
    // The check runs on its own thread because it blocks while the message box is open. -100 is a
    // code the library is not expected to return, so a missing result stands out.
    std::atomic<int> code{-100};
    std::thread check([&] {
      char err[1024] = "";
      code = library.checkVersion("6.0.20260401.2", "6.0", kPackage, notes, err, sizeof err);
    });
    // "#32770" is the standard dialog class that message boxes use.
    HWND box = WaitForWindow("#32770", vendrix_text::kReminderTitle);
    EXPECT_NE(box, nullptr) << "no reminder for button " << c.button;
    if (box != nullptr) {
      // The expected text is built by the same formatter, with the installed version read from the
      // list WriteList wrote.
      const std::string expected = vendrix::ReminderText(
          "6.0.20260301.5", vendrix::Announcement{"6.0.20260401.2", "6.0", kPackage, notes});
      const HWND text = StaticWithText(box, expected);
      EXPECT_NE(text, nullptr) << expected;
      EXPECT_NE(::GetDlgItem(box, IDYES), nullptr);
      EXPECT_NE(::GetDlgItem(box, IDNO), nullptr);
      if (c.shot != nullptr && text != nullptr) {
        EXPECT_TRUE(CaptureOnceShown(box, text, ArtifactsDir() + "\\" + c.shot));
        ExpectTextsFit(box, "reminder");
      }
      ::PostMessageA(box, WM_COMMAND, MAKEWPARAM(c.button, BN_CLICKED),
                     reinterpret_cast<LPARAM>(::GetDlgItem(box, c.button)));
    }
    // Joined before reading the code, and before the captured locals of this iteration go out of
    // scope.
    check.join();
    EXPECT_EQ(code.load(), c.code) << "button " << c.button;
  }
}

// 64 hex characters in mixed case; the upgrade program is expected to receive them lowercased.
constexpr char kDigest[] = "0123456789ABCDEF0123456789abcdef0123456789abcdef0123456789ABCDEF";

// Starts the upgrade with the usual host arguments and the given digest.
int StartUpgrade(Library& library, const ScratchDir& scratch, const char* digest, char* err,
                 int errLen) {
  // The titles hold quotes, spaces and GBK characters to test how they survive the command line.
  // The password is expected on the program's standard input, not among its arguments.
  return library.startUpgrade("vantrel", "Quorvel 网上交易", "a \"quoted\" 乗", scratch.Dir().c_str(),
                              scratch.Path("Carvost.exe").c_str(), ".klg;.fdb", digest, 1,
                              "10.0.0.1:8080", "proxy user", "pass word 乗", err, errLen);
}

TEST(VendrixDll, UpgradeThatCannotStartSaysWhy) {
  ScratchDir scratch;  // no upgrade program in it
  scratch.WriteList("20260301", 5);
  Library library(scratch.Path("Vendrix.dll"));
  ASSERT_TRUE(library.Complete());
  char err[1024] = "";
  const std::string program = scratch.Path(vendrix::kUpgradeProgramName);

  // A check that announced no package leaves no offer, also after one that did.
  ASSERT_EQ(library.checkVersion("6.1", "6.1", kPackage, "", err, sizeof err), kVendrixUnsupported);
  ASSERT_EQ(library.checkVersion("6.1", "", "", "", err, sizeof err), kVendrixNoAutomaticUpgrade);
  EXPECT_EQ(StartUpgrade(library, scratch, kDigest, err, sizeof err), 0);
  EXPECT_STREQ(err, vendrix_text::kNoOffer);

  ASSERT_EQ(library.checkVersion("6.1", "6.1", kPackage, "", err, sizeof err), kVendrixUnsupported);
  // With an offer restored, a text that is not a hex digest is refused and named in the message.
  EXPECT_EQ(StartUpgrade(library, scratch, "/pub/client.zip", err, sizeof err), 0);
  EXPECT_EQ(std::string(err), FormatText(vendrix_text::kBadDigest, "/pub/client.zip"));
  EXPECT_EQ(StartUpgrade(library, scratch, kDigest, err, sizeof err), 0);
  // A valid digest gets as far as looking for the upgrade program, and the message gives the full
  // path where it was expected.
  EXPECT_EQ(std::string(err), FormatText(vendrix_text::kNoUpgradeProgram, program.c_str()));
}

std::vector<std::string> Lines(const std::vector<uint8_t>& bytes) {
  std::vector<std::string> lines;
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  // getline drops each '\n'; a final line without one is still kept.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(VendrixDll, UpgradeProgramStartsWithItsArgumentsAndTheCallerGoesOn) {
  ScratchDir scratch;
  scratch.WriteList("20260301", 5);
  ASSERT_TRUE(::CopyFileA((TestProgramDir() + "\\vendrix_fixture\\VendrixUpgrade.exe").c_str(),
                          scratch.Path(vendrix::kUpgradeProgramName).c_str(), FALSE));
  // Manual-reset and unsignaled, and created before the start, so the upgrade program finds it by
  // name and blocks until SetEvent.
  HANDLE release = ::CreateEventA(nullptr, TRUE, FALSE, "VendrixUpgradeFixtureRelease");
  ASSERT_NE(release, nullptr);

  // The host may unload the library between the check and the start.
  {
    Library library(scratch.Path("Vendrix.dll"));
    ASSERT_TRUE(library.Complete());
    char err[1024] = "";
    ASSERT_EQ(library.checkVersion("6.0.20260401.2", "6.0.20260401.1", kPackage, "", err, sizeof err),
              kVendrixUnsupported);
  }
  // A fresh load of the same file: the start below returns 1 only if the offer from the check
  // above outlived the unload.
  Library library(scratch.Path("Vendrix.dll"));
  ASSERT_TRUE(library.Complete());
  char err[1024] = "";
  EXPECT_EQ(StartUpgrade(library, scratch, kDigest, err, sizeof err), 1) << err;

  const std::string recordPath = scratch.Path("upgrade_record.txt");
  // Polls up to 1200 times 50 ms, about a minute. The program writes under another name and
  // renames, so a found record is complete.
  for (int i = 0; i < 1200 && ::GetFileAttributesA(recordPath.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) {
    ::Sleep(50);
  }
  const std::vector<std::string> record = Lines(ReadBytes(recordPath));
  ASSERT_GE(record.size(), 2u) << "the upgrade program wrote no record";

  // --from comes from the list and --to from the announced latest. The digest is lowercased, --dir
  // has no trailing separator, --wait-pid is this test process, and the password arrives only as
  // standard input.
  const std::vector<std::string> expected = {
      "cwd=" + scratch.Dir(),
      "--app=vantrel",
      "--from=6.0.20260301.5",
      "--to=6.0.20260401.2",
      std::string("--package=") + kPackage,
      "--sha256=0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef",
      "--dir=" + scratch.Dir(),
      "--program=" + scratch.Path("Carvost.exe"),
      "--keep=.klg;.fdb",
      "--title1=Quorvel 网上交易",
      "--title2=a \"quoted\" 乗",
      "--proxy-kind=1",
      "--proxy-address=10.0.0.1:8080",
      "--proxy-user=proxy user",
      "--wait-pid=" + std::to_string(::GetCurrentProcessId()),
      "stdin=pass word 乗",
  };
  // record[0] holds the program's process id, which varies, so it is checked separately below.
  EXPECT_EQ(std::vector<std::string>(record.begin() + 1, record.end()), expected);

  // The library returned while the upgrade program still runs: it waits for the release.
  ASSERT_EQ(record[0].rfind("pid=", 0), 0u);
  HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, std::stoul(record[0].substr(4)));
  ASSERT_NE(process, nullptr);
  // A zero-timeout wait that times out shows the program was still running after the library
  // returned.
  EXPECT_EQ(::WaitForSingleObject(process, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  ::SetEvent(release);
  // Once released, the program should end within 60 seconds.
  EXPECT_EQ(::WaitForSingleObject(process, 60000), static_cast<DWORD>(WAIT_OBJECT_0));
  ::CloseHandle(process);
  ::CloseHandle(release);
}

}  // namespace
