// The host's calls to the global-data module ("_GlobalData").
#include <gtest/gtest.h>

#include <string>

#include "bus/contracts/global_data_commands.h"
#include "tests/contracts/contract_cases.h"
#include "tests/kit/fake_hub.h"

namespace {

using namespace contract_test;
// The target every case in this file expects the calls to address.
const char* const kData = "_GlobalData";

// Lookups that return a row chain ask for a 4-byte out, while the other commands ask for none.
// SetServerGroup and GetServerGroup send a leading "0" before the address, and a null row address
// goes out as "0".
TEST(GlobalDataCommands, EachCommandSendsItsItemsAndBuffers) {
  void* rows = nullptr;
  // Column and value pairs; the column numbers go out as decimal text after the table name.
  const gdata::TableKey threeKeys[] = {{2, "IF2406"}, {0, "A01"}, {32, "17"}};
  CheckShapes({
      {"Initialize", [](BusEntry b, char* e, int n) { return gdata::Initialize(b, "C:\\q\\Config", e, n); },
       kData, "_Initialize", true, {"C:\\q\\Config"}, 0, 1024, true},
      {"SetLoginInfo",
       [](BusEntry b, char*, int) {
         // The high-bit address goes out as its signed 32-bit text.
         return gdata::SetLoginInfo(b, "acct", "pw", "F1", "001", "0", "", Fake(kHighBits));
       },
       kData, "_SetLoginInfo", true, {"acct", "pw", "F1", "001", "0", "", kHighText}, 0, 0, false},
      {"SetLoginInfo password only",
       [](BusEntry b, char*, int) {
         // Null entries become empty items and the null address becomes "0", so the list keeps its
         // seven items.
         return gdata::SetLoginInfo(b, "", "new", "", "", nullptr, "", nullptr);
       },
       kData, "_SetLoginInfo", true, {"", "new", "", "", "", "", "0"}, 0, 0, false},
      {"SetServerGroup", [](BusEntry b, char*, int) { return gdata::SetServerGroup(b, Fake(kLowBits)); },
       kData, "_SetServerGroup", true, {"0", kLowText}, 0, 0, false},
      {"GetServerGroup", [](BusEntry b, char*, int) { return gdata::GetServerGroup(b, Fake(kHighBits)); },
       kData, "_GetServerGroup", true, {"0", kHighText}, 0, 0, false},
      {"GetLoginInfo", [](BusEntry b, char*, int) { return gdata::GetLoginInfo(b, Fake(kLowBits)); },
       kData, "_GetLoginInfo", true, {kLowText}, 0, 0, false},
      {"GetQuotationStatus", [](BusEntry b, char*, int) { return gdata::GetQuotationStatus(b); },
       kData, "_GetQuotationStatus", false, {}, 0, 0, false},
      {"SetQuotationStatus", [](BusEntry b, char*, int) { return gdata::SetQuotationStatus(b, 0); },
       kData, "_SetQuotationStatus", true, {"0"}, 0, 0, false},
      {"QueryAvailableMenuItem", [](BusEntry b, char*, int) { return gdata::QueryAvailableMenuItem(b, 23); },
       kData, "_QueryAvailableMenuItem", true, {"23"}, 0, 0, false},
      {"GetJYBMInfo", [&](BusEntry b, char*, int) { return gdata::GetJYBMInfo(b, "", &rows); },
       kData, "_GetJYBMInfo", true, {""}, 4, 0, false},
      {"GetContractInfo", [&](BusEntry b, char*, int) { return gdata::GetContractInfo(b, "IF2406", &rows); },
       kData, "_GetContractInfo", true, {"", "IF2406", ""}, 4, 0, false},
      {"GetTableRecord one key",
       [&](BusEntry b, char* e, int n) {
         // Initializer-list form: the single key goes out as "1" and "00123", and err carries the
         // caller's length.
         return gdata::GetTableRecord(b, "_TableQueryTerm", {{1, "00123"}}, &rows, e, n);
       },
       kData, "_GetTableRecord", true, {"_TableQueryTerm", "1", "00123"}, 4, kCallersErrLen, true},
      {"GetTableRecord three keys",
       [&](BusEntry b, char* e, int n) {
         // Array-and-count form of the same command; the pairs keep their order.
         return gdata::GetTableRecord(b, "_TableQueryOrder", threeKeys, 3, &rows, e, n);
       },
       kData, "_GetTableRecord", true,
       {"_TableQueryOrder", "2", "IF2406", "0", "A01", "32", "17"}, 4, kCallersErrLen, true},
      {"GetTableRecord four keys, no err",
       [&](BusEntry b, char*, int) {
         // Without an err buffer, errLen is 0 and the null value of column 21 goes out as an empty
         // item.
         return gdata::GetTableRecord(b, "_TableQueryPosition", {{2, "a"}, {13, "b"}, {21, nullptr}, {3, "d"}},
                                      &rows);
       },
       kData, "_GetTableRecord", true,
       {"_TableQueryPosition", "2", "a", "13", "b", "21", "", "3", "d"}, 4, 0, false},
      {"ReveiveTableQuery",
       [](BusEntry b, char*, int) { return gdata::ReveiveTableQuery(b, "_TableQueryMapNo", Fake(kHighBits)); },
       kData, "_ReveiveTableQuery", true, {"_TableQueryMapNo", kHighText}, 0, 0, false},
      {"ReveiveTableQuery without rows",
       [](BusEntry b, char*, int) { return gdata::ReveiveTableQuery(b, "_TableQueryVariety", nullptr); },
       kData, "_ReveiveTableQuery", true, {"_TableQueryVariety", "0"}, 0, 0, false},
      {"ModifyTableRecord order keys",
       [](BusEntry b, char*, int) {
         // Only the key column numbers follow the table name and record address; no values travel
         // with them.
         return gdata::ModifyTableRecordByKeys(b, "_TableQueryOrder", Fake(kLowBits), {2, 0, 32});
       },
       kData, "_ModifyTableRecord", true, {"_TableQueryOrder", kLowText, "2", "0", "32"}, 0, 0, false},
      {"ModifyTableRecord position keys from an array",
       [](BusEntry b, char* e, int n) {
         // The same kind of key list given as an array and count, this time passing the caller's
         // err buffer on.
         const int keys[] = {2, 13, 21, 3};
         return gdata::ModifyTableRecordByKeys(b, "_TableQueryPosition", Fake(kHighBits), keys, 4, e, n);
       },
       kData, "_ModifyTableRecord", true, {"_TableQueryPosition", kHighText, "2", "13", "21", "3"}, 0,
       kCallersErrLen, true},
      {"ModifyTableRecord key column with value",
       [](BusEntry b, char*, int) {
         // One key column followed by its value.
         return gdata::ModifyTableRecordByKeyValue(b, "_TableQueryZSZYD", Fake(kLowBits), 0, "Z0042");
       },
       kData, "_ModifyTableRecord", true, {"_TableQueryZSZYD", kLowText, "0", "Z0042"}, 0, 0, false},
      {"SetSystemDate", [](BusEntry b, char*, int) { return gdata::SetSystemDate(b, "20240603", "1"); },
       kData, "_SetSystemDate", true, {"20240603", "1"}, 0, 0, false},
      {"CounterUnInitialized", [](BusEntry b, char*, int) { return gdata::CounterUnInitialized(b); },
       kData, "_CounterUnInitialized", false, {}, 0, 0, false},
      {"GetGlobalTableSet", [&](BusEntry b, char*, int) { return gdata::GetGlobalTableSet(b, &rows); },
       kData, "_GetGlobalTableSet", false, {}, 4, 0, false},
      {"Terminate", [](BusEntry b, char* e, int n) { return gdata::Terminate(b, e, n); },
       kData, "_Terminate", false, {}, 0, 1024, true},
  });
}

// Calls a function that fills a void* through out, starting from a stale value.
template <typename F>
int ReadAddress(F call, uintptr_t* bits) {
  // A stale start value, so a call that writes nothing must be seen resetting it.
  void* value = Fake(0xDEAD0);
  int result = call(&value);
  *bits = reinterpret_cast<uintptr_t>(value);
  return result;
}

TEST(GlobalDataCommands, RowChainAndSetAddressesKeepTheir32Bits) {
  CheckOutValues({
      {"GetJYBMInfo", kData, "_GetJYBMInfo",
       [](BusEntry b, uintptr_t* bits) { return ReadAddress([&](void** v) { return gdata::GetJYBMInfo(b, "", v); }, bits); }},
      {"GetContractInfo", kData, "_GetContractInfo",
       [](BusEntry b, uintptr_t* bits) { return ReadAddress([&](void** v) { return gdata::GetContractInfo(b, "c", v); }, bits); }},
      {"GetTableRecord", kData, "_GetTableRecord",
       [](BusEntry b, uintptr_t* bits) {
         // One key, column 16 with value "9"; only the returned address is checked here.
         return ReadAddress([&](void** v) { return gdata::GetTableRecord(b, "_TableQueryDeal", {{16, "9"}}, v); }, bits);
       }},
      {"GetGlobalTableSet", kData, "_GetGlobalTableSet",
       [](BusEntry b, uintptr_t* bits) { return ReadAddress([&](void** v) { return gdata::GetGlobalTableSet(b, v); }, bits); }},
  });
}

TEST(GlobalDataCommands, OverlongTextsAreRefusedBeforeSending) {
  void* rows = nullptr;
  CheckLongTexts({
      {"Initialize", [](BusEntry b, const char* t, char* e, int n) { return gdata::Initialize(b, t, e, n); }, true},
      {"SetLoginInfo entry 5",
       [](BusEntry b, const char* t, char*, int) { return gdata::SetLoginInfo(b, "a", "p", "F", "001", "0", t, nullptr); },
       false},
      {"GetJYBMInfo", [&](BusEntry b, const char* t, char*, int) { return gdata::GetJYBMInfo(b, t, &rows); }, false},
      {"GetContractInfo", [&](BusEntry b, const char* t, char*, int) { return gdata::GetContractInfo(b, t, &rows); }, false},
      {"GetTableRecord key value",
       [&](BusEntry b, const char* t, char* e, int n) {
         // The overlong text is the second key's value, so keys after the first are checked too.
         return gdata::GetTableRecord(b, "_TableQueryOrder", {{2, "x"}, {0, t}}, &rows, e, n);
       },
       true},
      {"ReveiveTableQuery table name",
       [](BusEntry b, const char* t, char*, int) { return gdata::ReveiveTableQuery(b, t, nullptr); }, false},
      {"ModifyTableRecord key value",
       [](BusEntry b, const char* t, char* e, int n) {
         // The record address is null; the 1024-byte key value must stop the call before anything
         // is sent.
         return gdata::ModifyTableRecordByKeyValue(b, "_TableQueryTerm", nullptr, 0, t, e, n);
       },
       true},
      {"SetSystemDate", [](BusEntry b, const char* t, char*, int) { return gdata::SetSystemDate(b, "d", t); }, false},
  });
}

// A refused lookup must not hand back a stale chain the caller would then free.
TEST(GlobalDataCommands, RefusedLookupLeavesNoRows) {
  // 1500 bytes is past the 1023-byte limit, so the call must be refused without reaching the hub.
  FakeHub hub;
  void* rows = Fake(0xDEAD0);
  EXPECT_EQ(gdata::GetContractInfo(FakeHub::Entry(), std::string(1500, 'c').c_str(), &rows), 0);
  // The stale address is cleared, so the caller has nothing to free after a refusal.
  EXPECT_EQ(rows, nullptr);
  EXPECT_TRUE(hub.Calls().empty());
}

}  // namespace
