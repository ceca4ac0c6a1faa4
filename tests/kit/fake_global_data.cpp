/*
 * Answers each "_GlobalData" command on the FakeHub from public state that the tests set and read
 * back. The constructor registers one handler per command through On, which wraps each handler so
 * that a command named in refused answers 0 without running. Rows go out as chains of FieldRow
 * blocks taken from the hub (MakeRow, ChainBuilder), and the chain's address is written into the
 * call's out word. Rows come in as chains that are read back into string vectors (RowTexts,
 * RowsOf). Tables are keyed by name, and their rows are matched through numeric column items;
 * ResetSet and the destructor free the blocks that the global table set points to.
 */
#include "tests/kit/fake_global_data.h"

#include <algorithm>
#include <cstring>

#include "bus/bus_value.h"
#include "bus/contracts/global_data_commands.h"
#include "bus/error_text.h"
#include "bus/global_memory.h"
#include "requests/request_record.h"
#include "vocabulary/request_fields.h"

namespace kit {

using requests::FieldRow;

namespace {

// Writes the address as a 32-bit bus value into the call's out buffer, so an empty chain writes
// the bus form of null. If there is no out buffer, or it holds fewer than 4 bytes, nothing is
// written and the caller keeps what it had.
void WriteAddress(const BusCall& call, const void* address) {
  if (call.out == nullptr || call.outLen < 4) return;
  const uint32_t bits = static_cast<uint32_t>(AddressToBus(address));
  std::memcpy(call.out, &bits, sizeof bits);
}

// Reads at most kSlotSize bytes, so a slot that fills its whole width without a terminator still
// gives a bounded text.
std::string SlotText(const FieldRow* row, int k) {
  const char* slot = requests::SlotOf(row, k);
  return std::string(slot, strnlen(slot, requests::kSlotSize));
}

// Takes slotCount slots in order, whatever filledCount says.
Row RowTexts(const FieldRow* row) {
  Row slots;
  for (int k = 0; k < row->slotCount; ++k) slots.push_back(SlotText(row, k));
  return slots;
}

// A column number item; npos for anything else, so that it matches no column.
std::size_t ColumnOf(const std::string& item) {
  // Accepts only one to four decimal digits: "12" gives 12, while "-1", "x" and "12345" give npos.
  // At turns npos into an empty text, so a key whose column item is not a number compares as "".
  if (item.empty() || item.size() > 4) return std::string::npos;
  for (char c : item) {
    if (c < '0' || c > '9') return std::string::npos;
  }
  return static_cast<std::size_t>(std::stoul(item));
}

// A column past the row's end reads as "". For example, the row {"d"} matches the key pair column
// 1 = "".
std::string At(const Row& row, std::size_t column) {
  return column < row.size() ? row[column] : std::string();
}

// A chain of hub blocks, one row per entry, each width slots wide.
class ChainBuilder {
 public:
  explicit ChainBuilder(FakeHub& hub) : hub_(hub) {}
  // Appends the new row after the last one, linking both ways. The first row added becomes the
  // head, so a builder with no rows leaves head() null.
  FieldRow* Add(const Row& slots) {
    FieldRow* row = MakeRow(hub_, slots);
    row->previous = last_;
    (last_ ? last_->next : head_) = row;
    last_ = row;
    return row;
  }
  FieldRow* head() const { return head_; }

 private:
  FakeHub& hub_;
  FieldRow* head_ = nullptr;
  FieldRow* last_ = nullptr;
};

// Zeroes the whole field and then copies at most N-1 bytes, so the field always ends with a
// terminator and a longer text is cut. The test's 30-character account comes back as 16
// characters.
template <std::size_t N>
void CopyField(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// The fields the module takes from the unpacked login reply: slot k holds field 5 + k.
void StoreLoginReply(requests::LoginInfo& info, const FieldRow* row) {
  namespace lr = vocabulary::login_reply;
  // Converts a login-reply field number into its slot. A field outside the row gives "", which
  // CopyField stores as an empty field; unlike the six login texts, an empty reply slot clears the
  // stored value.
  auto field = [row](int number) {
    const int slot = number - lr::kFirstUnpacked;
    return slot >= 0 && slot < row->slotCount ? SlotText(row, slot) : std::string();
  };
  CopyField(info.backEndVersion, field(lr::kBackEndVersion));
  CopyField(info.backEndDate, field(lr::kTradingDay));
  CopyField(info.lastLoginDate, field(lr::kLastLoginDate));
  CopyField(info.settlementRequired, field(lr::kSettlementRequired));
  CopyField(info.settlementConfirmed, field(lr::kSettlementConfirmed));
  CopyField(info.noticeFlag, field(lr::kNoticeFlag));
  CopyField(info.passwordStates, field(lr::kPasswordStates));
  CopyField(info.loginMessage, field(lr::kLoginMessage));
  CopyField(info.versionCode1, field(lr::kVersionCode1));
  CopyField(info.versionCode2, field(lr::kVersionCode2));
}

// An empty text leaves the field as it was; this is how "_SetLoginInfo" skips the texts a caller
// leaves blank.
template <std::size_t N>
void StoreUnlessEmpty(char (&field)[N], const std::string& text) {
  if (!text.empty()) CopyField(field, text);
}

}  // namespace

// The block is sized for width slots. slotCount and filledCount are both set to the width, and
// each text is cut to kSlotSize-1 bytes. The previous and next links are not set here;
// ChainBuilder links rows.
FieldRow* MakeRow(FakeHub& hub, const Row& slots) {
  const int width = static_cast<int>(slots.size());
  auto* row = static_cast<FieldRow*>(hub.Allocate(requests::FieldRowSize(width)));
  row->slotCount = row->filledCount = width;
  for (int k = 0; k < width; ++k) {
    std::strncpy(requests::SlotOf(row, k), slots[k].c_str(), requests::kSlotSize - 1);
  }
  return row;
}

// Follows next from head until it reaches null, so a null head gives an empty table.
Table RowsOf(const FieldRow* head) {
  Table rows;
  for (const FieldRow* row = head; row != nullptr; row = row->next) rows.push_back(RowTexts(row));
  return rows;
}

// refused is checked each time the command arrives, not when the handler is registered, so a test
// can refuse a command, or stop refusing it, at any time.
void FakeGlobalData::On(const std::string& command, std::function<int(const BusCall&)> action) {
  hub_.Module(kName).On(command, Answer::Do([this, command, action](const BusCall& c) {
    return refused.count(command) != 0 ? 0 : action(c);
  }));
}

// serverGroup starts as kServerGroupSize zero bytes, and the table set starts value-initialised.
// hasSet defaults to true, so "_GetGlobalTableSet" hands out this set until a test changes that.
FakeGlobalData::FakeGlobalData(FakeHub& hub)
    : serverGroup(gdata::kServerGroupSize), set(new localdata::GlobalTableSet()), hub_(hub) {
  CopyField(login.accountId, "8001");
  CopyField(login.tradePassword, "pw1");
  CopyField(login.loginFormCode, "F01");
  CopyField(login.sessionCode, "S99");

  // A result of 0 also copies the configured error text into the caller's error buffer; any other
  // result leaves that buffer untouched.
  On("_Initialize", [this](const BusCall& c) {
    if (initializeResult == 0) CopyErrorText(initializeError.c_str(), c.err, c.errLen);
    return initializeResult;
  });
  On("_Terminate", [this](const BusCall& c) {
    if (terminateResult == 0) CopyErrorText(terminateError.c_str(), c.err, c.errLen);
    return terminateResult;
  });
  // Items 0 to 5 are the six texts and item 6 is the reply row's address. The call is recorded
  // before anything is stored. An address item that maps to null, such as "0", keeps every field
  // taken from the login reply.
  On("_SetLoginInfo", [this](const BusCall& c) {
    loginInfoCalls.push_back(c.Items());
    StoreUnlessEmpty(login.accountId, c.Item(0));
    StoreUnlessEmpty(login.tradePassword, c.Item(1));
    StoreUnlessEmpty(login.loginFormCode, c.Item(2));
    StoreUnlessEmpty(login.sessionCode, c.Item(3));
    StoreUnlessEmpty(login.certType, c.Item(4));
    StoreUnlessEmpty(login.certPassword, c.Item(5));
    if (const auto* reply = BusToPointer<const FieldRow*>(c.Item(6).c_str())) {
      StoreLoginReply(login, reply);
    }
    return 1;
  });
  // Item 0 is the address of the caller's LoginInfo, and the whole struct is copied into it. A
  // null address answers 0.
  On("_GetLoginInfo", [this](const BusCall& c) {
    auto* info = BusToPointer<requests::LoginInfo*>(c.Item(0).c_str());
    if (info == nullptr) return 0;
    std::memcpy(info, &login, sizeof login);
    return 1;
  });
  // Only item 1, the record's address, is read. Exactly kServerGroupSize bytes are copied from it.
  On("_SetServerGroup", [this](const BusCall& c) {
    const auto* record = BusToPointer<const unsigned char*>(c.Item(1).c_str());
    if (record == nullptr) return 0;
    serverGroup.assign(record, record + gdata::kServerGroupSize);
    return 1;
  });
  // When serverGroupResult is 0 the handler returns before copying, so the caller's buffer keeps
  // its bytes. Any other value is copied out and returned as the result.
  On("_GetServerGroup", [this](const BusCall& c) {
    auto* buffer = BusToPointer<unsigned char*>(c.Item(1).c_str());
    if (buffer == nullptr || serverGroupResult == 0) return 0;
    std::memcpy(buffer, serverGroup.data(),
                std::min<std::size_t>(serverGroup.size(), gdata::kServerGroupSize));
    return serverGroupResult;
  });
  On("_GetQuotationStatus", [this](const BusCall&) { return quotationStatus; });
  On("_SetQuotationStatus", [this](const BusCall& c) {
    quotationStatusSet.push_back(static_cast<int>(BusToLong(c.Item(0).c_str())));
    return 1;
  });
  // Item 0 is the menu item's number. The answer is 1 only for numbers in menuItems.
  On("_QueryAvailableMenuItem", [this](const BusCall& c) {
    return menuItems.count(static_cast<int>(BusToLong(c.Item(0).c_str()))) != 0 ? 1 : 0;
  });
  // Builds one three-slot row per pair: an empty slot 0, the exchange and then the code. MakeRow
  // set the first row's filledCount to its width of 3; this overwrites it with the number of rows,
  // which callers read as the count. With no pairs the bus form of null is written.
  On("_GetJYBMInfo", [this](const BusCall& c) {
    ChainBuilder chain(hub_);
    for (const auto& [exchange, code] : tradingCodes) chain.Add({"", exchange, code});
    if (chain.head() != nullptr) chain.head()->filledCount = static_cast<int32_t>(tradingCodes.size());
    WriteAddress(c, chain.head());
    return 1;
  });
  // Item 1 is matched against the start of each code. An empty key matches every contract, and a
  // key longer than a code never matches it: "IF16010" does not find "IF1601".
  On("_GetContractInfo", [this](const BusCall& c) {
    const std::string key = c.Item(1);
    ChainBuilder chain(hub_);
    for (const Contract& contract : contracts) {
      if (contract.code.compare(0, key.size(), key) != 0) continue;
      if (!contract.row.empty()) {
        chain.Add(contract.row);
        continue;
      }
      // A contract without a whole row answers with 13 slots. Only slots 1, 2, 3 and 12 are
      // filled; the rest stay empty.
      Row slots(13);
      slots[1] = contract.column1;
      slots[2] = contract.code;
      slots[3] = contract.column3;
      slots[12] = contract.tick;
      chain.Add(slots);
    }
    WriteAddress(c, chain.head());
    return 1;
  });
  // Item 0 names the table, and the items after it are (column, value) pairs. A trailing unpaired
  // item is ignored because of the i + 1 < Count test. A row is copied only when every pair
  // matches, so a call with no pairs copies every row. Indexing tables by an unknown name adds an
  // empty table, which yields a null chain.
  On("_GetTableRecord", [this](const BusCall& c) {
    ChainBuilder chain(hub_);
    for (const Row& row : tables[c.Item(0)]) {
      bool match = true;
      for (int i = 1; i + 1 < c.Count(); i += 2) {
        if (At(row, ColumnOf(c.Item(i))) != c.Item(i + 1)) match = false;
      }
      if (match) chain.Add(row);
    }
    WriteAddress(c, chain.head());
    return 1;
  });
  // Replaces the named table with the rows of the chain at item 1. A null address leaves the table
  // empty, and the name is recorded either way.
  On("_ReveiveTableQuery", [this](const BusCall& c) {
    received.push_back(c.Item(0));
    Table& rows = tables[c.Item(0)];
    rows.clear();
    for (auto* row = BusToPointer<const FieldRow*>(c.Item(1).c_str()); row != nullptr; row = row->next) {
      rows.push_back(RowTexts(row));
    }
    return 1;
  });
  // Item 0 is the table, item 1 the written row's address, and the items from 2 on are the keys.
  // Exactly two keys act as a key column and the value that column must hold in a held row. Any
  // other count compares each key column of a held row with the same column of the written row,
  // and with no keys every row counts as the same. The first row that is the same is replaced; if
  // none is, the row is appended. For example, keys {"0","R"} replace the row whose column 0 is
  // "R".
  On("_ModifyTableRecord", [this](const BusCall& c) {
    const auto* written = BusToPointer<const FieldRow*>(c.Item(1).c_str());
    if (written == nullptr) return 0;
    const Row slots = RowTexts(written);
    TableWrite write{c.Item(0), {}};
    for (int i = 2; i < c.Count(); ++i) write.keys.push_back(c.Item(i));
    writes.push_back(write);
    Table& rows = tables[write.table];
    bool replaced = false;
    for (Row& held : rows) {
      bool same = true;
      if (write.keys.size() == 2) {  // key column and its value
        same = At(held, ColumnOf(write.keys[0])) == write.keys[1];
      } else {
        for (const std::string& key : write.keys) {
          if (At(held, ColumnOf(key)) != At(slots, ColumnOf(key))) same = false;
        }
      }
      if (same) {
        held = slots;
        replaced = true;
        break;
      }
    }
    if (!replaced) rows.push_back(slots);
    // Runs after the table has changed, so the callback sees the table with the new row.
    if (onWrite) onWrite(write);
    return 1;
  });
  On("_SetSystemDate", [this](const BusCall& c) {
    systemDates.emplace_back(c.Item(0), c.Item(1));
    return 1;
  });
  On("_CounterUnInitialized", [](const BusCall&) { return 1; });
  // Item 0 is the request record. The first reply line is read while the record is still alive. No
  // record, no reply block or zero lines all record an empty status.
  On("_SubscibeQuotation", [this](const BusCall& c) {
    const auto* record = BusToPointer<const requests::RequestRecord*>(c.Item(0).c_str());
    std::string status;
    if (record != nullptr && record->replyHead != nullptr && record->replyHead->lineCount > 0) {
      const char* line = requests::LineOf(record->replyHead, 0);
      status.assign(line, strnlen(line, requests::kLineSize));
    }
    subscriptionReplies.push_back(status);
    return subscriptionResult;
  });
  // With hasSet false, null is written, but the answer is still 1.
  On("_GetGlobalTableSet", [this](const BusCall& c) {
    WriteAddress(c, hasSet ? set.get() : nullptr);
    return 1;
  });
}

// The unique_ptr frees the set's own struct; this call frees the blocks inside it first.
FakeGlobalData::~FakeGlobalData() { FreeSetBlocks(); }

void FakeGlobalData::ResetSet() {
  FreeSetBlocks();
  set.reset(new localdata::GlobalTableSet());
}

// The set's pointers are left as they were, so the set must be replaced or dropped afterwards, as
// ResetSet and the destructor do. Null blocks and tables are skipped.
void FakeGlobalData::FreeSetBlocks() {
  if (!set) return;
  for (localdata::ListBlock* block : {set->exchanges, set->orderTypes, set->strategies,
                                      set->combinedContracts, set->combinedOrders}) {
    if (block != nullptr) GlobalZeroFree(block);
  }
  for (localdata::GroupTable* table : {set->watchList.contractGroups, set->watchList.combinationGroups}) {
    if (table == nullptr) continue;
    // Every group the table counts is freed before the table that holds them.
    for (int i = 0, n = localdata::groupCountOf(table); i < n; ++i) {
      GlobalZeroFree(localdata::groupAt(table, i));
    }
    GlobalZeroFree(table);
  }
  if (set->batchRelations.relations != nullptr) GlobalZeroFree(set->batchRelations.relations);
}

// Marks the tables as changed even when a contract is only replaced. A replaced contract keeps its
// place in the order and drops any whole row, so it answers again with the 13-slot form.
void FakeGlobalData::AddContract(const std::string& code, const std::string& column1,
                                 const std::string& column3, const std::string& tick) {
  gdata::TablesChanged();  // changed in place, not through the bus
  for (Contract& contract : contracts) {
    if (contract.code == code) {
      contract = {code, column1, column3, tick, {}};
      return;
    }
  }
  contracts.push_back({code, column1, column3, tick, {}});
}

// Columns the row lacks read as empty. The whole row is then attached to the contract with that
// code, which AddContract has just added or replaced.
void FakeGlobalData::AddContractRow(const Row& row) {
  const std::string code = row.size() > 2 ? row[2] : "";
  const std::string tick = row.size() > 12 ? row[12] : "";
  AddContract(code, row.size() > 1 ? row[1] : "", row.size() > 3 ? row[3] : "", tick);
  for (Contract& contract : contracts)
    if (contract.code == code) contract.row = row;
}

// An unknown name gives no rows and, unlike GetTableRecord, adds no table. A column that a row
// lacks, or a negative column, fails the match instead of reading as "".
Table FakeGlobalData::Find(const std::string& table,
                           const std::map<int, std::string>& columns) const {
  Table found;
  auto it = tables.find(table);
  if (it == tables.end()) return found;
  for (const Row& row : it->second) {
    bool match = true;
    for (const auto& [k, v] : columns) {
      if (k < 0 || static_cast<std::size_t>(k) >= row.size() || row[k] != v) match = false;
    }
    if (match) found.push_back(row);
  }
  return found;
}

}  // namespace kit
