// The notice dialog (rows cut from a 4095-byte notice, the account's data) and the
// settlement-statement dialog (maximised, a statement longer than its view, the layout of
// its list and buttons).
#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <string>
#include <vector>

#include "bus/bus_value.h"
#include "bus/param_list.h"
#include "dialogs/dialog_text.h"
#include "host_commands/gbk_text.h"
#include "dialogs/win32/notice_dialog.h"
#include "dialogs/win32/settlement_dialog.h"
#include "modules/resources/resource_ids.h"
#include "requests/login_info.h"
#include "tests/win32/dialogs/dialog_fixture.h"

namespace dialogs_test {
namespace {

// "_GlobalData" with a complete login information.
int BUS_CALL FullGlobalData(const char*, const char* command, ParamList* params, void*, int,
                            char*, int) {
  if (std::strcmp(command, "_GetLoginInfo") != 0) return 0;
  auto* info = BusToPointer<requests::LoginInfo*>(ParamList::ItemOf(params, 0));
  std::strcpy(info->accountId, "8001");
  std::strcpy(info->noticeText1, "张三");
  std::strcpy(info->noticeText2, "北京朝阳营业部");
  std::strcpy(info->noticeText3, "PC-TRADER-07");
  std::strcpy(info->noticeText4, "192.168.100.200");
  std::strcpy(info->lastLoginDate, "20120913");
  std::strcpy(info->noticeText5, "09:30:15");
  std::strcpy(info->loginChannel, "3");
  return 1;
}

std::vector<std::string> ListTexts(HWND list) {
  std::vector<std::string> texts;
  const int count = static_cast<int>(::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char text[2048] = "";
    LVITEMA item{};
    item.iSubItem = 0;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    ::SendMessageA(list, LVM_GETITEMTEXTA, i, reinterpret_cast<LPARAM>(&item));
    texts.push_back(text);
  }
  return texts;
}

LVCOLUMNA Column(HWND list, char* text, int size) {
  LVCOLUMNA column{};
  column.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH;
  column.pszText = text;
  column.cchTextMax = size;
  ::SendMessageA(list, LVM_GETCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
  return column;
}

// A notice of exactly 4095 bytes: Chinese lines of different lengths, whole characters.
std::string LongNotice() {
  std::string text;
  for (int i = 1; text.size() < 4095; ++i) {
    text += "第" + std::to_string(i) + "条：交易所调整部分合约的交易保证金比例，请投资者注意持仓风险";
    if (i % 3 == 0) text += "，合理安排资金，避免因保证金不足而被强行平仓";
    text += "。\n";
  }
  text = gbk::cut(text.c_str(), 4095);
  text.append(4095 - text.size(), '.');
  return text;
}

class NoticeTest : public DialogFixture {
 protected:
  NoticeTest() { hub.Attach("_GlobalData", &FullGlobalData); }
};

TEST_F(NoticeTest, ShowsTheNoticeInRowsAndTheAccountData) {
  const std::string notice = LongNotice();
  With<CNoticeDlg>([&](CNoticeDlg& dialog) {
    HWND list = dialog.GetDlgItem(IDC_NOTICE_LIST);
    const auto rows = ListTexts(list);
    EXPECT_EQ(rows, dialog_text::noticeRows(notice.c_str()));
    EXPECT_GT(rows.size(), 70u);
    for (const auto& row : rows) EXPECT_LE(row.size(), 61u);
    char header[64] = "";
    const LVCOLUMNA column = Column(list, header, sizeof header);
    EXPECT_STREQ(header, "重要通知");
    EXPECT_EQ(column.fmt & LVCFMT_JUSTIFYMASK, LVCFMT_CENTER);
    EXPECT_EQ(column.cx, 384);
    EXPECT_TRUE(::SendMessageA(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_GRIDLINES);
    const std::pair<int, const char*> edits[] = {
        {IDC_NOTICE_ACCOUNT, "8001"},          {IDC_NOTICE_NAME, "张三"},
        {IDC_NOTICE_BRANCH, "北京朝阳营业部"}, {IDC_NOTICE_MACHINE, "PC-TRADER-07"},
        {IDC_NOTICE_ADDRESS, "192.168.100.200"}, {IDC_NOTICE_DATE, "20120913"},
        {IDC_NOTICE_TIME, "09:30:15"},         {IDC_NOTICE_CHANNEL, "网上交易"},
    };
    for (const auto& [id, text] : edits) EXPECT_EQ(WindowText(dialog.GetDlgItem(id)), text) << id;
    EXPECT_NE(::SendMessageA(dialog, WM_GETICON, ICON_SMALL, 0), 0);
    Shot(dialog, "notice");
    ClickButton(dialog.GetDlgItem(IDOK));
  });
  CNoticeDlg dialog(bus);
  dialog.SetNoticeText((notice + "这部分超出了通知的长度").c_str());
  EXPECT_EQ(std::strlen(dialog.NoticeText()), 4095u) << "cut to the text member";
  EXPECT_EQ(dialog.Run(), IDOK);
  EXPECT_EQ(hub.CallsTo("_FrameWindow", "_GetWindowColor").size(), 1u);
}

TEST_F(NoticeTest, AnEmptyNoticeGivesOneEmptyRow) {
  With<CNoticeDlg>([](CNoticeDlg& dialog) {
    EXPECT_EQ(ListTexts(dialog.GetDlgItem(IDC_NOTICE_LIST)), std::vector<std::string>{""});
    // Enter on the list moves on; Enter on the focused OK button closes.
    PressKey(::GetFocus(), VK_RETURN);
  });
  With<CNoticeDlg>([](CNoticeDlg& dialog) {
    EXPECT_TRUE(dialog.IsWindowVisible());
    ::SetFocus(dialog.GetDlgItem(IDOK));
    PressKey(::GetFocus(), VK_RETURN);
  });
  CNoticeDlg dialog(bus);
  dialog.SetNoticeText(nullptr);
  EXPECT_EQ(dialog.Run(), IDOK);
}

// A statement as the settlement query returns it: one row per line, the line in slot 0.
class Statement {
 public:
  explicit Statement(const std::vector<std::string>& lines) {
    for (const auto& line : lines) {
      blocks_.emplace_back(requests::FieldRowSize(1), '\0');
      auto* row = reinterpret_cast<requests::FieldRow*>(blocks_.back().data());
      row->slotCount = 1;
      row->filledCount = 1;
      std::strncpy(requests::SlotOf(row, 0), line.c_str(), requests::kSlotSize - 1);
    }
    for (std::size_t i = 0; i + 1 < blocks_.size(); ++i) {
      Row(i)->next = Row(i + 1);
      Row(i + 1)->previous = Row(i);
    }
  }
  const requests::FieldRow* Head() { return blocks_.empty() ? nullptr : Row(0); }

 private:
  requests::FieldRow* Row(std::size_t i) {
    return reinterpret_cast<requests::FieldRow*>(blocks_[i].data());
  }
  std::vector<std::vector<char>> blocks_;
};

class SettlementTest : public DialogFixture {
 protected:
  static std::vector<std::string> Lines() {
    std::vector<std::string> lines = {"                    交易结算单(盯市)",
                                      "客户号：8001        客户名称：张三        日期：20120914",
                                      "----------------------------------------------------------------"};
    for (int i = 1; i <= 80; ++i)
      lines.push_back("  " + std::to_string(20120900 + i % 30) + "  IF1209  买  开仓  " +
                      std::to_string(2500 + i) + ".2  手数 " + std::to_string(i % 7 + 1) + "  手续费 " +
                      std::to_string(i * 3) + ".00");
    std::string longest;
    while (longest.size() < 1021) longest += "长";
    lines.push_back(longest + "x");  // 1023 bytes, the longest a slot holds
    return lines;
  }
};

TEST_F(SettlementTest, AStatementLongerThanItsViewScrollsAndOkConfirms) {
  const auto lines = Lines();
  Statement statement(lines);
  With<CSettlementDlg>([&](CSettlementDlg& dialog) {
    EXPECT_TRUE(::IsZoomed(dialog)) << "maximised";
    WINDOWPLACEMENT placement{sizeof placement};
    ::GetWindowPlacement(dialog, &placement);
    EXPECT_EQ(placement.rcNormalPosition.right - placement.rcNormalPosition.left, 488);
    EXPECT_EQ(placement.rcNormalPosition.bottom - placement.rcNormalPosition.top, 352);
    EXPECT_EQ(FocusId(), IDOK);

    HWND list = dialog.GetDlgItem(IDC_SETTLEMENT_LIST);
    EXPECT_EQ(ListTexts(list), lines);
    char header[64] = "";
    const LVCOLUMNA column = Column(list, header, sizeof header);
    EXPECT_STREQ(header, "结算单");
    EXPECT_EQ(column.fmt & LVCFMT_JUSTIFYMASK, LVCFMT_LEFT);
    EXPECT_EQ(column.cx, 1024);
    const auto extended = ::SendMessageA(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0);
    EXPECT_TRUE(extended & LVS_EX_FULLROWSELECT);
    EXPECT_TRUE(extended & LVS_EX_HEADERDRAGDROP);

    // The layout from the outer rectangle R in client coordinates.
    RECT r;
    dialog.GetWindowRect(&r);
    ::ScreenToClient(dialog, reinterpret_cast<POINT*>(&r.left));
    ::ScreenToClient(dialog, reinterpret_cast<POINT*>(&r.right));
    auto placed = [&](int id) {
      RECT c;
      ::GetWindowRect(dialog.GetDlgItem(id), &c);
      ::ScreenToClient(dialog, reinterpret_cast<POINT*>(&c.left));
      ::ScreenToClient(dialog, reinterpret_cast<POINT*>(&c.right));
      return c;
    };
    const RECT listRect = placed(IDC_SETTLEMENT_LIST);
    EXPECT_EQ(listRect.left, r.left + 4);
    EXPECT_EQ(listRect.top, r.top + 24);
    EXPECT_EQ(listRect.right - listRect.left, r.right - r.left - 8);
    EXPECT_EQ(listRect.bottom - listRect.top, r.bottom - r.top - 64);
    const int w = r.right - r.left - 8;
    const RECT ok = placed(IDOK);
    const RECT cancel = placed(IDCANCEL);
    EXPECT_EQ(ok.left, (w - 160) / 3);
    EXPECT_EQ(cancel.left, (2 * w - 320) / 3 + 80);
    EXPECT_EQ(ok.top, r.bottom - 32);
    EXPECT_EQ(cancel.top, r.bottom - 32);
    EXPECT_EQ(ok.right - ok.left, 80);
    EXPECT_EQ(ok.bottom - ok.top, 24);

    const auto perPage = ::SendMessageA(list, LVM_GETCOUNTPERPAGE, 0, 0);
    EXPECT_LT(perPage, static_cast<LRESULT>(lines.size())) << "longer than the view";
    Shot(dialog, "settlement");
    ::SetFocus(list);
    PressKey(list, VK_END);
  });
  With<CSettlementDlg>([&](CSettlementDlg& dialog) {
    HWND list = dialog.GetDlgItem(IDC_SETTLEMENT_LIST);
    EXPECT_GT(::SendMessageA(list, LVM_GETTOPINDEX, 0, 0), 0) << "End scrolled the list";
    ClickButton(dialog.GetDlgItem(IDOK));
  });
  CSettlementDlg dialog(bus, statement.Head());
  EXPECT_EQ(dialog.Run(), IDOK);
  EXPECT_EQ(hub.CallsTo("_FrameWindow", "_GetWindowColor").size(), 1u);

  With<CSettlementDlg>([](CSettlementDlg& dialog) { ClickButton(dialog.GetDlgItem(IDCANCEL)); });
  CSettlementDlg declined(bus, statement.Head());
  EXPECT_EQ(declined.Run(), IDCANCEL);
}


}  // namespace
}  // namespace dialogs_test
