// The component list and the update check, through the upgrade-tools library loaded by
// name for each call and freed before the call returns.
#include <cstdio>
#include <cstring>
#include <string>

#include "bus/contracts/hub_commands.h"
#include "bus/error_text.h"
#include "requests/login_info.h"
#include "session/session.h"
#include "session/session_texts.h"

namespace session {

namespace {

// The exports of the upgrade-tools library.
using UnEncryptComListFn = const void*(BUS_CALL*)(const char* path);
using FreeComListFn = void(BUS_CALL*)(const void* header);
using CheckVersionFn = int(BUS_CALL*)(const char* latestVersion, const char* field8,
                                      const char* field9, const char* field14, char* err,
                                      int errLen);
using StartUpgradeFn = int(BUS_CALL*)(const char* appKey, const char* title1, const char* title2,
                                      const char* programDir, const char* programPath,
                                      const char* extensions, const char* rowField8, int proxyKind,
                                      const char* proxyAddress, const char* proxyUser,
                                      const char* proxyPassword, char* err, int errLen);

// Where the component list's header keeps its fields.
constexpr std::size_t kNameOffset = 4, kNameWidth = 112;
// Offsets into the header that xUnEncryptComList returns: the name at 4 (112 bytes), integers at
// 116, 120 and 136, and a 12-byte text at 124.
constexpr std::size_t kMajorOffset = 116, kMinorOffset = 120;
constexpr std::size_t kTextOffset = 124, kTextWidth = 12;
constexpr std::size_t kBuildOffset = 136;

// memcpy reads the integer without assuming the header is aligned for int32_t.
int32_t headerInt(const void* header, std::size_t offset) {
  int32_t value = 0;
  std::memcpy(&value, static_cast<const char*>(header) + offset, sizeof value);
  return value;
}

// strnlen stops at width when the field holds no NUL.
std::string headerText(const void* header, std::size_t offset, std::size_t width) {
  const char* text = static_cast<const char*>(header) + offset;
  return std::string(text, strnlen(text, width));
}

// The pattern takes one %s; the formatted text is cut to 511 bytes, then copied out by
// CopyErrorText.
void formatError(const char* pattern, const char* name, char* err, int errLen) {
  char text[512];
  std::snprintf(text, sizeof text, pattern, name);
  CopyErrorText(text, err, errLen);
}

// Zero-fills, then copies at most N-1 bytes, so the result always ends in NUL.
template <std::size_t N>
void copyText(char (&out)[N], const std::string& text) {
  std::memset(out, 0, N);
  std::memcpy(out, text.data(), text.size() < N - 1 ? text.size() : N - 1);
}

// The upgrade-tools library, loaded for one call.
class UpgradeLibrary {
 public:
  // A path longer than 259 bytes is never loaded, and Loaded() then reports false.
  UpgradeLibrary(ModuleLoader& loader, const std::string& path) : loader_(loader) {
    module_ = path.size() <= 259 ? loader_.Load(path.c_str()) : nullptr;
  }
  // The library is unloaded when the object leaves scope, so every return path frees it; function
  // pointers taken from Find must not be used after that.
  ~UpgradeLibrary() {
    if (module_ != nullptr) loader_.Unload(module_);
  }
  UpgradeLibrary(const UpgradeLibrary&) = delete;
  UpgradeLibrary& operator=(const UpgradeLibrary&) = delete;
  bool Loaded() const { return module_ != nullptr; }
  template <typename Fn>
  Fn Find(const char* name) const {
    // Returns null when the library did not load, so one null check covers both the load and the
    // lookup.
    return module_ != nullptr ? reinterpret_cast<Fn>(loader_.Symbol(module_, name)) : nullptr;
  }

 private:
  ModuleLoader& loader_;
  void* module_ = nullptr;
};

}  // namespace

// Builds "major.minor.text.build" from the header: 3, 2, "b" and 17 give "3.2.b.17". Each false
// result fills err. Every call loads and frees the library anew.
bool Session::ReadClientVersion(std::string* version, char* err, int errLen) {
  version->clear();
  const std::string directory = platform_.ProgramDirectory();
  UpgradeLibrary library(platform_.Libraries(), directory + "\\" + text::kUpgradeLibrary);
  if (!library.Loaded()) {
    formatError(text::kLibraryLoadFailed, text::kUpgradeLibrary, err, errLen);
    return false;
  }
  const auto unEncrypt = library.Find<UnEncryptComListFn>("xUnEncryptComList");
  if (unEncrypt == nullptr) {
    formatError(text::kLibraryFunctionMissing, text::kUpgradeLibrary, err, errLen);
    return false;
  }
  // xFreeComList is optional; when it is not exported, the header is left as the library returned
  // it.
  const auto freeList = library.Find<FreeComListFn>("xFreeComList");
  const std::string listPath = directory + "\\" + text::kComponentList;
  const void* header = unEncrypt(listPath.c_str());
  if (header == nullptr) {
    CopyErrorText(text::kComponentListUnreadable, err, errLen);
    return false;
  }
  // The name field must equal kAppKey exactly, within its 112 bytes.
  const bool ours = headerText(header, kNameOffset, kNameWidth) == kAppKey;
  if (ours) {
    char text[256];
    std::snprintf(text, sizeof text, "%d.%d.%s.%d", headerInt(header, kMajorOffset),
                  headerInt(header, kMinorOffset),
                  headerText(header, kTextOffset, kTextWidth).c_str(),
                  headerInt(header, kBuildOffset));
    *version = text;
  } else {
    CopyErrorText(text::kComponentListOtherApp, err, errLen);
  }
  // The header is released on both branches before the result is returned.
  if (freeList != nullptr) freeList(header);
  return ours;
}

// Returns false to end the client (the user declined, or the upgrade tool took over) and true to
// go on. Each path records the upgrade state in update_ and in AutoUpGrade.ini.
bool Session::CheckForUpdate(const char* title1, const char* title2, int proxyKind,
                             const char* proxyAddress, const char* proxyUser,
                             const char* proxyPassword) {
  const std::string upgradeIni = ConfigPath("AutoUpGrade.ini");
  auto writeState = [&](int state) {
    update_.upgradeState = state;
    platform_.WriteIniText(upgradeIni, "Upgrade", "iVerSionState", std::to_string(state));
  };

  requests::LoginInfo info;
  // The login details are copied into update_ for the host's command handler, which hands them
  // out.
  requests::readLoginInfo(bus_, &info);
  copyText(update_.accountId, requests::loginText(info.accountId));
  copyText(update_.tradePassword, requests::loginText(info.tradePassword));
  copyText(update_.versionCode1, requests::loginText(info.versionCode1));
  copyText(update_.versionCode2, requests::loginText(info.versionCode2));
  copyText(update_.applicationKey, kAppKey);

  char err[1024] = "";
  const int queried = requests::queryVersion(bus_, &update_.version, err, sizeof err);
  // A query result of -2 is logged and recorded as state -2; any other nonzero result is recorded
  // as -1 without a message.
  if (queried == -2) {
    writeState(-2);
    Log(3, err);
    return true;
  }
  if (queried != 0) {
    writeState(-1);
    return true;
  }

  const std::string directory = platform_.ProgramDirectory();
  copyText(update_.title1, title1 != nullptr ? title1 : "");
  copyText(update_.title2, title2 != nullptr ? title2 : "");
  copyText(update_.programDirectory, directory);
  copyText(update_.programPath, directory + "\\Carvost.exe");
  update_.proxyKind = proxyKind;
  copyText(update_.proxyAddress, proxyAddress != nullptr ? proxyAddress : "");
  copyText(update_.proxyUser, proxyUser != nullptr ? proxyUser : "");
  copyText(update_.proxyPassword, proxyPassword != nullptr ? proxyPassword : "");

  const std::string latest(update_.version.latestVersion,
                           strnlen(update_.version.latestVersion, sizeof update_.version.latestVersion));
  // Without a latest version there is nothing to compare, so the state is -1.
  if (latest.empty()) {
    writeState(-1);
    return true;
  }
  const std::string today = Today();
  // Reminded today already: no second reminder, only the state.
  if (update_.remindFlag != 0) {
    update_.remindFlag = 1;
    platform_.WriteIniText(upgradeIni, "Upgrade", "RemindFlag", "1");
    platform_.WriteIniText(upgradeIni, "Upgrade", "RemindDate", today);
    writeState(clientVersion_ != latest ? 1 : 0);
    return true;
  }

  UpgradeLibrary library(platform_.Libraries(), directory + "\\" + text::kUpgradeLibrary);
  // Find runs before the Loaded check because it yields null for an unloaded library.
  const auto checkVersion = library.Find<CheckVersionFn>("xCheckVersion");
  int rc = -1;
  err[0] = '\0';
  if (!library.Loaded()) {
    formatError(text::kLibraryLoadFailed, text::kUpgradeLibrary, err, sizeof err);
  } else if (checkVersion == nullptr) {
    formatError(text::kLibraryFunctionMissing, text::kUpgradeLibrary, err, sizeof err);
  } else {
    rc = checkVersion(update_.version.latestVersion, update_.version.field8,
                      update_.version.field9, update_.version.field14, err, sizeof err);
  }
  auto ask = [&](const char* question) {
    return platform_.standardMessageBox(question, box::kYesNo | box::kQuestion) == box::kYes;
  };
  // A -1 from a missing library or function shows the error and continues; -2 from xCheckVersion
  // ends the client; other negatives continue.
  if (rc < 0) {
    platform_.standardMessageBox(err, 0);
    return rc != -2;
  }
  // 0 means state 0; 2 means state 1; 3 means state 1 plus the reminder; 4 and 5 ask first; 1 and
  // any larger value start the upgrade directly.
  switch (rc) {
    case 0:
      update_.upgradeState = 0;
      break;
    case 2:
      update_.upgradeState = 1;
      break;
    case 3:
      update_.upgradeState = 1;
      update_.remindFlag = 1;
      break;
    case 4:
      if (!ask(text::kContinueWithoutUpgrade)) return false;
      update_.upgradeState = 2;
      // Case 4 writes the flag and state 2 but no RemindDate.
      platform_.WriteIniText(upgradeIni, "Upgrade", "RemindFlag", std::to_string(update_.remindFlag));
      platform_.WriteIniText(upgradeIni, "Upgrade", "iVerSionState", "2");
      return true;
    case 5:
      if (!ask(text::kUpgradeNow)) return false;
      [[fallthrough]];
    default: {
      std::string rowField8(update_.version.rowField8,
                            strnlen(update_.version.rowField8, sizeof update_.version.rowField8));
      // Backslashes in the row field are turned into forward slashes before it goes to
      // xStartUpgrade.
      for (char& c : rowField8) {
        if (c == '\\') c = '/';
      }
      const auto startUpgrade = library.Find<StartUpgradeFn>("xStartUpgrade");
      err[0] = '\0';
      if (startUpgrade == nullptr) {
        formatError(text::kLibraryFunctionMissing, text::kUpgradeLibrary, err, sizeof err);
      } else if (startUpgrade(kAppKey, update_.title1, update_.title2, update_.programDirectory,
                              update_.programPath, text::kUpgradeExtensions, rowField8.c_str(),
                              update_.proxyKind, update_.proxyAddress, update_.proxyUser,
                              update_.proxyPassword, err, sizeof err) != 0) {
        return false;  // the upgrade tool takes over; the client ends
      }
      // Reached when xStartUpgrade is missing or returns 0; the client continues after the
      // message.
      char message[1200];
      std::snprintf(message, sizeof message, text::kUpgradeFailed, err);
      platform_.standardMessageBox(message, 0);
      return true;
    }
  }
  platform_.WriteIniText(upgradeIni, "Upgrade", "RemindFlag", std::to_string(update_.remindFlag));
  // RemindDate is written only while the reminder flag is set.
  if (update_.remindFlag != 0) platform_.WriteIniText(upgradeIni, "Upgrade", "RemindDate", today);
  platform_.WriteIniText(upgradeIni, "Upgrade", "iVerSionState",
                         std::to_string(update_.upgradeState));
  return true;
}

}  // namespace session
