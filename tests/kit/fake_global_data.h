// Test kit: the one fake "_GlobalData" module of the portable tests, answering on a
// FakeHub. It keeps what the real module keeps for the host: the login information
// (stored as "_SetLoginInfo" gives it, empty texts leaving a field as it was), the
// server-group record, tables of rows by name (received whole, read by key pairs,
// replaced or added by key columns), contract rows for "_GetContractInfo", trading codes
// for "_GetJYBMInfo", the menu items that are available, and a global table set.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "localdata/global_table_set.h"
#include "requests/login_info.h"
#include "requests/request_record.h"
#include "tests/kit/fake_hub.h"

namespace kit {

using Row = std::vector<std::string>;
using Table = std::vector<Row>;

// The slot texts of a row chain, row by row (the rows a module handed out).
Table RowsOf(const requests::FieldRow* head);
// One unlinked row of hub memory holding these slot texts (each cut to 1023 bytes).
requests::FieldRow* MakeRow(FakeHub& hub, const Row& slots);

// One "_ModifyTableRecord" as the module saw it.
struct TableWrite {
  std::string table;
  std::vector<std::string> keys;  // the items after the row's address
};

class FakeGlobalData {
 public:
  static constexpr const char kName[] = "_GlobalData";

  // Answers on hub from now on; the hub must outlive it.
  explicit FakeGlobalData(FakeHub& hub);
  ~FakeGlobalData();  // frees the blocks the global table set still points to
  FakeGlobalData(const FakeGlobalData&) = delete;
  FakeGlobalData& operator=(const FakeGlobalData&) = delete;

  // The login information "_GetLoginInfo" copies out. Starts with account "8001",
  // trade password "pw1", login-form code "F01" and session code "S99". "_SetLoginInfo"
  // stores its six texts (accountId, tradePassword, loginFormCode, sessionCode, certType,
  // certPassword) where they are not empty, and, given the unpacked login reply (a row of
  // the reply's fields from field 5 on), the back end's version and date, the last login
  // date, the settlement and notice flags, the password states, the login message and
  // the two version-query codes.
  requests::LoginInfo login{};
  // What "_SetLoginInfo" received, call by call (items, the reply block's address as
  // its decimal text).
  std::vector<std::vector<std::string>> loginInfoCalls;
  // The 1252-byte server-group record ("_SetServerGroup" stores, "_GetServerGroup" copies).
  std::vector<unsigned char> serverGroup;
  int serverGroupResult = 1;  // of "_GetServerGroup"; 0 copies nothing

  // Tables by bus name ("_TableQueryOrder" ...). "_ReveiveTableQuery" replaces a table
  // with the rows it is given; "_GetTableRecord" returns copies of the rows whose
  // columns equal every key pair (a column a row lacks reads as empty);
  // "_ModifyTableRecord" replaces the first row whose key columns match or appends it;
  // two items after the row's address are a key column and the value it must hold (no
  // key form has two key columns).
  std::map<std::string, Table> tables;
  std::vector<TableWrite> writes;
  std::function<void(const TableWrite&)> onWrite;  // runs after each write
  // Tables "_ReveiveTableQuery" was given, in order.
  std::vector<std::string> received;

  // Contract rows of "_GetContractInfo" (items "", code, ""): every row whose code begins
  // with the given text, in the order they were added, as a search answers; callers pick
  // the exact code themselves. A row has 13 slots: 1, 2 (the code), 3 and 12 (the tick).
  // A contract added whole (AddContractRow) answers with its own row instead.
  struct Contract {
    std::string code, column1, column3, tick;
    Row row;
  };
  std::vector<Contract> contracts;
  // Adds a contract row, or replaces the one with the same code.
  void AddContract(const std::string& code, const std::string& column1,
                   const std::string& column3, const std::string& tick);
  // The same with every column of the contract table (the code in column 2).
  void AddContractRow(const Row& row);
  // Trading codes of "_GetJYBMInfo": (exchange code, trading code) pairs, one row each
  // (slot 1 the exchange, slot 2 the code); the first row's word at offset 4 holds the
  // number of rows.
  std::vector<std::pair<std::string, std::string>> tradingCodes;

  std::set<int> menuItems{18, 19, 22, 23};  // "_QueryAvailableMenuItem" answers 1 for these
  int quotationStatus = 1;                  // "_GetQuotationStatus"
  std::vector<int> quotationStatusSet;      // "_SetQuotationStatus" items
  int initializeResult = 1;
  std::string initializeError = "全局数据初始化失败";
  int terminateResult = 1;
  std::string terminateError = "全局数据退出失败";
  std::vector<std::pair<std::string, std::string>> systemDates;  // "_SetSystemDate"
  // Status lines of the quote registrations' delayed replies ("_SubscibeQuotation"),
  // read while the reply is alive, and the result given back.
  std::vector<std::string> subscriptionReplies;
  int subscriptionResult = 1;
  // Commands answered with 0 and nothing done (a module that refuses them).
  std::set<std::string> refused;

  // The global table set "_GetGlobalTableSet" hands out; hasSet false answers null.
  std::unique_ptr<localdata::GlobalTableSet> set;
  bool hasSet = true;
  // Frees the blocks the set points to and starts a zeroed one, as a new session does.
  void ResetSet();

  // Rows of a table, as the tests read them.
  Table& Rows(const std::string& table) { return tables[table]; }
  // The rows whose columns equal every given (column, value); a row that lacks one of
  // the columns does not match.
  Table Find(const std::string& table, const std::map<int, std::string>& columns) const;

 private:
  void On(const std::string& command, std::function<int(const BusCall&)> action);
  void FreeSetBlocks();

  FakeHub& hub_;
};

}  // namespace kit
