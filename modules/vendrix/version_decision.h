// What the client does about the back end's version reply: stay, be reminded, upgrade, or
// be asked (the codes of VendrixDecision). Portable; the reminder is asked through an
// interface that the library implements with a message box and the tests with a script.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "modules/vendrix/vendrix_api.h"

namespace vendrix {

// A version text: decimal numbers separated by single dots, at most 8 numbers of at most
// 18 digits each. False (parts untouched) for anything else, the empty text among it.
bool ParseVersion(const char* text, std::vector<uint64_t>* parts);

// <0, 0, >0 as a is older than, the same as or newer than b; part by part as numbers,
// missing parts counting as 0.
int CompareVersions(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b);

// The client version of a component list: "%d.%d.%s.%d", as the host forms it.
std::string ClientVersion(const ComponentListHeader& header);

// The back end's version reply, as the library is given it (null arguments read as empty).
struct Announcement {
  std::string latest;           // the newest version
  std::string oldestSupported;  // the oldest version still supported; empty: every one
  std::string packageAddress;   // where the upgrade package is; empty: none offered
  std::string releaseNotes;
};

// Asks the user whether to upgrade now to a newer version.
class Reminder {
 public:
  enum class Answer { kUpgradeNow, kLater, kNotShown };
  virtual ~Reminder() = default;
  virtual Answer Remind(const std::string& clientVersion, const Announcement& announcement) = 0;
};

struct Decision {
  int code = kVendrixCannotJudge;  // a VendrixDecision
  std::string error;               // the reason of a negative code
};

// The decision for a client of clientVersion (a version text) on an announcement. The
// user is reminded only when a newer version has a package and this one is still
// supported.
Decision Decide(const std::string& clientVersion, const Announcement& announcement,
                Reminder& reminder);

// The reminder's text: the two versions, the release notes when there are any, and the
// question.
std::string ReminderText(const std::string& clientVersion, const Announcement& announcement);

}  // namespace vendrix
