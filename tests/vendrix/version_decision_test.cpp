// The version decision: versions read and compared as numbers, and what the client does
// for each kind of reply, with the reminder asked only where the user has a choice.
#include "modules/vendrix/version_decision.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/vendrix/component_list.h"
#include "modules/vendrix/text_format.h"
#include "modules/vendrix/vendrix_texts.h"

namespace {

using vendrix::Announcement;
using vendrix::Reminder;

// ParseVersion accepts one to eight dot-separated parts, each a run of 1 to 18 decimal digits read
// as a number, so leading zeros drop (0914 is 914); signs, spaces, commas, letters and empty parts
// are refused.
TEST(Versions, TextsAreReadAsNumbersOrRefused) {
  const struct Case {
    const char* text;
    std::vector<uint64_t> parts;  // empty: refused
  } cases[] = {
      {"6", {6}},
      {"6.0.20260301.1", {6, 0, 20260301, 1}},
      {"6.45.0914", {6, 45, 914}},
      {"1.2.3.4.5.6.7.8", {1, 2, 3, 4, 5, 6, 7, 8}},
      {"999999999999999999.0", {999999999999999999ull, 0}},
      {"", {}},
      {"6.", {}},
      {".6", {}},
      {"6..0", {}},
      {"6.0a", {}},
      {" 6.0", {}},
      {"6.0 ", {}},
      {"+6", {}},
      {"-1.0", {}},
      {"6,0", {}},
      {"1.2.3.4.5.6.7.8.9", {}},          // nine parts
      {"1000000000000000000.0", {}},      // nineteen digits
  };
  for (const Case& c : cases) {
    // Preset to {42}: a refusal must leave the output untouched, and a success must replace it
    // rather than append.
    std::vector<uint64_t> parts{42};
    const bool read = vendrix::ParseVersion(c.text, &parts);
    EXPECT_EQ(read, !c.parts.empty()) << '"' << c.text << '"';
    EXPECT_EQ(parts, read ? c.parts : std::vector<uint64_t>{42}) << '"' << c.text << '"';
  }
  // A null text is refused as well.
  std::vector<uint64_t> parts;
  EXPECT_FALSE(vendrix::ParseVersion(nullptr, &parts));
}

TEST(Versions, CompareNumericallyPartByPart) {
  const struct Case {
    const char* a;
    const char* b;
    int order;  // sign of the comparison of a with b
  } cases[] = {
      {"6.0.20261212.1", "6.0.20261212.10", -1},
      {"6.0.20261212.9", "6.0.20261212.10", -1},
      {"6.0.20261212.10", "6.0.20261212.10", 0},
      {"6.0", "6.0.0.0", 0},
      {"6.0.20261212", "6.0.20261212.1", -1},
      {"6.1", "6.0.99999999.99", 1},
      {"10.0", "9.9", 1},
      {"6.0.0914", "6.0.914", 0},
      {"7", "6.99", 1},
  };
  for (const Case& c : cases) {
    std::vector<uint64_t> a, b;
    ASSERT_TRUE(vendrix::ParseVersion(c.a, &a));
    ASSERT_TRUE(vendrix::ParseVersion(c.b, &b));
    const int order = vendrix::CompareVersions(a, b);
    // Only the sign of CompareVersions is checked, so it is reduced to -1, 0 or 1; the reversed
    // call must give the opposite sign.
    EXPECT_EQ((order > 0) - (order < 0), c.order) << c.a << " vs " << c.b;
    const int reverse = vendrix::CompareVersions(b, a);
    EXPECT_EQ((reverse > 0) - (reverse < 0), -c.order) << c.b << " vs " << c.a;
  }
}

// ClientVersion joins the numbers and date text given to MakeHeader with dots, in the order given:
// 6, 45, "20120914", 3 give 6.45.20120914.3. An eleven-digit date and 2147483647 pass through
// unchanged.
TEST(Versions, ClientVersionIsFormedAsTheHostFormsIt) {
  ComponentListHeader header;
  ASSERT_TRUE(component_list::MakeHeader("vantrel", 6, 45, "20120914", 3, &header));
  EXPECT_EQ(vendrix::ClientVersion(header), "6.45.20120914.3");
  ASSERT_TRUE(component_list::MakeHeader("vantrel", 0, 7, "12345678901", 2147483647, &header));
  EXPECT_EQ(vendrix::ClientVersion(header), "0.7.12345678901.2147483647");
}

// A reminder that answers as scripted and remembers what it was shown.
class ScriptedReminder : public Reminder {
 public:
  explicit ScriptedReminder(Answer answer) : answer_(answer) {}
  // Every call adds to the count and overwrites what was shown, so with asked equal to 1 the
  // recorded texts come from that one call.
  Answer Remind(const std::string& clientVersion, const Announcement& announcement) override {
    ++asked;
    shownClient = clientVersion;
    shownNotes = announcement.releaseNotes;
    return answer_;
  }
  int asked = 0;
  std::string shownClient;
  std::string shownNotes;

 private:
  Answer answer_;
};

// The client version for every decision case: its last part is 5, so a latest ending in .4 is
// older and one ending in .10 is newer.
constexpr char kClient[] = "6.0.20260301.5";
constexpr char kPackage[] = "https://updates.example.net/client-6.0.20260401.1.zip";

// A latest not above the client is up to date, even when the oldest supported is above the client.
// A client below the oldest supported is unsupported, even with no package. A newer version
// without a package gives no automatic upgrade. Only the remaining newer cases remind, and an
// oldest equal to the client still counts as supported.
TEST(VersionDecision, EachReplyLeadsToItsCode) {
  using A = Reminder::Answer;
  const struct Case {
    const char* what;
    const char* latest;
    const char* oldest;
    const char* package;
    // Matters only where reminded is true: upgrade now, later and not shown lead to
    // kVendrixUpgradeNow, kVendrixNewerReminded and kVendrixNewerKnown.
    A answer;   // the user's answer, when reminded
    int code;
    bool reminded;
  } cases[] = {
      {"same version", "6.0.20260301.5", "", kPackage, A::kUpgradeNow, kVendrixUpToDate, false},
      {"same version, written otherwise", "6.0.020260301.05", "", kPackage, A::kUpgradeNow, kVendrixUpToDate, false},
      {"client newer than the back end knows", "6.0.20260301.4", "", kPackage, A::kUpgradeNow, kVendrixUpToDate, false},
      {"client newer, oldest supported inconsistent", "6.0.20260301.4", "7.0", kPackage, A::kUpgradeNow, kVendrixUpToDate, false},
      {"newer build, user upgrades", "6.0.20260301.10", "", kPackage, A::kUpgradeNow, kVendrixUpgradeNow, true},
      {"newer release, user goes on", "6.0.20260401.1", "", kPackage, A::kLater, kVendrixNewerReminded, true},
      {"newer release, no reminder could be shown", "6.0.20260401.1", "", kPackage, A::kNotShown, kVendrixNewerKnown, true},
      {"oldest supported is this version", "6.0.20260401.1", kClient, kPackage, A::kLater, kVendrixNewerReminded, true},
      {"oldest supported is older", "6.1", "5.9", "http://h/p", A::kUpgradeNow, kVendrixUpgradeNow, true},
      {"newer, no package", "6.0.20260401.1", "", "", A::kUpgradeNow, kVendrixNoAutomaticUpgrade, false},
      {"newer, no package, still supported", "6.0.20260401.1", "6.0", "", A::kUpgradeNow, kVendrixNoAutomaticUpgrade, false},
      {"below oldest supported", "6.0.20260401.1", "6.0.20260301.6", kPackage, A::kLater, kVendrixUnsupported, false},
      {"below oldest supported, no package", "7.0", "7.0", "", A::kLater, kVendrixUnsupported, false},
  };
  for (const Case& c : cases) {
    ScriptedReminder reminder(c.answer);
    const vendrix::Decision decision =
        vendrix::Decide(kClient, Announcement{c.latest, c.oldest, c.package, "notes"}, reminder);
    EXPECT_EQ(decision.code, c.code) << c.what;
    EXPECT_EQ(decision.error, "") << c.what;
    // The reminder is asked exactly once or never; when asked, it must have received the client
    // version and the announcement's notes.
    EXPECT_EQ(reminder.asked, c.reminded ? 1 : 0) << c.what;
    if (c.reminded) {
      EXPECT_EQ(reminder.shownClient, kClient) << c.what;
      EXPECT_EQ(reminder.shownNotes, "notes") << c.what;
    }
  }
}

// Each unreadable reply gives kVendrixCannotJudge with a text naming the unreadable field and
// quoting its value, and no reminder. Refused package addresses include another scheme, a scheme
// with nothing after it, a space and a UNC path. A latest of 6.0 with a trailing space is refused
// even though no package is offered.
TEST(VersionDecision, RepliesThatCannotBeJudgedSayWhy) {
  using vendrix::FormatText;
  const struct Case {
    const char* client;
    const char* latest;
    const char* oldest;
    const char* package;
    std::string error;
  } cases[] = {
      {kClient, "", "", kPackage, vendrix_text::kNoLatestVersion},
      {kClient, "6.0.x", "", kPackage, FormatText(vendrix_text::kBadLatestVersion, "6.0.x")},
      {kClient, "6.0 ", "", "", FormatText(vendrix_text::kBadLatestVersion, "6.0 ")},
      {kClient, "6.1", "six", kPackage, FormatText(vendrix_text::kBadOldestVersion, "six")},
      {kClient, "6.1", "", "ftp://h/p.zip", FormatText(vendrix_text::kBadPackageAddress, "ftp://h/p.zip")},
      {kClient, "6.1", "", "https://", FormatText(vendrix_text::kBadPackageAddress, "https://")},
      {kClient, "6.1", "", "http://h/a b.zip", FormatText(vendrix_text::kBadPackageAddress, "http://h/a b.zip")},
      {kClient, "6.1", "", "\\\\server\\p.zip", FormatText(vendrix_text::kBadPackageAddress, "\\\\server\\p.zip")},
      {"6.0..1", "6.1", "", kPackage, FormatText(vendrix_text::kBadClientVersion, "6.0..1")},
      // An unreadable reply is refused even where the versions alone would decide.
      {kClient, kClient, "6.x", "", FormatText(vendrix_text::kBadOldestVersion, "6.x")},
  };
  for (const Case& c : cases) {
    // The reminder would answer upgrade now, so asked staying 0 shows the refusal comes before any
    // reminder.
    ScriptedReminder reminder(Reminder::Answer::kUpgradeNow);
    const vendrix::Decision decision =
        vendrix::Decide(c.client, Announcement{c.latest, c.oldest, c.package, ""}, reminder);
    EXPECT_EQ(decision.code, kVendrixCannotJudge) << c.error;
    EXPECT_EQ(decision.error, c.error);
    EXPECT_EQ(reminder.asked, 0) << c.error;
  }
}

// ReminderText puts the latest version, then the client, into the head text. Notes, when present,
// sit under a notes heading before the question, with a blank line between blocks. Empty notes
// drop that block whole.
TEST(VersionDecision, ReminderNamesBothVersionsAndTheNotesWhenThereAreAny) {
  const std::string withNotes = vendrix::ReminderText(
      kClient, Announcement{"6.0.20260401.1", "", kPackage, "修正了行情显示"});
  EXPECT_EQ(withNotes, vendrix::FormatText(vendrix_text::kReminderHead, "6.0.20260401.1", kClient) +
                           "\n\n" + vendrix_text::kReminderNotes + "\n修正了行情显示\n\n" +
                           vendrix_text::kReminderQuestion);
  const std::string withoutNotes =
      vendrix::ReminderText(kClient, Announcement{"6.0.20260401.1", "", kPackage, ""});
  EXPECT_EQ(withoutNotes, vendrix::FormatText(vendrix_text::kReminderHead, "6.0.20260401.1", kClient) +
                              "\n\n" + vendrix_text::kReminderQuestion);
}

}  // namespace
