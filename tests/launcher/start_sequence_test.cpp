// The start sequence against a scripted server and a recording main window: the order
// of the status line, the local fallback, the upgrade decision and the promotion path.
#include "launcher/core/start_sequence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/core/launcher_texts.h"

namespace launcher {
namespace {

// Records every call as one line.
class RecordingView : public StartView {
 public:
  // Each view call as one line, in call order, for order checks; statuses keeps only the status
  // texts.
  std::vector<std::string> calls;
  std::vector<std::string> statuses;
  bool startShown = false;
  bool upgradeOpened = false;

  void ApplySkin() override { calls.push_back("skin"); }
  void SetVersionLine(const std::string& text) override { calls.push_back("version " + text); }
  void ShowMainWindow() override { calls.push_back("show"); }
  void SetStatus(const std::string& text) override {
    calls.push_back("status " + text);
    statuses.push_back(text);
  }
  void SetPage(int box, const std::string& address) override {
    calls.push_back("page" + std::to_string(box) + " " + address);
  }
  void SetNews(const std::string& text) override { calls.push_back("news " + text); }
  void SetLink(int link, const std::string& title, const std::string& address) override {
    calls.push_back("link" + std::to_string(link) + " " + title + " " + address);
  }
  void SetLinkAddress(int link, const std::string& address) override {
    calls.push_back("link" + std::to_string(link) + " " + address);
  }
  void ShowStartButton() override {
    calls.push_back("start");
    startShown = true;
  }
  void OpenUpgradeWindow() override {
    calls.push_back("upgrade");
    upgradeOpened = true;
  }

  // True if any recorded call equals the given line exactly.
  bool Called(const std::string& call) const {
    for (const std::string& c : calls)
      if (c == call) return true;
    return false;
  }
};

// A server whose answers come from its fields, counting each fetch so the tests can check how
// often each was asked for.
class ScriptedSource : public UpdateSource {
 public:
  bool connected = true;
  std::optional<std::string> text;
  std::optional<UpdateDocument> document;
  int textFetches = 0;
  int documentFetches = 0;

  bool IsConnected() override { return connected; }
  std::optional<std::string> FetchText() override {
    ++textFetches;
    return text;
  }
  std::optional<UpdateDocument> FetchDocument() override {
    ++documentFetches;
    return document;
  }
};

// A full update document with the given latest version, the upgrade and promotion pages, three
// page boxes, news and eight titled links.
UpdateDocument Document(const std::string& latest) {
  UpdateDocument document;
  document.Set(element::kLatestVersion, latest);
  document.Set(element::kUpgradePage, "http://vendor/upgrade.htm");
  document.Set(element::kPromotionPage, "http://vendor/promotion.htm");
  for (int box = 1; box <= 3; ++box) {
    document.Set(PageElement(box), "http://vendor/page" + std::to_string(box) + ".htm");
  }
  document.Set(element::kNews, "今日新闻");
  for (int link = 1; link <= 8; ++link) {
    document.Set(LinkTitleElement(link), "标题" + std::to_string(link));
    document.Set(LinkAddressElement(link), "http://link" + std::to_string(link));
  }
  return document;
}

// A local folder, and partner addresses for links 1 to 3, stored at indices 0 to 2.
LocalPages Local() {
  LocalPages local;
  local.folder = "C:\\Quorvel";
  local.partnerAddress[0] = "http://partner1";
  local.partnerAddress[1] = "http://partner2";
  local.partnerAddress[2] = "http://partner3";
  return local;
}

// Appends the two local statuses that every fallback to the local pages is expected to end with.
std::vector<std::string> LocalStatuses(const std::vector<std::string>& before) {
  std::vector<std::string> statuses = before;
  statuses.push_back(text::kStatusLocal);
  statuses.push_back(text::kStatusLocalDone);
  return statuses;
}

// Each of four failures must end in local mode: no connection, no text, text without the version
// element, and a document that does not parse.
TEST(StartSequence, EveryWayToTheLocalPagesWritesItsStatusesAndShowsTheStartButton) {
  struct Case {
    const char* name;
    bool connected;
    std::optional<std::string> text;
    bool parses;
    std::vector<std::string> statuses;
  };
  // This text names the latest version; whether it parses is set by c.parses, which decides if
  // FetchDocument returns a document.
  const std::string document = "<更新><最新版本>6.1</最新版本></更新>";
  const Case cases[] = {
      {"no connection", false, document, true,
       LocalStatuses({text::kStatusChecking, text::kStatusOffline})},
      {"download failed", true, std::nullopt, true,
       LocalStatuses({text::kStatusChecking, text::kStatusOnline})},
      {"no version in the text", true, std::string("<html>404</html>"), true,
       LocalStatuses({text::kStatusChecking, text::kStatusOnline})},
      // Names the version but does not parse: the local pages instead of no start button.
      {"does not parse", true, document, false,
       LocalStatuses({text::kStatusChecking, text::kStatusOnline, text::kStatusFound})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LauncherState state;
    // Set beforehand so the test shows the sequence clears it.
    state.newVersionFound = true;  // cleared by the sequence
    RecordingView view;
    ScriptedSource source;
    source.connected = c.connected;
    source.text = c.text;
    if (c.parses) source.document = Document("6.1");
    RunStartSequence(state, view, source, Local());

    EXPECT_EQ(view.statuses, c.statuses);
    EXPECT_TRUE(state.localMode);
    EXPECT_FALSE(state.newVersionFound);
    EXPECT_TRUE(view.startShown);
    EXPECT_FALSE(view.upgradeOpened);
    // All three page boxes get the same local index page under the folder. Links 1 to 3 take the
    // partner addresses, while links 4 to 8 point at local image files whose extension varies.
    for (int box = 1; box <= 3; ++box) {
      EXPECT_TRUE(view.Called("page" + std::to_string(box) + " C:\\Quorvel\\bendi\\image1\\index.htm"));
    }
    EXPECT_TRUE(view.Called("link1 http://partner1"));
    EXPECT_TRUE(view.Called("link3 http://partner3"));
    EXPECT_TRUE(view.Called("link4 C:\\Quorvel\\bendi\\image4\\4.jpg"));
    EXPECT_TRUE(view.Called("link6 C:\\Quorvel\\bendi\\image6\\6.gif"));
    EXPECT_TRUE(view.Called("link8 C:\\Quorvel\\bendi\\image8\\8.jpg"));
    // The start button comes before the last status.
    EXPECT_EQ(view.calls.back(), std::string("status ") + text::kStatusLocalDone);
    EXPECT_EQ(view.calls[view.calls.size() - 2], "start");
  }
}

// Skin, version line and window must come before the first status, even when there is no
// connection; the version line expects 6.1 as the program's current version.
TEST(StartSequence, SkinsVersionsAndShowsTheWindowBeforeTheNetwork) {
  LauncherState state;
  RecordingView view;
  ScriptedSource source;
  source.connected = false;
  RunStartSequence(state, view, source, Local());
  ASSERT_GE(view.calls.size(), 4u);
  EXPECT_EQ(view.calls[0], "skin");
  EXPECT_EQ(view.calls[1], "version 程序当前版本:6.1");
  EXPECT_EQ(view.calls[2], "show");
  EXPECT_EQ(view.calls[3], std::string("status ") + text::kStatusChecking);
}

// An online run where the latest version equals the current one. Each text and the server are
// fetched once, and the view calls are compared in full order.
TEST(StartSequence, AnEqualVersionLoadsNewsLinksAndPagesInOrderThenTheStartButton) {
  LauncherState state;
  RecordingView view;
  ScriptedSource source;
  source.text = "<更新><最新版本>6.1</最新版本></更新>";
  source.document = Document("6.1");
  RunStartSequence(state, view, source, Local());

  EXPECT_FALSE(state.localMode);
  EXPECT_FALSE(state.newVersionFound);
  // When no newer version exists, the page address is the promotion page.
  EXPECT_EQ(state.pageAddress, "http://vendor/promotion.htm");
  EXPECT_EQ(source.textFetches, 1);
  EXPECT_EQ(source.documentFetches, 1);
  std::vector<std::string> expected = {
      "skin", "version 程序当前版本:6.1", "show",
      std::string("status ") + text::kStatusChecking,
      std::string("status ") + text::kStatusOnline,
      std::string("status ") + text::kStatusFound,
      std::string("status ") + text::kStatusParsed,
      "version 当前版本:6.1  最新版本:6.1",
      "page1 http://vendor/page1.htm", "page2 http://vendor/page2.htm",
      "page3 http://vendor/page3.htm", "news 今日新闻"};
  // Each link is set, then followed by its own status line.
  for (int link = 1; link <= 8; ++link) {
    const std::string k = std::to_string(link);
    expected.push_back("link" + k + " 标题" + k + " http://link" + k);
    expected.push_back("status 友情链接" + k + "加载成功!");
  }
  expected.push_back("start");
  expected.push_back(std::string("status ") + text::kStatusDone);
  EXPECT_EQ(view.calls, expected);
}

// "6.10" counts as equal to 6.1 and "6.11" as greater, so the expected results treat versions as
// numbers, not text. The empty and non-numeric cases count as not newer, and " 7 " with its spaces
// counts as greater.
TEST(StartSequence, OnlyAGreaterVersionOpensTheUpgradeWindowWithoutAStartButton) {
  struct Case {
    const char* latest;
    bool newer;
  };
  const Case cases[] = {{"6.1", false}, {"6.10", false}, {"6.0", false}, {"", false},
                        {"abc", false}, {"6.2", true},   {" 7 ", true},  {"6.11", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.latest);
    LauncherState state;
    RecordingView view;
    ScriptedSource source;
    // Text that merely contains the version element's tag is enough to get past the text check
    // here.
    source.text = "最新版本";
    source.document = Document(c.latest);
    RunStartSequence(state, view, source, Local());
    EXPECT_EQ(state.newVersionFound, c.newer);
    EXPECT_EQ(view.upgradeOpened, c.newer);
    EXPECT_EQ(view.startShown, !c.newer);
    EXPECT_FALSE(state.localMode);
    // A newer version switches to the upgrade page, ends on the new-version status and skips the
    // news.
    if (c.newer) {
      EXPECT_EQ(state.pageAddress, "http://vendor/upgrade.htm");
      EXPECT_EQ(view.statuses.back(), text::kStatusNewVersion);
      EXPECT_FALSE(view.Called("news 今日新闻"));
    } else {
      EXPECT_EQ(state.pageAddress, "http://vendor/promotion.htm");
      EXPECT_EQ(view.statuses.back(), text::kStatusDone);
    }
  }
}

// With an empty document, every element reads as empty text. The version line ends with an empty
// latest version, link5 shows an empty title and address (hence two spaces), and the start button
// still shows.
TEST(StartSequence, MissingElementsAreSetAsEmptyTexts) {
  LauncherState state;
  RecordingView view;
  ScriptedSource source;
  source.text = "最新版本";
  source.document = UpdateDocument();
  RunStartSequence(state, view, source, Local());
  EXPECT_FALSE(state.newVersionFound);
  EXPECT_TRUE(view.Called("version 当前版本:6.1  最新版本:"));
  EXPECT_TRUE(view.Called("link5  "));
  EXPECT_TRUE(view.Called("news "));
  EXPECT_TRUE(view.startShown);
}

}  // namespace
}  // namespace launcher
