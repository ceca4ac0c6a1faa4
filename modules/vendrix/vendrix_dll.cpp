// Vendrix.dll: the exports over the portable component list, version decision and upgrade
// launch, with what they need of Windows (the library's own directory, a message box,
// the process environment, starting a process).
#include <windows.h>
#include <shlwapi.h>

#include <string>

#include "bus/error_text.h"
#include "modules/vendrix/component_list.h"
#include "modules/vendrix/text_format.h"
#include "modules/vendrix/upgrade_launch.h"
#include "modules/vendrix/vendrix_api.h"
#include "modules/vendrix/vendrix_texts.h"
#include "modules/vendrix/version_decision.h"

namespace {

// The offer of the last version check, kept in the process's environment: the caller
// may unload the library between the check and the start of the upgrade.
constexpr char kOfferVariable[] = "VENDRIX_UPGRADE_OFFER";

// A null pointer from the caller becomes an empty string.
std::string Text(const char* text) { return text == nullptr ? std::string() : std::string(text); }

// The directory this library was loaded from, without a trailing backslash.
std::string LibraryDirectory() {
  HMODULE self = nullptr;
  // Asking by the address of a function in this module gives this library's handle rather than the
  // host program's; the unchanged reference count means no FreeLibrary is needed.
  if (!::GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCSTR>(&LibraryDirectory), &self)) {
    return {};
  }
  char path[MAX_PATH];
  const DWORD length = ::GetModuleFileNameA(self, path, MAX_PATH);
  // A result of MAX_PATH means the path was cut off, so it is refused like a failure.
  if (length == 0 || length >= MAX_PATH) return {};
  ::PathRemoveFileSpecA(path);  // reads GBK double-byte characters whole
  return path;
}

// A null value deletes the variable.
void ClearOffer() { ::SetEnvironmentVariableA(kOfferVariable, nullptr); }

void KeepOffer(const vendrix::UpgradeOffer& offer) {
  ::SetEnvironmentVariableA(kOfferVariable, vendrix::EncodeOffer(offer).c_str());
}

// GetEnvironmentVariableA returns 0 when the variable is missing, the needed size including the
// terminator when the buffer is too small, and the length without terminator on success. A
// 300-byte value returns 301 on the first call, the buffer grows to 301, and the second call
// returns 300.
bool ReadOffer(vendrix::UpgradeOffer* offer) {
  std::string value(256, '\0');
  for (;;) {
    const DWORD length =
        ::GetEnvironmentVariableA(kOfferVariable, value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) return false;
    if (length < value.size()) {
      value.resize(length);
      return vendrix::DecodeOffer(value, offer);
    }
    value.resize(length);  // the size it asks for, terminator included
  }
}

class MessageBoxReminder : public vendrix::Reminder {
 public:
  Answer Remind(const std::string& clientVersion,
                const vendrix::Announcement& announcement) override {
    const std::string text = vendrix::ReminderText(clientVersion, announcement);
    // Task-modal so the user answers before the host goes on.
    switch (::MessageBoxA(::GetActiveWindow(), text.c_str(), vendrix_text::kReminderTitle,
                          MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL | MB_SETFOREGROUND)) {
      case IDYES:
        return Answer::kUpgradeNow;
      case IDNO:
        return Answer::kLater;
      // A box that could not be shown (MessageBoxA returns 0) or any other return counts as not
      // shown.
      default:
        return Answer::kNotShown;
    }
  }
};

// Starts the upgrade program with the password as its standard input; never waits for it.
std::string StartUpgradeProgram(const vendrix::UpgradeRequest& request) {
  const std::string program = vendrix::UpgradeProgramPath(request.programDir);
  const DWORD attributes = ::GetFileAttributesA(program.c_str());
  // A missing file or a directory of that name is refused before any pipe is made.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return vendrix::FormatText(vendrix_text::kNoUpgradeProgram, program.c_str());
  }
  std::string line = vendrix::CommandLine(program, vendrix::UpgradeArguments(request));

  // The pipe holds the whole password, so writing it before the program starts does not
  // block; the program reads it to the end of input.
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE input = nullptr;
  HANDLE feed = nullptr;
  // The pipe is made large enough to take the whole password with 4096 bytes to spare.
  const DWORD capacity = static_cast<DWORD>(request.proxyPassword.size()) + 4096;
  // The write end is then made non-inheritable: the child holds only the read end, so it sees end
  // of input once this process closes the write end.
  if (!::CreatePipe(&input, &feed, &inheritable, capacity)) {
    return vendrix::FormatText(vendrix_text::kUpgradeProgramFailed, program.c_str(),
                               ::GetLastError());
  }
  ::SetHandleInformation(feed, HANDLE_FLAG_INHERIT, 0);
  DWORD written = 0;
  // An empty password writes nothing; the write end is closed right after, which ends the child's
  // input.
  const BOOL fed = request.proxyPassword.empty() ||
                   ::WriteFile(feed, request.proxyPassword.data(),
                               static_cast<DWORD>(request.proxyPassword.size()), &written,
                               nullptr);
  ::CloseHandle(feed);

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  PROCESS_INFORMATION process{};
  // If the write failed, the process is not started and the error below is the write's. Handle
  // inheritance must be TRUE for the child to receive hStdInput; the working directory is the
  // program directory.
  const BOOL started =
      fed && ::CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                              request.programDir.c_str(), &startup, &process);
  // Read before CloseHandle, which could overwrite the last error.
  const DWORD error = ::GetLastError();
  ::CloseHandle(input);
  if (!started) {
    return vendrix::FormatText(vendrix_text::kUpgradeProgramFailed, program.c_str(), error);
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  // Both process handles are closed unused because the library never waits for the program.
  return {};
}

}  // namespace

extern "C" {

__declspec(dllexport) const void* VENDRIX_CALL xUnEncryptComList(const char* path) {
  ComponentListHeader header;
  if (!component_list::ReadFile(path, &header)) return nullptr;
  // A heap copy that the host must return through xFreeComList, so that it is deleted by this
  // library.
  return new ComponentListHeader(header);
}

__declspec(dllexport) void VENDRIX_CALL xFreeComList(const void* header) {
  // delete of a null pointer does nothing.
  delete static_cast<const ComponentListHeader*>(header);
}

__declspec(dllexport) int VENDRIX_CALL xCheckVersion(const char* latestVersion,
                                                     const char* replyField8,
                                                     const char* replyField9,
                                                     const char* replyField14, char* err,
                                                     int errLen) {
  // Cleared first so a failed check or one with no upgrade never leaves an earlier offer for
  // xStartUpgrade.
  ClearOffer();
  // The list is read from the library's own directory, not from the host's working directory.
  const std::string listPath = LibraryDirectory() + "\\" + component_list::kFileName;
  ComponentListHeader header;
  if (!component_list::ReadFile(listPath.c_str(), &header)) {
    CopyErrorText(vendrix::FormatText(vendrix_text::kNoComponentList, listPath.c_str()).c_str(),
                  err, errLen);
    return kVendrixNoComponentList;
  }
  const vendrix::Announcement announcement{Text(latestVersion), Text(replyField8),
                                           Text(replyField9), Text(replyField14)};
  const std::string clientVersion = vendrix::ClientVersion(header);
  MessageBoxReminder reminder;
  const vendrix::Decision decision = vendrix::Decide(clientVersion, announcement, reminder);
  if (decision.code < 0) {
    CopyErrorText(decision.error.c_str(), err, errLen);
  } else if ((decision.code == kVendrixUpgradeNow || decision.code == kVendrixUnsupported) &&
             !announcement.packageAddress.empty()) {
    KeepOffer({clientVersion, announcement.latest, announcement.packageAddress});
  }
  return decision.code;
}

__declspec(dllexport) int VENDRIX_CALL xStartUpgrade(
    const char* appKey, const char* title1, const char* title2, const char* programDir,
    const char* programPath, const char* extensions, const char* rowField8, int proxyKind,
    const char* proxyAddress, const char* proxyUser, const char* proxyPassword, char* err,
    int errLen) {
  vendrix::UpgradeRequest request;
  request.appKey = Text(appKey);
  request.title1 = Text(title1);
  request.title2 = Text(title2);
  request.programDir = Text(programDir);
  request.programPath = Text(programPath);
  request.extensions = Text(extensions);
  request.digest = Text(rowField8);
  request.proxyKind = proxyKind;
  request.proxyAddress = Text(proxyAddress);
  request.proxyUser = Text(proxyUser);
  request.proxyPassword = Text(proxyPassword);
  // The offer comes from the environment set by the last xCheckVersion in this process.
  request.hasOffer = ReadOffer(&request.offer);
  // The library runs inside the client, so this is the client's process, which the upgrade program
  // waits for.
  request.hostProcessId = ::GetCurrentProcessId();

  std::string reason = vendrix::CheckRequest(request);
  // The program is started only when the request passes every check.
  if (reason.empty()) reason = StartUpgradeProgram(request);
  if (!reason.empty()) {
    CopyErrorText(reason.c_str(), err, errLen);
    return 0;
  }
  return 1;
}

}  // extern "C"
