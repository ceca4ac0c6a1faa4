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
#include "tests/kit/fake_hub.h"

namespace kit {

using Row = std::vector<std::string>;
using Table = std::vector<Row>;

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
  ~FakeGlobalData();  // frees the list blocks of the global table set

  // The login information "_GetLoginInfo" copies out. Starts with account "8001",
  // trade password "pw1", login-form code "F01" and session code "S99".
  requests::LoginInfo login{};
  // What "_SetLoginInfo" received, call by call (items, the reply block's address as
  // its decimal text).
  std::vector<std::vector<std::string>> loginInfoCalls;
  // The 1252-byte server-group record ("_SetServerGroup" stores, "_GetServerGroup" copies).
  std::vector<unsigned char> serverGroup;
  int serverGroupResult = 1;

  // Tables by bus name ("_TableQueryOrder" ...). "_ReveiveTableQuery" replaces a table
  // with the rows it is given; "_GetTableRecord" returns copies of the rows whose
  // columns equal every key pair; "_ModifyTableRecord" replaces the row whose key columns
  // match (or whose key column holds the key value) or appends it.
  std::map<std::string, Table> tables;
  std::vector<TableWrite> writes;
  std::function<void(const TableWrite&)> onWrite;  // runs after each write
  // Tables "_ReveiveTableQuery" was given, in order.
  std::vector<std::string> received;

  // Contract rows of "_GetContractInfo" by code: slots 1, 2 (the code), 3 and 12 (tick).
  struct Contract {
    std::string column1, column3, tick;
  };
  std::map<std::string, Contract> contracts;
  // Trading codes of "_GetJYBMInfo": (exchange code, trading code) pairs.
  std::vector<std::pair<std::string, std::string>> tradingCodes;

  std::set<int> menuItems{18, 19, 22, 23};  // "_QueryAvailableMenuItem" answers 1 for these
  int quotationStatus = 1;                  // "_GetQuotationStatus"
  std::vector<int> quotationStatusSet;      // "_SetQuotationStatus" items
  int initializeResult = 1;
  std::string initializeError = "全局数据初始化失败";
  int terminateResult = 1;
  std::string terminateError = "全局数据退出失败";
  std::vector<std::pair<std::string, std::string>> systemDates;  // "_SetSystemDate"

  // The global table set "_GetGlobalTableSet" hands out; hasSet false answers null.
  std::unique_ptr<localdata::GlobalTableSet> set;
  bool hasSet = true;

  // Rows of a table, as the tests read them.
  Table& Rows(const std::string& table) { return tables[table]; }
  // The rows whose columns equal every given (column, value).
  Table Find(const std::string& table, const std::map<int, std::string>& columns) const;

 private:
  FakeHub& hub_;
};

}  // namespace kit
