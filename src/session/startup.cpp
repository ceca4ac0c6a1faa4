// Start-up: resources, the update reminder, the client version, the instance checks,
// the hub link, the initialisation of the hub and of the communication module, and the
// check of the program's version against the component list.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bus/contracts/communication_commands.h"
#include "bus/contracts/hub_commands.h"
#include "host_commands/message_boxes.h"
#include "requests/line_format.h"
#include "session/session.h"
#include "session/session_texts.h"

namespace session {

namespace {

// Zero-fills the whole array, then copies at most N-1 bytes, so the result always ends in NUL;
// with N of 4, "abcdef" becomes "abc".
template <std::size_t N>
void copyText(char (&out)[N], const std::string& text) {
  std::memset(out, 0, N);
  std::memcpy(out, text.data(), text.size() < N - 1 ? text.size() : N - 1);
}

// Keeps the first bytes bytes; cut("abcdef", 3) gives "abc", and shorter text comes back
// unchanged.
std::string cut(const std::string& text, std::size_t bytes) {
  return text.size() > bytes ? text.substr(0, bytes) : text;
}

}  // namespace

// Runs the start-up steps in order, and any failure ends the process with false after its message.
// resourcesLoaded_ tells Run whether resources must be freed. The hub must be linked before
// hub::Initialize, and the hub before the communication module, whose callbacks reach this object
// through current_.
bool Session::StartUp() {
  // 1-2: OLE and the control container.
  if (!platform_.InitializeOle()) {
    platform_.standardMessageBox(text::kOleFailed, 0);
    return false;
  }
  // 3: the resource library of the chosen language.
  const int language = platform_.ReadIniInt(ConfigPath("Config.ini"), "System", "Language", 0);
  // Only language 1 loads the alternative resource library; any other value, including a missing
  // key (0), loads the default one.
  if (!platform_.LoadResources(language == 1)) {
    platform_.standardMessageBox(text::kResourcesFailed, 0);
    return false;
  }
  // Set only after a successful load, so that Run frees only what was loaded.
  resourcesLoaded_ = true;

  // 4: the upgrade state and the reminder of today.
  const std::string upgradeIni = ConfigPath("AutoUpGrade.ini");
  // The state is reset to -1 here; CheckForUpdate writes the real state later.
  platform_.WriteIniText(upgradeIni, "Upgrade", "iVerSionState", "-1");
  update_.remindFlag = platform_.ReadIniInt(upgradeIni, "Upgrade", "RemindFlag", 0);
  const std::string remindDate = platform_.ReadIniText(upgradeIni, "Upgrade", "RemindDate", "", 256);
  startDate_ = Today();
  // A reminder flag from another day is dropped, so CheckForUpdate asks again; only a RemindDate
  // equal to today's YYYYMMDD keeps it.
  if (remindDate != startDate_) update_.remindFlag = 0;

  // 5: the client version from the component list.
  char err[1024] = "";
  std::string version;
  // The component list must name this application; otherwise its error text is shown and the
  // process ends.
  if (!ReadClientVersion(&version, err, sizeof err)) {
    platform_.standardMessageBox(err, 0);
    return false;
  }
  clientVersion_ = version;
  copyText(update_.clientVersion, version);

  // 6: the window title.
  const std::string title =
      platform_.ReadIniText(ConfigPath("Frame.ini"), "FrameWindow", "TitleText", "", 1024);
  copyText(update_.windowTitle, title + text::kTitleSuffix);
  update_.commandLineEnabled = 1;

  // 7: the first instance owns the product's mutex.
  firstInstance_ = !platform_.CreateNamedMutex(kFeatureText);

  // 8, 9: a relogin hand-over, or the command-line functions.
  if (ReadRelogin(&reloginForm_)) {
    // A relogin hand-over skips command-line processing entirely and waits five seconds before
    // going on.
    haveReloginForm_ = true;
    platform_.Sleep(5000);
  } else if (!ProcessCommandLine(firstInstance_)) {
    return false;
  }

  // 10: one copy per installation when the configuration asks so.
  if (!CheckSingleInstance()) return false;

  // 11: the hub.
  const std::string directory = platform_.ProgramDirectory();
  platform_.ShowWaiting(text::kLoadingLibraries);
  char hubPath[260];
  // HubPathFor writes the hub's path into the 260-byte buffer given here.
  HubPathFor(directory.c_str(), hubPath, sizeof hubPath);
  err[0] = '\0';
  // hubLinked_ is set only on success, so a failed link leaves nothing to unlink.
  if (!hostBus_.LinkHub(hubPath, err, sizeof err)) {
    platform_.ShowWaiting("");
    platform_.standardMessageBox(err, 0);
    return false;
  }
  hubLinked_ = true;

  // 12: the hub's main window system.
  platform_.ShowWaiting(text::kInitialisingWindows);
  Log(3, text::kLogInitialisingWindows);
  // Each configuration path is cut to 259 bytes so that it fits a 260-byte path buffer with its
  // NUL.
  auto commonFile = [&](const char* file) {
    return cut(directory + "\\Config\\Common\\" + file, 259);
  };
  err[0] = '\0';
  if (!hub::Initialize(bus_, commonFile("ModelDll.ini").c_str(), commonFile("Frame.ini").c_str(),
                       commonFile("Menu.ini").c_str(), commonFile("colorref.ini").c_str(), err,
                       sizeof err)) {
    // ReportFailure closes the waiting box, logs at level 1 and shows the error.
    ReportFailure(err);
    return false;
  }

  // 13: the communication module, with the two callbacks.
  platform_.ShowWaiting(text::kInitialisingCommunication);
  Log(3, cut(text::kLogVersion, 255) + clientVersion_);
  Log(3, text::kLogInitialisingCommunication);
  err[0] = '\0';
  // The static callbacks find this session through current_, which the constructor sets and the
  // destructor clears, so after destruction they do nothing.
  if (!comm::Initialize(bus_, &Session::ConnectionStatusCallback, &Session::LineCallback, err,
                        sizeof err)) {
    ReportFailure(err);
    return false;
  }

  // 14.
  platform_.ShowWaiting("");
  // The attempt counter starts at zero before the login loop.
  attempts_ = 0;
  char line[1024];
  std::snprintf(line, sizeof line, text::kLogCommandLine, commandLine_.functionText.c_str());
  Log(3, line);

  // 15: the program file's version against the component list's, over the program's.
  const std::string programVersion = platform_.ProgramVersion();
  err[0] = '\0';
  std::string listVersion;
  // The result is ignored: on failure listVersion stays empty, and the prefix check below fails
  // unless the program version is empty too. A program version "2.1" matches a list version
  // "2.1.a.7".
  ReadClientVersion(&listVersion, err, sizeof err);
  if (listVersion.compare(0, programVersion.size(), programVersion) != 0) {
    char message[1024];
    std::snprintf(message, sizeof message, text::kVersionConflict, programVersion.c_str(),
                  listVersion.c_str());
    host_commands::ShowEQMessageBox(bus_, text::kPrompt, message, 0);
    return false;
  }
  return true;
}

// Returns true to continue start-up; false ends the process, either after an error box or after
// handing the record to a running instance.
bool Session::ProcessCommandLine(bool firstInstance) {
  // StartUp sets commandLineEnabled to 1 just before, so from there this always goes on.
  if (update_.commandLineEnabled == 0) return true;
  const std::string line = cut(platform_.CommandLine(), 1023);
  const std::size_t bar = line.find('|');
  // The text starts at the "|" itself, and requests::field counts fields from there; field 2 is
  // read as the function number.
  commandLine_.functionText = bar == std::string::npos ? std::string() : line.substr(bar);
  const std::string& text = commandLine_.functionText;
  if (text.empty()) return true;  // a normal start

  CommandRecord& record = commandLine_.record;
  std::memset(&record, 0, sizeof record);
  // Zeroes the whole width, then copies at most keep bytes; for callerText3 that is 32 of its 50
  // bytes.
  auto textField = [&](int n, char* out, int width, int keep) {
    const std::string value = requests::field(text.c_str(), n);
    std::memset(out, 0, static_cast<std::size_t>(width));
    std::memcpy(out, value.data(), value.size() < static_cast<std::size_t>(keep) ? value.size()
                                                                                  : static_cast<std::size_t>(keep));
  };
  auto number = [&](int n) {
    // atol yields 0 for a missing or non-numeric field, so a line without a function number lands
    // in the bad-function branch.
    return static_cast<int32_t>(std::atol(requests::field(text.c_str(), n).c_str()));
  };
  record.function = number(2);
  std::string err;
  // Fields 3 and 4 serve both functions; the remaining fields are read only for 1001, so a 1002
  // record keeps them zeroed.
  if (record.function == 1001 || record.function == 1002) {
    textField(3, record.callerText3, sizeof record.callerText3, 32);
    textField(4, record.callerText4, sizeof record.callerText4, 511);
  }
  if (record.function == 1001) {
    for (int k = 0; k < 7; ++k) textField(5 + k, record.callerTexts5to11[k], 20, 19);
    record.callerNumber = number(12);
    record.callerWindow = number(13);
    record.dataTag = number(14);
    record.endMessage = number(15);
    record.orderMessage = number(16);
    textField(17, record.callerText17, 20, 19);
    textField(18, record.callerText18, 20, 19);
    textField(19, record.callerText19, 20, 19);
    record.skipSettlement = number(20);
    record.skipNotices = number(21);
  }
  // The outcomes are: an unknown function shows an error, 1002 in the first instance is refused,
  // 1001 in the first instance is accepted, and any later instance forwards the record.
  if (record.function != 1001 && record.function != 1002) {
    err = text::kBadFunction;
  } else if (firstInstance && record.function != 1001) {
    platform_.standardMessageBox(text::kFirstInstanceOnly1001, 0);
    return false;
  } else if (firstInstance) {
    commandLine_.accepted = true;
    return true;
  } else {
    // A client already runs: hand the record to it and end quietly.
    const uint32_t running = platform_.FindWindowByTitlePrefix(kFeatureText);
    if (running == 0) {
      err = text::kNoRunningInstance;
    } else {
      // Sends the whole 796-byte record with the function number as the data tag. It then returns
      // false, ending this process quietly even on success.
      platform_.SendCopyData(running, 0, static_cast<uint32_t>(record.function), &record,
                             sizeof record);
      return false;
    }
  }
  if (!err.empty()) platform_.standardMessageBox(err.c_str(), 0);
  return false;
}

// The mutex is created whatever SingleApp says, so a later copy set to single finds it even when
// the first copy was not. For a program at D:\X\Client.exe the name becomes "D:/X/Client".
bool Session::CheckSingleInstance() {
  const int single = platform_.ReadIniInt(ConfigPath("Config.ini"), "System", "SingleApp", 0);
  // The program's directory and name, so that a copy installed elsewhere may run.
  std::string path = platform_.ProgramPath();
  const std::size_t slash = path.find_last_of("\\/");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.resize(dot);
  std::string mutexName = platform_.ProgramDirectory() + "\\" + name;
  for (char& c : mutexName) {
    if (c == '\\') c = '/';
  }
  const bool existed = platform_.CreateNamedMutex(mutexName);
  if (single != 0 && existed) {
    host_commands::ShowEQMessageBox(bus_, text::kPrompt, text::kSingleInstance, 0);
    return false;
  }
  return true;
}

void Session::NotifyEnd() {
  const CommandRecord& record = commandLine_.record;
  // Only an accepted command line with both a caller window and an end message set gets the
  // message, with both parameters 0.
  if (!commandLine_.accepted || record.callerWindow == 0 || record.endMessage == 0) return;
  platform_.SendWindowMessage(static_cast<uint32_t>(record.callerWindow),
                              static_cast<unsigned>(record.endMessage), 0, 0);
}

void Session::notifyOrderFinish(int32_t value) {
  const CommandRecord& record = commandLine_.record;
  // The order-finish value travels as the message's wParam, with lParam 0.
  if (!commandLine_.accepted || record.callerWindow == 0 || record.orderMessage == 0) return;
  platform_.SendWindowMessage(static_cast<uint32_t>(record.callerWindow),
                              static_cast<unsigned>(record.orderMessage),
                              static_cast<uint32_t>(value), 0);
}

void Session::SendCommandRecord(uint32_t window) {
  const CommandRecord& record = commandLine_.record;
  // Requires an accepted line and a caller window; the record goes out with its function number as
  // the data tag.
  if (!commandLine_.accepted || record.callerWindow == 0) return;
  platform_.SendCopyData(window, 0, static_cast<uint32_t>(record.function), &record, sizeof record);
}

}  // namespace session
