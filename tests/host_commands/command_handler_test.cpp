// The host's command handler "_Carvost" with fakes of the session's state, of the
// message-box dialog and of the external message box library, reached through a fake hub
// the way other modules and the host's own helpers reach it.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "bus/bus_texts.h"
#include "bus/bus_value.h"
#include "bus/param_list.h"
#include "host_commands/command_handler.h"
#include "host_commands/message_boxes.h"
#include "host_commands/message_wrap.h"
#include "tests/host_commands/fake_libraries.h"
#include "tests/kit/fake_hub.h"

namespace {

using namespace host_commands;
using host_commands_test::FakeBoxes;
using host_commands_test::FakeLoader;

// Drives the host's command handler through a fake hub and checks what each command returns, what
// it leaves in the error text, and what the fakes record. The fixture puts the update record,
// command-line state, reconnector, dialog and external boxes into one HostCommandContext, offers
// the fake message-box library to the loader, and attaches HostEntry under the host's bus name.
// HostEntry reaches that context through a global pointer, which the destructor clears. The
// helpers ShowEQMessageBox and ShowMessageBox get the same bus entry, so they take the same path
// as a module's call. Each Call first sets err to "unchanged", so a refusal that writes a text can
// be told apart from a call that leaves the buffer alone.
struct Shown {
  std::string title, text;
  int style;
};

class FakeDialog : public MessageBoxDialog {
 public:
  // Records each call, then answers with the queued results in order. Once the queue is empty it
  // answers kDialogSecondButton, so a test that queues nothing takes the not-confirmed path.
  int runMessageBox(const char* title, const char* text, int style) override {
    shown.push_back({title, text, style});
    if (results.empty()) return kDialogSecondButton;
    const int result = results.front();
    results.pop_front();
    return result;
  }
  std::vector<Shown> shown;
  std::deque<int> results;
};

class FakeCommandLine : public CommandLineState {
 public:
  bool accepted() const override { return acceptedFlag; }
  // Keeps every value in call order, so tests can check both how many notifications arrived and
  // what each one carried.
  void notifyOrderFinish(int32_t value) override { notified.push_back(value); }
  bool acceptedFlag = false;
  std::vector<int32_t> notified;
};

class FakeReconnector : public Reconnector {
 public:
  // Stores each gateway and status pair in call order, unchanged, for comparison with what the
  // command list held.
  void reconnectOnClick(int gateway, int status) override { clicks.push_back({gateway, status}); }
  std::vector<std::pair<int, int>> clicks;
};

// HostEntry has a fixed bus signature with no user pointer, so the handler's context reaches it
// through this global. The fixture sets it on construction and resets it to null on destruction.
HostCommandContext* g_context = nullptr;

int BUS_CALL HostEntry(const char*, const char* command, ParamList* params, void* out,
                       int outLen, char* err, int errLen) {
  // The first argument, the target's name, is ignored; the command, list, out buffer and error
  // buffer pass through untouched.
  return HandleHostCommand(g_context, command, params, out, outLen, err, errLen);
}

class HostCommandsTest : public ::testing::Test {
 protected:
  HostCommandsTest() {
    // The call log and canned answers are statics shared by all tests. Resetting before offering
    // the library stops one test's calls or answers from leaking into the next.
    FakeBoxes::Reset();
    loader.Offer("Tromsel.dll", FakeBoxes::Tromsel());
    // A zeroed record gives _GetUpdateData known contents in tests that never fill it.
    std::memset(&update, 0, sizeof update);
    context.update = &update;
    context.commandLine = &commandLine;
    context.reconnector = &reconnector;
    context.messageBox = &dialog;
    context.externalBoxes = &boxes;
    g_context = &context;
    // Attached last, once every context field points at its fake, so no call through the hub can
    // see a half-built context.
    hub.Attach(bus_name::kHost, &HostEntry);
  }
  ~HostCommandsTest() override { g_context = nullptr; }

  // A call to "_Carvost" through the hub; err starts as "unchanged".
  int Call(const char* command, ParamList* params, void* out = nullptr, int outLen = 0) {
    std::strcpy(err, "unchanged");
    // The full 1024-byte size of err is passed, so the handler may write a refusal text of any
    // length that fits.
    return bus(bus_name::kHost, command, params, out, outLen, err, sizeof err);
  }
  static ParamList List(std::initializer_list<const char*> items) {
    // Room for ten items, more than any command here takes. List copies each text in as one item.
    ParamList list(10);
    for (const char* item : items) list.Add(item);
    return list;
  }

  FakeHub hub;
  BusEntry bus = FakeHub::Entry();
  UpdateInfo update;
  FakeCommandLine commandLine;
  FakeReconnector reconnector;
  FakeDialog dialog;
  FakeLoader loader;
  // Built from loader, which is declared before it, so the loader already exists when boxes is
  // constructed.
  ExternalBoxes boxes{loader};
  // Declared after all the fakes it points at; the constructor fills in its fields.
  HostCommandContext context;
  char err[1024] = "";
};

TEST_F(HostCommandsTest, ParameterChecksRefuseBeforeAnythingHappens) {
  struct Case {
    const char* command;
    int items;  // -1: no list
    const char* expected;
  } cases[] = {
      {"_GetUpdateData", -1, bus_text::kListEmpty},
      {"_GetUpdateData", 0, bus_text::kNeedOne},
      {"_ClikConnectButton", -1, bus_text::kListEmpty},
      {"_ClikConnectButton", 1, bus_text::kNeedTwo},
      {"_ShowEQMessageBox", -1, bus_text::kListEmpty},
      {"_ShowEQMessageBox", 1, bus_text::kNeedTwo},
      {"_ShowMessageBox", -1, bus_text::kListEmpty},
      {"_ShowMessageBox", 1, bus_text::kNeedTwo},
      {"_NoSuchCommand", 3, "unchanged"},
      {"_getupdatedata", 1, "unchanged"},  // names are case-sensitive
  };
  // The library is loaded first so that the final empty-call check proves _ShowMessageBox refused
  // before reaching it, rather than finding it missing. Clearing the log drops the TromselCreate
  // call made by the load.
  ASSERT_EQ(boxes.loadMessageBox(), 1);
  FakeBoxes::calls.clear();
  for (const Case& c : cases) {
    ParamList list(10);
    // For items of -1 the loop never runs and the list is passed as nullptr, which tests the
    // no-list refusal separately from a list that is too short.
    for (int i = 0; i < c.items; ++i) list.Add("1");
    EXPECT_EQ(Call(c.command, c.items < 0 ? nullptr : &list), 0) << c.command << " " << c.items;
    EXPECT_STREQ(err, c.expected) << c.command << " " << c.items;
  }
  EXPECT_TRUE(dialog.shown.empty());
  EXPECT_TRUE(reconnector.clicks.empty());
  EXPECT_TRUE(FakeBoxes::calls.empty());
}

TEST_F(HostCommandsTest, GetUpdateDataCopiesTheWholeRecord) {
  auto* bytes = reinterpret_cast<unsigned char*>(&update);
  // Each byte gets (i*7+3) mod 256, for example byte 37 gets 262 mod 256 = 6, so values vary with
  // position. A shifted or partial copy would then fail the memcmp below.
  for (std::size_t i = 0; i < sizeof update; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 3);
  // Writes a terminated text over the start of clientVersion, so the string comparison on the copy
  // has a known end.
  std::strcpy(update.clientVersion, "6.45.20120914.3");
  UpdateInfo copy;
  std::memset(&copy, 0xEE, sizeof copy);
  ParamList list(10);
  // The destination's address travels as the list's only item; the handler writes the whole record
  // there.
  list.AddInt(AddressToBus(&copy));
  EXPECT_EQ(Call("_GetUpdateData", &list), 1);
  EXPECT_EQ(std::memcmp(&copy, &update, sizeof update), 0);
  EXPECT_STREQ(copy.clientVersion, "6.45.20120914.3");
  EXPECT_STREQ(err, "unchanged");

  ParamList zero = List({"0"});
  // An address of "0" returns 0, and the handler writes nothing through it.
  EXPECT_EQ(Call("_GetUpdateData", &zero), 0) << "a null address is refused, not written";
}

TEST_F(HostCommandsTest, EqMessageBoxAnswersConfirmedOnlyForTheFirstButton) {
  struct Case {
    std::vector<const char*> items;
    int dialogResult;
    int expectedStyle;
    int expected;
  } cases[] = {
      {{"提示", "原密码不允许为空！"}, 1, 0, 1},     // two items: style 0
      {{"提示", "原密码不允许为空！"}, 2, 0, 0},     // the second button or Esc
      {{"确认", "继续运行？", "4"}, 1, 4, 1},
      {{"确认", "继续运行？", "4"}, 2, 4, 0},
      {{"信息", "文字", "1"}, -1, 1, 0},               // the dialog could not open
      {{"信息", "文字", "x"}, 1, 0, 1},                // no number reads as 0
  };
  for (const Case& c : cases) {
    dialog.shown.clear();
    // One answer is queued per case, so every case starts from a known dialog result whatever the
    // previous case left behind.
    dialog.results = {c.dialogResult};
    ParamList list(10);
    for (const char* item : c.items) list.Add(item);
    EXPECT_EQ(Call("_ShowEQMessageBox", &list), c.expected) << c.items[1];
    ASSERT_EQ(dialog.shown.size(), 1u);
    EXPECT_EQ(dialog.shown[0].title, c.items[0]);
    EXPECT_EQ(dialog.shown[0].text, c.items[1]);
    EXPECT_EQ(dialog.shown[0].style, c.expectedStyle);
  }
}

TEST_F(HostCommandsTest, EqHelperMapsTheAnswerToTheStandardButtons) {
  struct Case {
    int style;
    int dialogResult;
    int expected;
  } cases[] = {
      {4, 1, answer::kYes}, {4, 2, answer::kNo},
      {1, 1, answer::kOk},  {1, 2, answer::kCancel},
      {0, 1, answer::kOk},  {0, 2, answer::kCancel},
      {3, 1, answer::kOk},  {3, 2, answer::kOk},  // any other style: OK whatever was chosen
      {2, 2, answer::kOk},
  };
  for (const Case& c : cases) {
    dialog.results = {c.dialogResult};
    // The helper maps the dialog's answer through the style. Style 4 gives Yes or No, styles 0 and
    // 1 give OK or Cancel, and any other style gives OK.
    EXPECT_EQ(ShowEQMessageBox(bus, "标题", "文字", c.style), c.expected)
        << "style " << c.style << " result " << c.dialogResult;
    // The style reaches the dialog unchanged, whatever answer mapping applies to it.
    EXPECT_EQ(dialog.shown.back().style, c.style);
  }
  // The string form behaves the same.
  dialog.results = {1};
  EXPECT_EQ(ShowEQMessageBox(bus, "标题", std::string("文字"), 4), answer::kYes);
}

TEST_F(HostCommandsTest, EqHelperCutsOverlongTextsInsteadOfLosingThem) {
  // A text no list item can hold would make the list short and the handler refuse.
  std::string text = "x";
  while (text.size() < 1500) text += "\xD6\xD0";
  // The text is "x" plus 750 double-byte characters, 1501 bytes. Its first 1023 bytes are "x" plus
  // 511 whole characters, so the cut falls between characters.
  dialog.results = {1};
  EXPECT_EQ(ShowEQMessageBox(bus, "提示", text, 0), answer::kOk);
  ASSERT_EQ(dialog.shown.size(), 1u);
  EXPECT_EQ(dialog.shown[0].text, text.substr(0, 1023));
}

TEST_F(HostCommandsTest, ShowMessageBoxShowsTheWrappedTextWithOneConfirmButton) {
  ASSERT_EQ(boxes.loadMessageBox(), 1);
  FakeBoxes::calls.clear();
  // Set to 2 so that the later answer of 1 from _ShowMessageBox shows the command ignores what the
  // box returns.
  FakeBoxes::showAnswer = 2;  // ignored
  // The 0-based arguments that the fake reads as C strings during the call. Only these entries
  // appear in call.texts.
  FakeBoxes::textArgs = {3, 4, 5, 6, 9, 10};
  // 109 single bytes followed by a double-byte character on bytes 109 and 110. The wrap breaks
  // before the character instead of after byte 110.
  const std::string text = std::string(109, 'a') + "\xD6\xD0" + "tail";
  ShowMessageBox(bus, "连接中断", text.c_str());
  ASSERT_EQ(FakeBoxes::calls.size(), 1u);
  const auto& call = FakeBoxes::calls[0];
  EXPECT_EQ(call.function, "TromselShow");
  EXPECT_EQ(call.handle, 77);
  ASSERT_EQ(call.args.size(), 14u);
  EXPECT_EQ(call.texts.at(3), "连接中断");
  EXPECT_EQ(call.texts.at(4), wrapMessageText(text.c_str()));
  // The texts are the title (4th argument), the wrapped text (5th), the button label (6th) and
  // empty strings in the 7th, 10th and 11th.
  EXPECT_EQ(call.texts.at(4), std::string(109, 'a') + "\n\xD6\xD0tail");
  EXPECT_EQ(call.texts.at(5), "确认");
  EXPECT_EQ(call.texts.at(6), "");
  EXPECT_EQ(call.texts.at(9), "");
  EXPECT_EQ(call.texts.at(10), "");
  // Every argument that is not a text is 0. The message counts arguments from one.
  for (int i : {0, 1, 2, 7, 8, 11, 12, 13}) EXPECT_EQ(call.args[i], 0) << "argument " << i + 1;

  ParamList list = List({"标题", "文字"});
  EXPECT_EQ(Call("_ShowMessageBox", &list), 1) << "the box's answer is ignored";

  // Without the library the command still answers 1 and shows nothing.
  boxes.unloadMessageBox();
  FakeBoxes::calls.clear();
  // After unloading, the command still answers 1, and the empty call log shows nothing reached the
  // library.
  EXPECT_EQ(Call("_ShowMessageBox", &list), 1);
  EXPECT_TRUE(FakeBoxes::calls.empty());
}

TEST_F(HostCommandsTest, ConnectButtonClickRunsTheReconnectRoutine) {
  ParamList trading = List({"0", "1"});
  ParamList quote = List({"1", "3"});
  EXPECT_EQ(Call("_ClikConnectButton", &trading), 1);
  EXPECT_EQ(Call("_ClikConnectButton", &quote), 1);
  // Both clicks reach the reconnector in order, with the gateway and status numbers parsed from
  // the list items.
  EXPECT_EQ(reconnector.clicks, (std::vector<std::pair<int, int>>{{0, 1}, {1, 3}}));
  context.reconnector = nullptr;  // nothing attached yet: nothing to reconnect
  // With no reconnector in the context the command still answers 1 and nothing is called.
  EXPECT_EQ(Call("_ClikConnectButton", &trading), 1);
}

TEST_F(HostCommandsTest, CommandLineStateIsReadAndForwardedWithoutChange) {
  struct Out {
    int32_t value;
    int32_t guard;
  } out{-5, 0x5A5A5A5A};
  EXPECT_EQ(Call("_IsValidCommandLine", nullptr, &out, 4), 1);
  EXPECT_EQ(out.value, 0);
  commandLine.acceptedFlag = true;
  EXPECT_EQ(Call("_IsValidCommandLine", nullptr, &out, 4), 1);
  EXPECT_EQ(out.value, 1);
  EXPECT_EQ(out.guard, 0x5A5A5A5A) << "only 4 bytes written";
  // With no out buffer there is nowhere to put the state, so the command answers 0.
  EXPECT_EQ(Call("_IsValidCommandLine", nullptr, nullptr, 0), 0) << "nowhere to write";

  int32_t finished = 4711;
  EXPECT_EQ(Call("_NotifyOrderFinish", nullptr, &finished, 4), 1);
  // _NotifyOrderFinish reads its number from out and leaves the buffer as it was.
  EXPECT_EQ(finished, 4711) << "out is only read";
  EXPECT_EQ(commandLine.notified, std::vector<int32_t>{4711});
  EXPECT_TRUE(commandLine.accepted()) << "state unchanged";
  EXPECT_EQ(Call("_NotifyOrderFinish", nullptr, nullptr, 0), 0);
  EXPECT_EQ(commandLine.notified.size(), 1u);

  // Without command-line state, _IsValidCommandLine reports 0 (not accepted) and
  // _NotifyOrderFinish still answers 1.
  context.commandLine = nullptr;  // no command-line state attached yet
  EXPECT_EQ(Call("_IsValidCommandLine", nullptr, &out, 4), 1);
  EXPECT_EQ(out.value, 0);
  EXPECT_EQ(Call("_NotifyOrderFinish", nullptr, &finished, 4), 1);
}

TEST_F(HostCommandsTest, SimpleCommands) {
  char feature[64];
  // Filled with 'x' so that bytes beyond the written text can be seen to stay untouched.
  std::memset(feature, 'x', sizeof feature);
  EXPECT_EQ(Call("_GetCommandLineFeatureString", nullptr, feature, sizeof feature), 1);
  EXPECT_STREQ(feature, "Halvorn Tessarin Vantrel");
  // The 24-character text and its NUL fill indices 0 to 24, so index 25 must still hold the fill.
  EXPECT_EQ(feature[25], 'x') << "the text and its NUL only";
  char small[8];
  // An 8-byte buffer cannot hold the text and its NUL, so the command answers 0.
  EXPECT_EQ(Call("_GetCommandLineFeatureString", nullptr, small, sizeof small), 0);
  // Answers 1 with no list and no out buffer.
  EXPECT_EQ(Call("_ReceiveComData", nullptr), 1);
}

}  // namespace
