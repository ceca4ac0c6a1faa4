/*
 * Implements the session's platform with Win32 and C file calls. INI values go through the
 * private-profile functions against full paths. StartProcess can pass text to a child through a
 * pipe on the child's standard input, and the child reads it with TakeHandedOver. Dialogs run
 * modally, and a failure is logged and shown. The resource library, mutex handles and OLE state
 * belong to the object and are released in its destructor.
 */
#include "host/win32_platform.h"

#include <ole2.h>

#include <cstdio>
#include <cstring>

#include "bus/contracts/hub_commands.h"
#include "dialogs/win32/announcement_dialog.h"
#include "dialogs/win32/cert_password_dialog.h"
#include "dialogs/win32/change_password_dialog.h"
#include "dialogs/win32/notice_dialog.h"
#include "dialogs/win32/settlement_dialog.h"
#include "framework/application.h"
#include "host/host_commands.h"
#include "host/program_paths.h"
#include "localdata/table_files.h"
#include "messages/messages.h"

namespace {

// The full path of a relative one, against the working directory (INI functions look up
// names without a path in the Windows folder).
std::string fullPath(const std::string& path) {
  char full[MAX_PATH] = "";
  const DWORD n = ::GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  // Keeps the path as given when the call fails (0) or reports that a larger buffer is needed
  // (MAX_PATH or more).
  return n > 0 && n < sizeof full ? std::string(full) : path;
}

}  // namespace

Win32Platform::Win32Platform(BusEntry bus, fw::Application& application)
    : bus_(bus), application_(application), pushUi_(bus) {}

Win32Platform::~Win32Platform() {
  // Resources go first, then the mutexes are closed and OLE is undone. Closing the mutexes here is
  // what ends this process's hold on their names.
  FreeResources();
  for (HANDLE mutex : mutexes_) ::CloseHandle(mutex);
  if (oleInitialised_) ::OleUninitialize();
}

bool Win32Platform::InitializeOle() {
  // S_FALSE, which means already initialised on this thread, also counts as success, so the
  // destructor still balances it with OleUninitialize.
  oleInitialised_ = SUCCEEDED(::OleInitialize(nullptr));
  return oleInitialised_;
}

bool Win32Platform::LoadResources(bool english) {
  const char* path = english ? "./Dlls/ResourceEnu.dll" : "./Dlls/ResourceChs.dll";
  resources_ = ::LoadLibraryA(path);
  if (resources_ != nullptr) application_.SetResourceModule(resources_);
  return resources_ != nullptr;
}

void Win32Platform::FreeResources() {
  if (resources_ == nullptr) return;
  application_.SetResourceModule(nullptr);
  ::FreeLibrary(resources_);
  resources_ = nullptr;
}

int Win32Platform::ReadIniInt(const std::string& file, const char* section, const char* key,
                              int fallback) {
  // A missing key or file yields fallback.
  return static_cast<int>(::GetPrivateProfileIntA(section, key, fallback, fullPath(file).c_str()));
}

std::string Win32Platform::ReadIniText(const std::string& file, const char* section,
                                       const char* key, const char* fallback, int maxBytes) {
  // Never fewer than two bytes, so a maxBytes of 0 or 1 still leaves room for one character and
  // its terminator. The call cuts longer values to fit.
  std::vector<char> value(static_cast<std::size_t>(maxBytes > 1 ? maxBytes : 2), '\0');
  ::GetPrivateProfileStringA(section, key, fallback, value.data(), static_cast<DWORD>(value.size()),
                             fullPath(file).c_str());
  return value.data();
}

void Win32Platform::WriteIniText(const std::string& file, const char* section, const char* key,
                                 const std::string& value) {
  ::WritePrivateProfileStringA(section, key, value.c_str(), fullPath(file).c_str());
}

bool Win32Platform::WriteWholeFile(const std::string& path, const void* bytes, std::size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "w+b");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes, 1, size, file) == size;
  // Succeeds only when every byte was written and the close flushed without error. The file is
  // closed even after a short write.
  return std::fclose(file) == 0 && written;
}

long Win32Platform::ReadFileBytes(const std::string& path, void* bytes, std::size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  // Returns -1 when the file cannot be opened; otherwise the count read, which is below size for a
  // shorter file.
  if (file == nullptr) return -1;
  const std::size_t n = std::fread(bytes, 1, size, file);
  std::fclose(file);
  return static_cast<long>(n);
}

session::LocalTime Win32Platform::Now() {
  SYSTEMTIME t;
  ::GetLocalTime(&t);
  return session::LocalTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

std::string Win32Platform::ProgramDirectory() { return program_paths::ProgramDirectory(); }

std::string Win32Platform::ProgramPath() {
  char path[MAX_PATH] = "";
  const DWORD n = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  // A path that fills the buffer is cut to MAX_PATH-1 characters.
  return std::string(path, n < MAX_PATH ? n : MAX_PATH - 1);
}

std::string Win32Platform::CommandLine() {
  const char* line = ::GetCommandLineA();
  return line != nullptr ? line : "";
}

std::string Win32Platform::ProgramVersion() {
  const std::string path = ProgramPath();
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeA(path.c_str(), &ignored);
  // Empty when the program has no version resource.
  if (size == 0) return std::string();
  std::vector<char> info(size);
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!::GetFileVersionInfoA(path.c_str(), 0, size, info.data()) ||
      !::VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length) ||
      fixed == nullptr) {
    return std::string();
  }
  char text[64];
  std::snprintf(text, sizeof text, "%d.%d.%04d%04d", HIWORD(fixed->dwFileVersionMS),
                LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS),
                LOWORD(fixed->dwFileVersionLS));
  return text;
}

bool Win32Platform::CreateNamedMutex(const std::string& name) {
  HANDLE mutex = ::CreateMutexA(nullptr, FALSE, name.c_str());
  // GetLastError is read straight after CreateMutexA. The handle is kept in either case, and the
  // result tells only whether the name already existed.
  const bool existed = ::GetLastError() == ERROR_ALREADY_EXISTS;
  if (mutex != nullptr) mutexes_.push_back(mutex);
  return existed;
}

bool Win32Platform::StartProcess(const std::string& program, const std::string& commandLine,
                                 const std::string& directory, const std::string& handedOver) {
  // What is handed over travels through an anonymous pipe that becomes the new process's
  // standard input: only that process holds its reading end.
  HANDLE reading = nullptr, writing = nullptr;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  // The pipe is made inheritable as a whole, and then the writing end is marked non-inheritable.
  // With no text, no pipe is made and no handles are inherited.
  const bool withPipe = !handedOver.empty() && ::CreatePipe(&reading, &writing, &inherit, 0) &&
                        ::SetHandleInformation(writing, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  if (withPipe) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = reading;
    startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  }
  PROCESS_INFORMATION process{};
  // CreateProcessA may write into its command-line buffer, so it gets a writable, null-terminated
  // copy.
  std::vector<char> line(commandLine.begin(), commandLine.end());
  line.push_back('\0');
  const BOOL started = ::CreateProcessA(program.c_str(), line.data(), nullptr, nullptr,
                                        withPipe ? TRUE : FALSE, 0, nullptr, directory.c_str(),
                                        &startup, &process);
  if (withPipe) {
    ::CloseHandle(reading);
    if (started) {
      DWORD written = 0;
      ::WriteFile(writing, handedOver.data(), static_cast<DWORD>(handedOver.size()), &written, nullptr);
    }
    ::CloseHandle(writing);
  }
  if (!started) return false;
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return true;
}

std::string Win32Platform::TakeHandedOver() {
  HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  // Only a pipe on standard input is read; console or file input gives an empty string.
  if (input == nullptr || input == INVALID_HANDLE_VALUE || ::GetFileType(input) != FILE_TYPE_PIPE) {
    return std::string();
  }
  // Only what is already there: the old process wrote it before this one started.
  DWORD available = 0;
  if (!::PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr) || available == 0) {
    return std::string();
  }
  // At most 256 bytes are taken in one read. With 1000 bytes waiting, the result holds the first
  // 256.
  std::string text(available < 256 ? available : 256, '\0');
  DWORD read = 0;
  if (!::ReadFile(input, &text[0], static_cast<DWORD>(text.size()), &read, nullptr)) return std::string();
  text.resize(read);
  return text;
}

void Win32Platform::TerminateProcessById(uint32_t id) {
  // A process that cannot be opened is skipped without a report.
  HANDLE process = ::OpenProcess(PROCESS_ALL_ACCESS, FALSE, id);
  if (process == nullptr) return;
  ::TerminateProcess(process, 0);
  ::CloseHandle(process);
}

namespace {

// State for EnumWindows: the prefix sought and the first matching top-level window, null while
// none has matched.
struct WindowSearch {
  const char* prefix;
  HWND found;
};

BOOL CALLBACK MatchTitle(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<WindowSearch*>(data);
  char title[256] = "";
  ::GetWindowTextA(window, title, sizeof title);
  // A title matches when it starts with the prefix. Titles longer than 255 characters are cut
  // before the comparison.
  if (std::strncmp(title, search->prefix, std::strlen(search->prefix)) == 0) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

HWND handleOf(uint32_t window) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(window)); }

}  // namespace

uint32_t Win32Platform::FindWindowByTitlePrefix(const char* prefix) {
  WindowSearch search{prefix, nullptr};
  ::EnumWindows(&MatchTitle, reinterpret_cast<LPARAM>(&search));
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(search.found));
}

void Win32Platform::SendCopyData(uint32_t window, uint32_t wParam, uint32_t tag, const void* data,
                                 uint32_t size) {
  // The tag becomes dwData and size becomes cbData. SendMessage waits for the receiver, so data
  // only has to live for the call.
  COPYDATASTRUCT copy{tag, size, const_cast<void*>(data)};
  ::SendMessageA(handleOf(window), WM_COPYDATA, static_cast<WPARAM>(wParam),
                 reinterpret_cast<LPARAM>(&copy));
}

void Win32Platform::SendWindowMessage(uint32_t window, unsigned message, uint32_t wParam,
                                      int32_t lParam) {
  ::SendMessageA(handleOf(window), message, wParam, lParam);
}

void Win32Platform::PostWindowMessage(uint32_t window, unsigned message, uint32_t wParam,
                                      int32_t lParam) {
  ::PostMessageA(handleOf(window), message, wParam, lParam);
}

void Win32Platform::PostThreadMessageWithParams(unsigned message, uint32_t wParam, int32_t lParam) {
  // Uses the application's thread when it reports one, otherwise the calling thread.
  const DWORD thread = application_.ThreadId() != 0 ? application_.ThreadId() : ::GetCurrentThreadId();
  ::PostThreadMessageA(thread, message, wParam, lParam);
}

localdata::TableLock Win32Platform::BatchRelationLock() { return localdata::criticalSectionLock(); }

uint32_t Win32Platform::StartPumpTimer() {
  // A thread timer with no window and no callback, so WM_TIMER arrives in the calling thread's
  // queue. The returned id, 0 on failure, is what StopPumpTimer takes.
  return static_cast<uint32_t>(::SetTimer(nullptr, 0, messages::kPumpTimerMilliseconds, nullptr));
}

void Win32Platform::StopPumpTimer(uint32_t id) {
  if (id != 0) ::KillTimer(nullptr, id);
}

void Win32Platform::ShowWaiting(const char* text) { TheExternalBoxes().setWaitingText(text); }

void Win32Platform::LoadExternalMessageBox() { TheExternalBoxes().loadMessageBox(); }

void Win32Platform::UnloadExternalMessageBox() { TheExternalBoxes().unloadMessageBox(); }

void Win32Platform::LogDialogFailure(const std::string& error) {
  hub::WriteErrorLog(bus_, 1, error.c_str());
  pushUi_.standardMessageBox(error.c_str(), MB_ICONSTOP);
}

bool Win32Platform::ChangePassword(int passwordType) {
  CChangePasswordDlg dialog(bus_, passwordType);
  const INT_PTR result = dialog.Run();
  if (result == -1) LogDialogFailure(dialog.Error());
  // Only IDOK counts as confirmation. A -1 from Run means the dialog did not open.
  return result == IDOK;
}

bool Win32Platform::ShowSettlement(const requests::FieldRow* rows) {
  CSettlementDlg dialog(bus_, rows);
  const INT_PTR result = dialog.Run();
  if (result == -1) LogDialogFailure(dialog.Error());
  return result == IDOK;
}

void Win32Platform::ShowNotices(const char* text) {
  CNoticeDlg dialog(bus_);
  dialog.SetNoticeText(text);
  if (dialog.Run() == -1) LogDialogFailure(dialog.Error());
}

bool Win32Platform::ShowBulletins(const std::vector<requests::BulletinRecord>& bulletins) {
  CAnnouncementDlg dialog(bus_);
  dialog.Bulletins() = bulletins;
  const INT_PTR result = dialog.Run();
  if (result == -1) LogDialogFailure(dialog.Error());
  return result == IDOK;
}

bool Win32Platform::AskCertificatePassword(std::string* password) {
  CCertPasswordDlg dialog;
  const INT_PTR result = dialog.Run();
  if (result == -1) LogDialogFailure(dialog.Error());
  // password is written only on IDOK and left untouched otherwise.
  if (result != IDOK) return false;
  *password = dialog.Password();
  return true;
}
