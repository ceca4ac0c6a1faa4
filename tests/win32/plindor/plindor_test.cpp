// Plindor.dll as the hub sees it: loaded from Dlls\, linked with "_CreateDllLink", then
// driven through its exported DoDataTransfer. This program plays the hub (its entries
// record what the module forwards) and owns the parent window.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "bus/bus_texts.h"
#include "bus/bus_types.h"
#include "bus/bus_value.h"
#include "bus/param_list.h"
#include "framework/application.h"
#include "framework/window.h"
#include "tests/kit/win32/message_pump.h"

namespace {

// Drives the Plindor module through its exported entries, with this program standing in for the
// hub. SetUp loads the resource module and a fresh Plindor module, then resolves DoDataTransfer
// and SADoDataTransfer. It links them by sending this program's handle and the addresses of HubDo
// and HubSADo, then creates a hidden parent window. Both hub entries go through Record, which
// appends to g_forwarded, so tests can see what reached the hub and on which channel. TearDown
// frees the module before destroying the parent, because freeing the module takes the dialog with
// it.
struct Forwarded {
  std::string target, command;
  std::vector<std::string> items;
  bool second;
};
// Cleared in SetUp, so each test sees only the calls it caused.
std::vector<Forwarded> g_forwarded;

// Null target or command is stored as an empty string, and every item is copied as text. The error
// buffer is blanked, so a caller can tell the hub's answer from one the module wrote itself.
int Record(bool second, const char* target, const char* command, ParamList* params,
           char* err, int errLen) {
  Forwarded call{target ? target : "", command ? command : "", {}, second};
  for (int i = 0; i < ParamList::CountOf(params); ++i) call.items.push_back(params->Item(i));
  g_forwarded.push_back(call);
  if (err != nullptr && errLen > 0) err[0] = '\0';
  return 7;  // an answer no Plindor path produces on its own
}
// The false flag marks the DoDataTransfer channel.
int BUS_CALL HubDo(const char* target, const char* command, ParamList* params, void*, int,
                   char* err, int errLen) {
  return Record(false, target, command, params, err, errLen);
}
// The true flag marks the SADoDataTransfer channel.
int BUS_CALL HubSADo(const char* target, const char* command, ParamList* params, void*, int,
                     char* err, int errLen) {
  return Record(true, target, command, params, err, errLen);
}

class PlindorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_forwarded.clear();
    // The path is relative, so the working directory must hold Dlls; the module is handed to app_
    // before Plindor loads.
    resources_ = ::LoadLibraryA("Dlls\\ResourceChs.dll");
    ASSERT_NE(resources_, nullptr) << "run from the program directory";
    app_.SetResourceModule(resources_);
    // A fresh module per test: its window object is built at load and goes at unload.
    module_ = ::LoadLibraryA("Dlls\\Plindor.dll");
    ASSERT_NE(module_, nullptr);
    do_ = reinterpret_cast<BusEntry>(reinterpret_cast<void*>(::GetProcAddress(module_, "DoDataTransfer")));
    sado_ = reinterpret_cast<BusEntry>(reinterpret_cast<void*>(::GetProcAddress(module_, "SADoDataTransfer")));
    ASSERT_NE(do_, nullptr);
    ASSERT_NE(sado_, nullptr);

    // The link list order is host module, HubDo, HubSADo, then the caller's name. On success the
    // module answers 1 and writes its own name into the buffer.
    ParamList link;
    link.AddInt(AddressToBus(::GetModuleHandleA(nullptr)));
    link.AddInt(AddressToBus(reinterpret_cast<const void*>(&HubDo)));
    link.AddInt(AddressToBus(reinterpret_cast<const void*>(&HubSADo)));
    link.Add("_FrameWindow");
    char name[260] = {};
    char err[256] = {};
    ASSERT_EQ(do_("_FrameWindow", "_CreateDllLink", &link, name, sizeof name, err, sizeof err), 1)
        << err;
    EXPECT_STREQ(name, "_Plindor");

    // The parent: a hidden top-level window of this program (hidden: cheap to destroy).
    RECT rect{50, 50, 650, 450};
    ASSERT_TRUE(parent_.Create(nullptr, "parent", WS_OVERLAPPEDWINDOW, rect, nullptr));
  }
  void TearDown() override {
    if (module_ != nullptr) ::FreeLibrary(module_);
    parent_.DestroyWindow();
    if (resources_ != nullptr) ::FreeLibrary(resources_);
  }

  struct Reply {
    int result;
    std::string err;
  };
  // err starts as "untouched", so a test can see whether the module wrote any text at all.
  Reply Call(const char* command, ParamList* params, const char* target = "_Plindor") {
    char err[256] = "untouched";
    int result = do_(target, command, params, nullptr, 0, err, sizeof err);
    return {result, err};
  }
  // Each value becomes an int item. An explicit empty vector sends an empty list, not a null one.
  Reply Call(const char* command, std::vector<long> items) {
    ParamList list;
    for (long v : items) list.AddInt(v);
    return Call(command, &list);
  }
  // The only item is the address of the parent's window object, not its HWND.
  Reply CreatePlindorWindow() {
    ParamList list;
    list.AddInt(AddressToBus(&parent_));
    return Call("_CreateWindow", &list);
  }
  // The module's dialog: the parent's child window.
  HWND Dialog() const { return ::GetWindow(parent_.Handle(), GW_CHILD); }
  // This reads the dialog's own WS_VISIBLE bit. A visibility check that looks at ancestors would
  // always fail here, because the parent stays hidden.
  static bool Shown(HWND hwnd) {
    return (::GetWindowLongPtrA(hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
  }
  // The window rectangle is mapped from screen coordinates into the parent's client coordinates as
  // two points.
  RECT PlaceInParent(HWND hwnd) const {
    RECT rect;
    ::GetWindowRect(hwnd, &rect);
    ::MapWindowPoints(nullptr, parent_.Handle(), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
  }
  // Delivers posted messages, such as the key events in the Enter/Esc test.
  void Pump() { PumpWaitingMessages(&app_); }

  fw::Application app_;
  HMODULE resources_ = nullptr;
  HMODULE module_ = nullptr;
  BusEntry do_ = nullptr;
  BusEntry sado_ = nullptr;
  fw::Window parent_;
};

// Before _CreateWindow, show, hide and move all answer 1 and write no text.
TEST_F(PlindorTest, CommandsBeforeCreationAnswerOneWithoutEffect) {
  for (const char* command : {"_ShowWindow", "_HideWindow"}) {
    Reply reply = Call(command, std::vector<long>{});
    EXPECT_EQ(reply.result, 1) << command;
    EXPECT_EQ(reply.err, "untouched") << command;
  }
  EXPECT_EQ(Call("_MoveWindow", {10, 20, 110, 70}).result, 1);
  EXPECT_EQ(Dialog(), nullptr) << "nothing was created";
}

TEST_F(PlindorTest, CreateMoveShowAndHide) {
  Reply created = CreatePlindorWindow();
  EXPECT_EQ(created.result, 1);
  HWND dialog = Dialog();
  ASSERT_NE(dialog, nullptr) << "template 262 as a child of the given window";
  fw::Window* object = fw::Window::FromHandlePermanent(dialog);
  ASSERT_NE(object, nullptr);
  EXPECT_STREQ(object->GetRuntimeClass()->name, "CPlindorDlg");
  EXPECT_STREQ(object->GetRuntimeClass()->base->name, "CxDialog");
  EXPECT_FALSE(Shown(dialog)) << "the template is not visible";

  // Items are left, top, right, bottom: {10, 20, 110, 70} gives a width of 110-10 = 100 and a
  // height of 70-20 = 50.
  EXPECT_EQ(Call("_MoveWindow", {10, 20, 110, 70}).result, 1);
  RECT place = PlaceInParent(dialog);
  EXPECT_EQ(place.left, 10);
  EXPECT_EQ(place.top, 20);
  EXPECT_EQ(place.right - place.left, 100);
  EXPECT_EQ(place.bottom - place.top, 50);

  // right < left: the negative width goes to the window system as it is, which makes
  // the window empty; the corners are not swapped.
  EXPECT_EQ(Call("_MoveWindow", {110, 20, 10, 70}).result, 1);
  place = PlaceInParent(dialog);
  EXPECT_EQ(place.left, 110);
  EXPECT_EQ(place.right - place.left, 0);
  EXPECT_EQ(place.bottom - place.top, 50);

  EXPECT_EQ(Call("_ShowWindow", std::vector<long>{}).result, 1);
  EXPECT_TRUE(Shown(dialog));
  EXPECT_EQ(Call("_HideWindow", std::vector<long>{}).result, 1);
  EXPECT_FALSE(Shown(dialog));
  // A null list is accepted by _ShowWindow just as an empty one is.
  EXPECT_EQ(Call("_ShowWindow", nullptr).result, 1);
  EXPECT_TRUE(Shown(dialog));

  // A second creation while the window exists changes nothing and still answers 1.
  EXPECT_EQ(CreatePlindorWindow().result, 1);
  EXPECT_EQ(Dialog(), dialog);
  EXPECT_EQ(::GetWindow(dialog, GW_HWNDNEXT), nullptr) << "one dialog only";

  // The window goes with the module.
  ::FreeLibrary(module_);
  module_ = nullptr;
  EXPECT_FALSE(::IsWindow(dialog));
}

// Enter and Esc are posted as key presses and pumped, then OK, Cancel and Close arrive as
// commands. After all of them the dialog must still exist and be visible.
TEST_F(PlindorTest, EnterEscAndCloseLeaveTheDialogOpen) {
  ASSERT_EQ(CreatePlindorWindow().result, 1);
  HWND dialog = Dialog();
  ASSERT_NE(dialog, nullptr);
  Call("_ShowWindow", nullptr);
  ::SetFocus(dialog);
  for (UINT vk : {VK_RETURN, VK_ESCAPE}) {
    ::PostMessageA(dialog, WM_KEYDOWN, vk, 1);
    ::PostMessageA(dialog, WM_KEYUP, vk, 0xC0000001);
  }
  Pump();
  ::SendMessageA(dialog, WM_COMMAND, IDOK, 0);
  ::SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  ::SendMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
  Pump();
  EXPECT_TRUE(::IsWindow(dialog));
  EXPECT_TRUE(Shown(dialog));
}

// Each refusal answers 0 and writes a fixed text. A null list gets kListEmpty, while a list of the
// wrong length gets the count text.
TEST_F(PlindorTest, RefusalsWithTheirTexts) {
  struct Case {
    const char* command;
    int items;  // -1: no list at all
    const char* text;
  } cases[] = {
      {"_CreateWindow", -1, bus_text::kListEmpty},
      {"_CreateWindow", 0, bus_text::kNeedOne},
      {"_MoveWindow", -1, bus_text::kListEmpty},
      {"_MoveWindow", 0, bus_text::kNeedFour},
      {"_MoveWindow", 3, bus_text::kNeedFour},
  };
  for (const Case& c : cases) {
    ParamList list;
    // Item values do not matter here, only how many there are.
    for (int i = 0; i < c.items; ++i) list.AddInt(i);
    Reply reply = Call(c.command, c.items < 0 ? nullptr : &list);
    EXPECT_EQ(reply.result, 0) << c.command << " with " << c.items;
    EXPECT_EQ(reply.err, c.text) << c.command << " with " << c.items;
  }
  // The exact texts are pinned, so a change to bus_texts shows up here.
  EXPECT_STREQ(bus_text::kNeedOne, "参数表必须包含一个参数！");
  EXPECT_STREQ(bus_text::kNeedFour, "参数表必须包含四个参数！");
  EXPECT_STREQ(bus_text::kListEmpty, "参数表不能为空！");
  // A refused _CreateWindow must leave no child behind.
  EXPECT_EQ(Dialog(), nullptr);
}

// _SetWindowColor and unknown commands answer 0 and write nothing. Since the target is the
// module's own name, neither is forwarded.
TEST_F(PlindorTest, ColourAndUnknownCommandsAnswerZeroWithoutText) {
  Reply colour = Call("_SetWindowColor", {0xFF0000});
  EXPECT_EQ(colour.result, 0);
  EXPECT_EQ(colour.err, "untouched");
  Reply unknown = Call("_NoSuchCommand", {1});
  EXPECT_EQ(unknown.result, 0);
  EXPECT_EQ(unknown.err, "untouched");
  EXPECT_TRUE(g_forwarded.empty()) << "own commands never go to the hub";
}

// A target other than "_Plindor" goes through HubDo, and the hub's 7 comes back unchanged along
// with every item.
TEST_F(PlindorTest, OtherTargetsGoToTheHub) {
  ParamList list;
  list.Add("甲");
  list.Add("2");
  Reply reply = Call("_SomeCommand", &list, "_TabQuery");
  EXPECT_EQ(reply.result, 7);
  ASSERT_EQ(g_forwarded.size(), 1u);
  EXPECT_EQ(g_forwarded[0].target, "_TabQuery");
  EXPECT_EQ(g_forwarded[0].command, "_SomeCommand");
  EXPECT_EQ(g_forwarded[0].items, (std::vector<std::string>{"甲", "2"}));
  EXPECT_FALSE(g_forwarded[0].second);

  // The second channel: another target goes to the hub's; its own name is refused.
  char err[64] = "untouched";
  // SADoDataTransfer forwards to HubSADo, which the second flag confirms.
  EXPECT_EQ(sado_("_TabQuery", "_X", nullptr, nullptr, 0, err, sizeof err), 7);
  ASSERT_EQ(g_forwarded.size(), 2u);
  EXPECT_TRUE(g_forwarded[1].second);
  // On the second channel the module's own name is refused with 0, and nothing reaches the hub.
  EXPECT_EQ(sado_("_Plindor", "_ShowWindow", nullptr, nullptr, 0, err, sizeof err), 0);
  EXPECT_EQ(g_forwarded.size(), 2u);
}

}  // namespace
