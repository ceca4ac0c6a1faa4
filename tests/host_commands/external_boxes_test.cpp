// The host's binding of the waiting box and the message box libraries: loading by name,
// the handles it passes on, and every path where a library or function is missing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_commands/external_boxes.h"
#include "tests/host_commands/fake_libraries.h"

namespace {

using host_commands::ExternalBoxArgs;
using host_commands::ExternalBoxes;
using host_commands_test::FakeBoxes;
using host_commands_test::FakeLoader;

// Checks ExternalBoxes against a FakeLoader offering fake waiting-box and message-box libraries.
// setWaitingText loads the waiting-box library when first needed, passes each call the handle the
// previous call returned, and unloads after the empty text. loadMessageBox creates a box,
// showExternalMessageBox forwards fourteen arguments and returns the box's answer, and
// unloadMessageBox destroys the box and frees the library. SetUp resets FakeBoxes because its call
// log and canned answers are statics shared across tests. Functions turns the log into function
// names in call order for the failure-path comparisons.
class ExternalBoxesTest : public ::testing::Test {
 protected:
  void SetUp() override { FakeBoxes::Reset(); }
  std::vector<std::string> Functions() const {
    std::vector<std::string> names;
    for (const auto& call : FakeBoxes::calls) names.push_back(call.function);
    return names;
  }
  FakeLoader loader;
  ExternalBoxes boxes{loader};
};

TEST_F(ExternalBoxesTest, TextsReuseTheLoadedLibraryAndPassTheHandleOn) {
  loader.Offer("Quibbet.dll", FakeBoxes::Quibbet());
  EXPECT_EQ(boxes.setWaitingText("正在装入动态连接库......"), 1);
  EXPECT_EQ(boxes.setWaitingText("正在初始化窗口系统......"), 1);
  ASSERT_EQ(FakeBoxes::calls.size(), 2u);
  // The first text goes out with handle 0, and the fake answers it with 501.
  EXPECT_EQ(FakeBoxes::calls[0].handle, 0) << "no box yet";
  EXPECT_EQ(FakeBoxes::calls[1].handle, 501) << "the handle the first call returned";
  EXPECT_EQ(FakeBoxes::calls[1].text, "正在初始化窗口系统......");
  // Two texts, one load: the library stays loaded between calls.
  EXPECT_EQ(loader.References("Quibbet.dll"), 1) << "loaded once";

  // The empty text closes the box and unloads; the next text loads again.
  EXPECT_EQ(boxes.setWaitingText(""), 1);
  EXPECT_FALSE(boxes.waitingBoxLoaded());
  EXPECT_EQ(loader.References("Quibbet.dll"), 0);
  // The stored handle becomes whatever the closing call returned; for the empty text the fake
  // returns 0.
  EXPECT_EQ(boxes.waitingHandle(), 0) << "the value the closing call returned";
  EXPECT_EQ(boxes.setWaitingText("保存自选合约表"), 1);
  // After the reload the first call again passes 0. The fake's counter has moved on, so this time
  // the answer is 502.
  EXPECT_EQ(FakeBoxes::calls.back().handle, 0);
  EXPECT_EQ(boxes.waitingHandle(), 502);
  // Each load looks up the function once. The second text of a loaded library adds no load or
  // lookup.
  EXPECT_EQ(loader.log, (std::vector<std::string>{"load Quibbet.dll", "symbol QuibbetSetText",
                                                  "unload Quibbet.dll", "load Quibbet.dll",
                                                  "symbol QuibbetSetText"}));
}

TEST_F(ExternalBoxesTest, AnEmptyTextWithoutABoxLoadsCallsAndUnloads) {
  loader.Offer("Quibbet.dll", FakeBoxes::Quibbet());
  // Even with no box open, the empty text is still delivered: load, call, unload.
  EXPECT_EQ(boxes.setWaitingText(""), 1);
  ASSERT_EQ(FakeBoxes::calls.size(), 1u);
  EXPECT_EQ(FakeBoxes::calls[0].text, "");
  EXPECT_EQ(loader.References("Quibbet.dll"), 0);
  EXPECT_EQ(boxes.setWaitingText(nullptr), 1) << "null reads as the empty text";
  EXPECT_EQ(FakeBoxes::calls.back().text, "");
}

TEST_F(ExternalBoxesTest, AMissingWaitingBoxIsSilentlyAbsent) {
  EXPECT_EQ(boxes.setWaitingText("正在登录交易网关......"), 0) << "no library";
  // The library loads, but its function is missing, so it is freed again and 0 is returned.
  loader.Offer("Quibbet.dll", {});
  EXPECT_EQ(boxes.setWaitingText("正在登录交易网关......"), 0) << "no function";
  EXPECT_EQ(loader.References("Quibbet.dll"), 0) << "freed again";
  EXPECT_FALSE(boxes.waitingBoxLoaded());
  EXPECT_TRUE(FakeBoxes::calls.empty());
}

TEST_F(ExternalBoxesTest, MessageBoxLoadsCreatesShowsAndUnloads) {
  loader.Offer("Tromsel.dll", FakeBoxes::Tromsel());
  ASSERT_EQ(boxes.loadMessageBox(), 1);
  ASSERT_EQ(FakeBoxes::calls.size(), 1u);
  EXPECT_EQ(FakeBoxes::calls[0].function, "TromselCreate");
  // Create receives IgnoreMessageBoxEvent as its callback, followed by two zeros.
  EXPECT_EQ(FakeBoxes::calls[0].args,
            (std::vector<intptr_t>{reinterpret_cast<intptr_t>(&host_commands::IgnoreMessageBoxEvent), 0, 0}));

  ExternalBoxArgs args;
  // Values 100 to 113, so an argument that is dropped, swapped or shifted shows up in the
  // comparison below.
  for (int i = 0; i < 14; ++i) args.a[i] = 100 + i;
  FakeBoxes::showAnswer = 2;
  FakeBoxes::calls.clear();
  // The args hold numbers, not texts: read only the numbers back.
  EXPECT_EQ(boxes.showExternalMessageBox(args), 2) << "the box's answer is passed back";
  ASSERT_EQ(FakeBoxes::calls.size(), 1u);
  EXPECT_EQ(FakeBoxes::calls[0].handle, 77);
  std::vector<intptr_t> expected;
  for (int i = 0; i < 14; ++i) expected.push_back(100 + i);
  EXPECT_EQ(FakeBoxes::calls[0].args, expected) << "all fourteen in their order";

  boxes.unloadMessageBox();
  EXPECT_EQ(FakeBoxes::calls.back().function, "TromselDestroy");
  EXPECT_EQ(FakeBoxes::calls.back().handle, 77);
  EXPECT_EQ(loader.References("Tromsel.dll"), 0);
  FakeBoxes::calls.clear();
  // Once unloaded, showing makes no call and returns 0.
  EXPECT_EQ(boxes.showExternalMessageBox(args), 0) << "not loaded: no call";
  EXPECT_TRUE(FakeBoxes::calls.empty());
}

TEST_F(ExternalBoxesTest, MessageBoxFailurePaths) {
  auto without = [](const char* name) {
    // The full export table minus the named function, so each case lacks exactly one function.
    auto symbols = FakeBoxes::Tromsel();
    symbols.erase(name);
    return symbols;
  };
  struct Case {
    const char* name;
    bool offered;
    const char* missing;
    int referencesLeft;                  // the library stays loaded where the host keeps it
    std::vector<std::string> functions;  // fake functions called
  } cases[] = {
      {"no library", false, nullptr, 0, {}},
      {"no TromselCreate: the library stays loaded", true, "TromselCreate", 1, {}},
      {"no TromselDestroy: nothing can unload it", true, "TromselDestroy", 1, {}},
      // Unloading destroys the handle not yet created (0) and frees the library.
      {"no TromselShow", true, "TromselShow", 0, {"TromselDestroy"}},
  };
  for (const Case& c : cases) {
    FakeBoxes::Reset();
    // A fresh loader and binding for each case, so reference counts and load state from one case
    // cannot carry into the next.
    FakeLoader caseLoader;
    if (c.offered) caseLoader.Offer("Tromsel.dll", without(c.missing));
    ExternalBoxes caseBoxes(caseLoader);
    EXPECT_EQ(caseBoxes.loadMessageBox(), 0) << c.name;
    EXPECT_EQ(caseLoader.References("Tromsel.dll"), c.referencesLeft) << c.name;
    EXPECT_EQ(Functions(), c.functions) << c.name;
    if (!FakeBoxes::calls.empty()) {
      // Any call that did happen used handle 0, since no box had been created.
      EXPECT_EQ(FakeBoxes::calls[0].handle, 0) << c.name;
    }
    EXPECT_EQ(caseBoxes.showExternalMessageBox(ExternalBoxArgs{}), 0) << c.name;
    EXPECT_FALSE(caseBoxes.messageBoxLoaded()) << c.name;
  }
}

}  // namespace
