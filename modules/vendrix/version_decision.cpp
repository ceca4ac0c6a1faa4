/*
 * Parses dotted version texts into lists of numbers, compares them, and decides what the client
 * does about the back end's version reply. Decide checks the client version first, then each field
 * of the announcement. Any malformed value returns kVendrixCannotJudge with a formatted
 * vendrix_text message, before any comparison is made. Only a client that is older than the newest
 * version, still supported, and offered a usable package reaches the Reminder, and its answer
 * picks the final code. ReminderText builds the message such a Reminder can show.
 */
#include "modules/vendrix/version_decision.h"

#include <algorithm>

#include "modules/vendrix/text_format.h"
#include "modules/vendrix/vendrix_texts.h"

namespace vendrix {
namespace {

constexpr std::size_t kMaxParts = 8;
// The largest 18-digit value is 10^18 - 1, while uint64_t holds about 1.8 × 10^19, so the value *
// 10 + digit step in ParseVersion can never wrap.
constexpr std::size_t kMaxDigits = 18;  // below 2^64 whatever the digits

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// A download address the upgrade program can fetch: http or https, and something after
// the scheme. Spaces and control bytes would not survive the command line.
bool UsableAddress(const std::string& address) {
  const std::size_t scheme = StartsWith(address, "http://")    ? 7
                             : StartsWith(address, "https://") ? 8
                                                                : 0;
  if (scheme == 0 || address.size() == scheme) return false;
  // The unsigned cast keeps bytes at or above 0x80, such as UTF-8 in a path, from reading as
  // negative and being refused. Only space and control bytes fail.
  return std::none_of(address.begin(), address.end(),
                      [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

Decision Refuse(int code, std::string error) { return Decision{code, std::move(error)}; }

}  // namespace

bool ParseVersion(const char* text, std::vector<uint64_t>* parts) {
  // A null text and an empty text are refused alike, so parts stays untouched.
  if (text == nullptr || *text == '\0') return false;
  std::vector<uint64_t> result;
  const char* p = text;
  for (;;) {
    uint64_t value = 0;
    std::size_t digits = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
      // The digit count is checked before the value grows, so a 19th digit returns false without
      // overflowing.
      if (++digits > kMaxDigits) return false;
      value = value * 10 + static_cast<uint64_t>(*p - '0');
    }
    // No digits means a leading dot, a doubled dot, a trailing dot or a non-digit. "1." loops once
    // more, finds no digit and fails. A ninth part fails because result already holds kMaxParts.
    // "1.2.3" becomes {1, 2, 3}.
    if (digits == 0 || result.size() == kMaxParts) return false;
    result.push_back(value);
    if (*p == '\0') break;
    if (*p != '.') return false;
    ++p;
  }
  *parts = std::move(result);
  return true;
}

int CompareVersions(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b) {
  // Padding with zeros makes "1.2" equal "1.2.0". The comparison is numeric, so "1.10" is newer
  // than "1.9".
  const std::size_t n = std::max(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const uint64_t x = i < a.size() ? a[i] : 0;
    const uint64_t y = i < b.size() ? b[i] : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

std::string ClientVersion(const ComponentListHeader& header) {
  // The precision sizeof versionText stops reading at the field's end, so the text field need not
  // hold a terminator. For example, 6, 0, "x", 12 gives "6.0.x.12".
  return FormatText("%d.%d.%.*s.%d", static_cast<int>(header.major),
                    static_cast<int>(header.minor), static_cast<int>(sizeof header.versionText),
                    header.versionText, static_cast<int>(header.build));
}

Decision Decide(const std::string& clientVersion, const Announcement& announcement,
                Reminder& reminder) {
  std::vector<uint64_t> client, latest, oldest;
  // Validation order: client version, newest version present, newest parses, optional oldest
  // parses, optional package address usable.
  if (!ParseVersion(clientVersion.c_str(), &client)) {
    return Refuse(kVendrixCannotJudge, FormatText(vendrix_text::kBadClientVersion,
                                                  clientVersion.c_str()));
  }
  if (announcement.latest.empty()) {
    return Refuse(kVendrixCannotJudge, vendrix_text::kNoLatestVersion);
  }
  if (!ParseVersion(announcement.latest.c_str(), &latest)) {
    return Refuse(kVendrixCannotJudge, FormatText(vendrix_text::kBadLatestVersion,
                                                  announcement.latest.c_str()));
  }
  const bool hasOldest = !announcement.oldestSupported.empty();
  if (hasOldest && !ParseVersion(announcement.oldestSupported.c_str(), &oldest)) {
    return Refuse(kVendrixCannotJudge, FormatText(vendrix_text::kBadOldestVersion,
                                                  announcement.oldestSupported.c_str()));
  }
  const bool hasPackage = !announcement.packageAddress.empty();
  if (hasPackage && !UsableAddress(announcement.packageAddress)) {
    return Refuse(kVendrixCannotJudge, FormatText(vendrix_text::kBadPackageAddress,
                                                  announcement.packageAddress.c_str()));
  }

  // Being up to date wins over the oldest bound. Client 2.0 with latest 2.0 and oldest 3.0 yields
  // kVendrixUpToDate.
  if (CompareVersions(client, latest) >= 0) return Decision{kVendrixUpToDate, {}};
  if (hasOldest && CompareVersions(client, oldest) < 0) return Decision{kVendrixUnsupported, {}};
  // An older, supported client with no package is never reminded.
  if (!hasPackage) return Decision{kVendrixNoAutomaticUpgrade, {}};
  // This is the only place the user is asked. kNotShown falls through to kVendrixNewerKnown.
  switch (reminder.Remind(clientVersion, announcement)) {
    case Reminder::Answer::kUpgradeNow:
      return Decision{kVendrixUpgradeNow, {}};
    case Reminder::Answer::kLater:
      return Decision{kVendrixNewerReminded, {}};
    case Reminder::Answer::kNotShown:
      break;
  }
  return Decision{kVendrixNewerKnown, {}};
}

std::string ReminderText(const std::string& clientVersion, const Announcement& announcement) {
  // kReminderHead takes the newest version first, then the client's.
  std::string text = FormatText(vendrix_text::kReminderHead, announcement.latest.c_str(),
                                clientVersion.c_str());
  // The notes heading appears only when there are notes, so an empty releaseNotes adds no blank
  // section.
  if (!announcement.releaseNotes.empty()) {
    text += "\n\n";
    text += vendrix_text::kReminderNotes;
    text += "\n";
    text += announcement.releaseNotes;
  }
  text += "\n\n";
  text += vendrix_text::kReminderQuestion;
  return text;
}

}  // namespace vendrix
