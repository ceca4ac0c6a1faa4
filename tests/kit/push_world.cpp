/*
 * Builds a scripted world around a fake hub. Its "_GlobalData", "_Communication" and
 * "_FrameWindow" fake modules read and change in-memory tables of string rows. They hand out field
 * rows and request records allocated through the hub and feed queued records to readers.
 * ScriptedUi records UI calls and returns canned button answers. Helpers seed tables and
 * contracts, and pass exchange and strategy records to localdata with the world's bus. Other
 * helpers turn the hub's recorded calls into strings for assertions.
 */
#include "tests/kit/push_world.h"

#include <cstring>

#include "bus/bus_value.h"
#include "bus/contracts/global_data_commands.h"
#include "bus/global_memory.h"
#include "requests/login_info.h"
#include "requests/request_command.h"

namespace kit {

using requests::FieldRow;

// Fields are numbered from 1, each one ends with "|", and absent ones stay empty. Field 4 is
// always the function number, even when fields has an entry 4. Function 7, {1:"a"} and count 4
// give "a|||7|".
std::string Line(int function, const Fields& fields, int count) {
  std::string line;
  for (int n = 1; n <= count; ++n) {
    auto it = fields.find(n);
    if (n == 4) {
      line += std::to_string(function);
    } else if (it != fields.end()) {
      line += it->second;
    }
    line += "|";
  }
  return line;
}

void ScriptedUi::hostMessageBox(const char* title, const char* text) {
  calls.push_back({"host", title, text});
}

int ScriptedUi::standardMessageBox(const char* text, unsigned style) {
  UiCall call{"standard", "", text};
  call.style = style;
  calls.push_back(call);
  // Answers are used in order; once none are left, every box returns cancel.
  if (answers.empty()) return push::button::kCancel;
  const int answer = answers.front();
  answers.pop_front();
  return answer;
}

void ScriptedUi::showDangerWindow(const char* message) { calls.push_back({"danger", "", message}); }

void ScriptedUi::showAnnouncement(void* parent, const push::Announcement& announcement) {
  UiCall call{"announcement", "", announcement.text};
  call.announcement = announcement;
  calls.push_back(call);
  // Only the parent of the latest announcement is kept.
  lastParent = parent;
}

void ScriptedUi::postThreadMessage(unsigned message) {
  calls.push_back({"post", "", std::to_string(message)});
}

namespace {

void WriteOut4(const BusCall& c, const void* address) {
  // The address is converted with AddressToBus and cut to 32 bits, then written into out's first
  // four bytes, so out must hold at least four.
  const uint32_t bits = static_cast<uint32_t>(AddressToBus(address));
  std::memcpy(c.out, &bits, 4);
}

std::string SlotText(const FieldRow* row, int k) {
  const char* slot = requests::SlotOf(row, k);
  // Reading stops at kSlotSize even when a slot has no NUL.
  return std::string(slot, strnlen(slot, requests::kSlotSize));
}

}  // namespace

PushWorld::PushWorld() : set(new localdata::GlobalTableSet()) {
  auto& data = hub.Module("_GlobalData");
  data.On("_GetTableRecord", Answer::Do([this](const BusCall& c) {
    FieldRow* head = nullptr;
    FieldRow* last = nullptr;
    // Item 0 names the table, and the remaining items are column/value pairs; an unpaired last
    // item is ignored. A row matches when every pair equals, and a column past the row's end
    // compares as empty. Items ("T", "2", "X") keep the rows of T whose column 2 is "X".
    for (const auto& row : tables[c.Item(0)]) {
      bool match = true;
      for (int i = 1; i + 1 < c.Count(); i += 2) {
        const std::size_t column = static_cast<std::size_t>(std::stoi(c.Item(i)));
        const std::string value = column < row.size() ? row[column] : std::string();
        if (value != c.Item(i + 1)) match = false;
      }
      if (!match) continue;
      const int width = static_cast<int>(row.size());
      // Each match is copied into a hub-tracked FieldRow, so the hub frees copies the caller never
      // frees.
      auto* copy = static_cast<FieldRow*>(hub.Allocate(requests::FieldRowSize(width)));
      copy->slotCount = copy->filledCount = width;
      for (int k = 0; k < width; ++k) std::strcpy(requests::SlotOf(copy, k), row[k].c_str());
      copy->previous = last;
      (last ? last->next : head) = copy;
      last = copy;
    }
    WriteOut4(c, head);
    return 1;
  }));
  data.On("_ModifyTableRecord", Answer::Do([this](const BusCall& c) {
    const std::string table = c.Item(0);
    // Item 1 carries the new row's address as bus text; items from 2 on are the keys.
    const auto* row = BusToPointer<const FieldRow*>(c.Item(1).c_str());
    std::vector<std::string> slots;
    for (int k = 0; k < row->slotCount; ++k) slots.push_back(SlotText(row, k));
    TableWrite write{table, {}};
    for (int i = 2; i < c.Count(); ++i) write.keys.push_back(c.Item(i));
    writes.push_back(write);
    // Its destructor runs onWrite on every return path below after the table has changed, so the
    // hook sees the write applied.
    struct AfterWrite {
      PushWorld* fixture;
      TableWrite write;
      ~AfterWrite() {
        if (fixture->onWrite) fixture->onWrite(write);
      }
    } after{this, write};
    auto at = [](const std::vector<std::string>& r, std::size_t k) {
      return k < r.size() ? r[k] : std::string();
    };
    Table& rows = tables[table];
    for (auto& held : rows) {
      bool same = true;
      // Two keys are read as a key column and its wanted value. Any other count lists columns
      // whose held values must equal the new row's. Keys ("0", "A") replace the first row whose
      // column 0 is "A". With no keys the first held row is replaced, and with no match the new
      // row is appended.
      if (write.keys.size() == 2) {  // key column and its value
        same = at(held, std::stoul(write.keys[0])) == write.keys[1];
      } else {
        for (const std::string& key : write.keys) {
          if (at(held, std::stoul(key)) != at(slots, std::stoul(key))) same = false;
        }
      }
      if (same) {
        held = slots;
        return 1;
      }
    }
    rows.push_back(slots);
    return 1;
  }));
  data.On("_GetLoginInfo", Answer::Do([this](const BusCall& c) {
    // Item 0 carries the LoginInfo address; a loginInfo hook replaces the default fields.
    auto* info = BusToPointer<requests::LoginInfo*>(c.Item(0).c_str());
    if (loginInfo) {
      loginInfo(info);
      return 1;
    }
    std::strcpy(info->accountId, account.c_str());
    std::strcpy(info->tradePassword, "pw1");
    std::strcpy(info->loginFormCode, "F01");
    std::strcpy(info->sessionCode, "S99");
    return 1;
  }));
  // A query's rows replace the table (the global-data module keeps a copy).
  data.On("_ReveiveTableQuery", Answer::Do([this](const BusCall& c) {
    Table& rows = tables[c.Item(0)];
    rows.clear();
    // The rows are followed through next until a null link.
    for (auto* row = BusToPointer<const FieldRow*>(c.Item(1).c_str()); row != nullptr; row = row->next) {
      std::vector<std::string> slots;
      for (int k = 0; k < row->slotCount; ++k) slots.push_back(SlotText(row, k));
      rows.push_back(slots);
    }
    return 1;
  }));
  data.On("_GetGlobalTableSet", Answer::Do([this](const BusCall& c) {
    WriteOut4(c, set.get());
    return 1;
  }));
  data.On("_GetContractInfo", Answer::Do([this](const BusCall& c) {
    FieldRow* head = nullptr;
    // Item 1 is the contract code. A match gets a 13-slot row with slots 1, 2, 3 and 12 filled,
    // and no match writes null but still returns 1.
    auto it = contracts.find(c.Item(1));
    if (it != contracts.end()) {
      head = static_cast<FieldRow*>(hub.Allocate(requests::FieldRowSize(13)));
      head->slotCount = head->filledCount = 13;
      std::strcpy(requests::SlotOf(head, 1), it->second.column1.c_str());
      std::strcpy(requests::SlotOf(head, 2), it->first.c_str());
      std::strcpy(requests::SlotOf(head, 3), it->second.column3.c_str());
      std::strcpy(requests::SlotOf(head, 12), it->second.tick.c_str());
    }
    WriteOut4(c, head);
    return 1;
  }));
  // The result is menuItem23 as it stands at call time.
  data.On("_QueryAvailableMenuItem", Answer::Do([this](const BusCall&) { return menuItem23; }));
  data.On("_SetSystemDate", Answer::Returns(1));
  data.On("_CounterUnInitialized", Answer::Returns(1));

  auto& comm = hub.Module("_Communication");
  comm.On("_ReceiveComData", Answer::Do([this](const BusCall& c) {
    requests::RequestRecord* next = nullptr;
    // Each call takes one queued record; an empty queue writes null and returns 0.
    if (!received.empty()) {
      next = received.front();
      received.pop_front();
    }
    WriteOut4(c, next);
    return next != nullptr ? 1 : 0;
  }));
  comm.On("_MakeRequestNo", Answer::Returns(1).OutValue(77));
  comm.On("_GetLocalMacAddress", Answer::Returns(1).OutText("MAC"));
  comm.On("_DoFunction", Answer::Do([this](const BusCall& c) {
    auto* record = BusToPointer<requests::RequestRecord*>(c.Item(0).c_str());
    // The request's first line is recorded before any hook, so requestLines also lists calls that
    // doFunction handles.
    requestLines.push_back(requests::LineOf(record->requestHead, 0));
    if (doFunction) return doFunction(record, c);
    // An empty replyStatus acts as a lost connection; the text needs 14 bytes with its NUL.
    if (replyStatus.empty()) {
      if (c.err != nullptr && c.errLen > 14) std::strcpy(c.err, "no connection");
      return 0;
    }
    // Otherwise the record gets a one-line reply block that holds replyStatus.
    auto* block = static_cast<requests::LineBlock*>(hub.Allocate(requests::LineBlockSize(1)));
    block->lineCount = 1;
    std::strcpy(requests::LineOf(block, 0), replyStatus.c_str());
    record->replyHead = block;
    return 1;
  }));
  comm.On("_Disconnect", Answer::Do([this](const BusCall&) { return disconnectResult; }));

  auto& frame = hub.Module("_FrameWindow");
  // These frame commands only succeed; their calls stay recorded for Hints and the order checks.
  for (const char* command : {"_SetHintText", "_ShowTaskBarInfo", "_glOrderOnRecvPushData",
                              "_SetConnectStatus", "_WriteErrorLog", "_SetScrollInfo",
                              "_TradeStatus_Changed"}) {
    frame.On(command, Answer::Returns(1));
  }
  // The main window object reads as 0x1234 for the frame and 0 for "_PopupOrder".
  frame.On("_GetMainWndObject", Answer::Returns(1).OutValue(0x1234));
  hub.Module("_PopupOrder").On("_GetMainWndObject", Answer::Returns(1).OutValue(0));
  // "_TabQuery" is left unscripted: its answers are ignored, its calls recorded.
}

PushWorld::~PushWorld() {
  for (localdata::ListBlock* block :
       {set->exchanges, set->orderTypes, set->strategies, set->combinedContracts, set->combinedOrders}) {
    if (block != nullptr) GlobalZeroFree(block);
  }
}

void PushWorld::FreeQueued() {
  // Records that "_ReceiveComData" never handed out are released with freeRecord.
  for (auto* record : received) requests::freeRecord(bus, record);
  received.clear();
}

void PushWorld::Put(const std::string& table, const Fields& columns, int width) {
  std::vector<std::string> row(static_cast<std::size_t>(width));
  // Columns not listed stay empty; a column at or past width makes at() throw.
  for (const auto& [k, v] : columns) row.at(static_cast<std::size_t>(k)) = v;
  tables[table].push_back(row);
}

std::vector<std::vector<std::string>> PushWorld::Find(const std::string& table,
                                                        const Fields& columns) {
  std::vector<std::vector<std::string>> found;
  for (const auto& row : tables[table]) {
    bool match = true;
    for (const auto& [k, v] : columns) {
      // A column past the row's end never matches.
      if (static_cast<std::size_t>(k) >= row.size() || row[k] != v) match = false;
    }
    if (match) found.push_back(row);
  }
  return found;
}

int PushWorld::AddExchange(const char* code, const char* name, const char* text62,
                           bool closeTodayFlag) {
  localdata::ExchangeRecord record{};
  std::strcpy(record.code, code);
  std::strcpy(record.name, name);
  std::strcpy(record.text3, text62);
  record.flag94 = closeTodayFlag ? 1 : 0;
  return localdata::AddExchange(bus, record);
}

int PushWorld::AddStrategy(const char* exchange, const char* code, const char* t12,
                           const char* t14, const char* t16, int ratio1, int ratio2) {
  localdata::StrategyRecord record{};
  std::strcpy(record.exchangeCode, exchange);
  std::strcpy(record.code, code);
  std::strcpy(record.text12, t12);
  std::strcpy(record.text14, t14);
  std::strcpy(record.text16, t16);
  record.legs[0].divisor = ratio1;
  record.legs[1].divisor = ratio2;
  return localdata::AddStrategy(bus, record);
}

void PushWorld::AddContract(const std::string& code, const std::string& column1,
                            const std::string& column3, const std::string& tick) {
  contracts[code] = {column1, column3, tick};
  gdata::TablesChanged();  // changed in place, not through the bus
}

requests::RequestRecord* PushWorld::MakeRecord(const std::string& line, const char* replyModule,
                                               const char* replyCommand) {
  // The record and its line block are hub-tracked, so the hub's destructor frees them if nothing
  // else does.
  auto* record = static_cast<requests::RequestRecord*>(hub.Allocate(sizeof(requests::RequestRecord)));
  std::strcpy(record->replyModule, replyModule);
  std::strcpy(record->replyCommand, replyCommand);
  auto* block = static_cast<requests::LineBlock*>(hub.Allocate(requests::LineBlockSize(1)));
  block->lineCount = 1;
  // At most kLineSize - 1 characters of the line are copied.
  std::strncpy(requests::LineOf(block, 0), line.c_str(), requests::kLineSize - 1);
  // The line is placed in replyHead, so the record looks like one that already carries a reply.
  record->replyHead = block;
  return record;
}

std::vector<std::string> PushWorld::Sent(const std::string& target,
                                         const std::string& command) const {
  std::vector<std::string> sent;
  for (const auto& call : hub.CallsTo(target, command)) {
    std::string joined;
    // Items are joined with "|": ("A", "B") gives "A|B", and a call without items gives "".
    for (std::size_t i = 0; i < call.items.size(); ++i) joined += (i ? "|" : "") + call.items[i];
    sent.push_back(joined);
  }
  return sent;
}

std::vector<std::string> PushWorld::Hints(int channel) const {
  std::vector<std::string> hints;
  for (const auto& call : hub.CallsTo("_FrameWindow", "_SetHintText")) {
    // Only two-item hints whose first item is the channel number count.
    if (call.items.size() == 2 && call.items[0] == std::to_string(channel)) hints.push_back(call.items[1]);
  }
  return hints;
}

std::vector<std::string> PushWorld::CommandsInOrder() const {
  std::vector<std::string> commands;
  for (const auto& call : hub.Calls()) {
    // Memory commands are skipped, so the order shows only module and hub traffic.
    if (call.command == "_AllocGlobalMemory" || call.command == "_FreeGlobalMemory") continue;
    commands.push_back(call.target + " " + call.command);
  }
  return commands;
}

}  // namespace kit
