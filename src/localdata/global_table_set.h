// The global table set: the record the global-data module owns and every module reads
// and fills in place by address ("_GlobalData" "_GetGlobalTableSet"). Its layout is a
// contract byte for byte; the list blocks come from the zero-filling global heap
// (GlobalZeroAlloc/GlobalZeroFree) because other modules replace and free them too.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bus/bus_types.h"
#include "localdata/quote_record.h"

namespace localdata {

// Head of every list block; capacity entries follow, packed.
struct ListBlock {
  int32_t capacity;
  int32_t count;
  // entries follow
};
LAYOUT32_ASSERT(sizeof(ListBlock) == 8, "list entries start at 8");

inline constexpr int kListGrowth = 10;  // first capacity and growth step of every list

struct ExchangeRecord {
  char code[2];            // 0
  char name[30];           // 2
  char text2[30];          // 32
  char text3[30];          // 62
  uint8_t flag92;          // 92
  uint8_t flag93;          // 93
  uint8_t flag94;          // 94
  uint8_t combinationMark; // 95: the exchange has combined contracts
  uint8_t flag96;          // 96
};
LAYOUT32_ASSERT(offsetof(ExchangeRecord, name) == 2, "exchange name at 2");
LAYOUT32_ASSERT(offsetof(ExchangeRecord, text2) == 32, "exchange text at 32");
LAYOUT32_ASSERT(offsetof(ExchangeRecord, text3) == 62, "exchange text at 62");
LAYOUT32_ASSERT(offsetof(ExchangeRecord, flag92) == 92, "exchange flag at 92");
LAYOUT32_ASSERT(offsetof(ExchangeRecord, combinationMark) == 95, "combination mark at 95");
LAYOUT32_ASSERT(sizeof(ExchangeRecord) == 97, "exchange record is 97 bytes");
inline constexpr std::size_t kExchangeSpareBytes = 3;  // after the entries of an exchange block

// One combination contract (rows of "查询组合合约"); texts stay terminated in their field.
struct CombinedContractRecord {
  char exchangeCode[2];  // 0
  char text2[10];        // 2
  char text3[30];        // 12
  char text4[30];        // 42
  char text5[30];        // 72
  char text6[10];        // 102
  char text7[10];        // 112
  char text8[10];        // 122
  char text9[10];        // 132
  char zero142[2];       // 142
  int32_t number10;      // 144
  char text11[2];        // 148
  char zero150[2];       // 150
  double value12;        // 152
  int32_t number13;      // 160
  int32_t zero164;       // 164
};
LAYOUT32_ASSERT(offsetof(CombinedContractRecord, text2) == 2, "field 2 at 2");
LAYOUT32_ASSERT(offsetof(CombinedContractRecord, text3) == 12, "field 3 at 12");
LAYOUT32_ASSERT(offsetof(CombinedContractRecord, text4) == 42, "field 4 at 42");
LAYOUT32_ASSERT(offsetof(CombinedContractRecord, text5) == 72, "field 5 at 72");
LAYOUT32_ASSERT(offsetof(CombinedContractRecord, text6) == 102, "field 6 at 102");
LAYOUT32_ASSERT(offsetof(CombinedContractRecord, text7) == 112, "field 7 at 112");
LAYOUT32_ASSERT(offsetof(CombinedContractRecord, text8) == 122, "field 8 at 122");
LAYOUT32_ASSERT(offsetof(CombinedContractRecord, text9) == 132, "field 9 at 132");
LAYOUT32_ASSERT(offsetof(CombinedContractRecord, number10) == 144, "field 10 at 144");
LAYOUT32_ASSERT(offsetof(CombinedContractRecord, text11) == 148, "field 11 at 148");
LAYOUT32_ASSERT(offsetof(CombinedContractRecord, value12) == 152, "field 12 at 152");
LAYOUT32_ASSERT(offsetof(CombinedContractRecord, number13) == 160, "field 13 at 160");
LAYOUT32_ASSERT(offsetof(CombinedContractRecord, zero164) == 164, "zero word at 164");
LAYOUT32_ASSERT(sizeof(CombinedContractRecord) == 168, "combined-contract record is 168 bytes");

inline constexpr int kGroupNameSize = 31;
inline constexpr int kWatchItemSize = 32;

// One group of the watch-list (global heap block); capacity items of 32 bytes follow.
struct WatchGroup {
  char name[kGroupNameSize];  // 0
  uint8_t exchangeGroup;      // 31: 1 for a group made for an exchange
  int32_t capacity;           // 32
  int32_t itemCount;          // 36
  int32_t word40;             // 40: 0 whenever the item count is cut at load
  // items follow
};
LAYOUT32_ASSERT(offsetof(WatchGroup, exchangeGroup) == 31, "exchange-group flag at 31");
LAYOUT32_ASSERT(offsetof(WatchGroup, capacity) == 32, "group capacity at 32");
LAYOUT32_ASSERT(offsetof(WatchGroup, itemCount) == 36, "group item count at 36");
LAYOUT32_ASSERT(offsetof(WatchGroup, word40) == 40, "group word at 40");
LAYOUT32_ASSERT(sizeof(WatchGroup) == 44, "group items at 44");
static_assert(sizeof(WatchGroup) == 44, "a group header is 44 bytes everywhere");

// Head of a group table (global heap block); capacity group pointers follow at 12.
struct GroupTable {
  int32_t firstWord;
  int32_t capacity;
  int32_t count;
  // WatchGroup* groups[capacity] follow (read through groupAt/setGroupAt)
};
static_assert(sizeof(GroupTable) == 12, "group pointers start at 12");

WatchGroup* groupAt(const GroupTable* table, int i);
void setGroupAt(GroupTable* table, int i, WatchGroup* group);
// The groups of a table that are safe to read: its count clamped to 0 .. capacity.
inline int groupCountOf(const GroupTable* table) {
  if (table == nullptr || table->count <= 0 || table->capacity <= 0) return 0;
  return table->count < table->capacity ? table->count : table->capacity;
}
inline std::size_t groupTableSize(int capacity) {
  return sizeof(GroupTable) + static_cast<std::size_t>(capacity) * sizeof(WatchGroup*);
}
inline std::size_t watchGroupSize(int capacity) {
  return sizeof(WatchGroup) + static_cast<std::size_t>(capacity) * kWatchItemSize;
}

inline constexpr std::size_t kWatchListSize = 23936;
inline constexpr std::size_t kPathSize = 260;

// The watch-list object of the set (23,936 bytes in the 32-bit layout).
struct WatchList {
  const WatchListOperations* operations;  // 0: provided by the global-data module
  unsigned char reserved4[4];         // 4
  SubscriptionState subscription;     // 8
  int32_t quoteCount;                 // 8340: written by the watch-list windows
  QuoteRecord quotes[kMaxQuoteRecords];  // 8344
  unsigned char reserved22424[23620 - 22424];  // 22424
  int32_t leadingWord;                // 23620: -1 when no file exists
  GroupTable* contractGroups;         // 23624
  GroupTable* combinationGroups;      // 23628
  unsigned char reserved23632[32];    // 23632
  char path[kPathSize];               // 23664
  unsigned char tail[12];             // 23924
};
LAYOUT32_ASSERT(offsetof(WatchList, subscription) == 8, "subscription state at 8");
LAYOUT32_ASSERT(offsetof(WatchList, quoteCount) == 8340, "quote count at 8340");
LAYOUT32_ASSERT(offsetof(WatchList, quotes) == 8344, "quote records at 8344");
LAYOUT32_ASSERT(offsetof(WatchList, reserved22424) == 22424, "40 quote records end at 22424");
LAYOUT32_ASSERT(offsetof(WatchList, leadingWord) == 23620, "leading word at 23620");
LAYOUT32_ASSERT(offsetof(WatchList, contractGroups) == 23624, "contract groups at 23624");
LAYOUT32_ASSERT(offsetof(WatchList, combinationGroups) == 23628, "combination groups at 23628");
LAYOUT32_ASSERT(offsetof(WatchList, path) == 23664, "watch-list path at 23664");
LAYOUT32_ASSERT(sizeof(WatchList) == kWatchListSize, "watch-list is 23936 bytes");

inline constexpr int kRelationRecordSize = 52;
inline constexpr int kRelationNumberOffset = 44;  // word 12 of a record: the relation number

// Relation block (global heap): capacity records of 52 bytes follow.
struct RelationBlock {
  int32_t capacity;
  int32_t count;
};
static_assert(sizeof(RelationBlock) == 8, "relation records start at 8");

// Bytes of the critical section at the head of the relation table.
inline constexpr std::size_t kTableLockSize = sizeof(void*) == 4 ? 24 : 40;
inline constexpr std::size_t kRelationKeySize = 10;

struct BatchRelationTable {
  unsigned char lock[kTableLockSize];  // 0: critical section owned by the global-data module
  uint32_t highestNumber;              // 24
  RelationBlock* relations;            // 28
  char path[kPathSize];                // 32
  char key[kRelationKeySize];          // 292: the back-end date and its terminator, stored whole
};
LAYOUT32_ASSERT(offsetof(BatchRelationTable, highestNumber) == 24, "highest number at 24");
LAYOUT32_ASSERT(offsetof(BatchRelationTable, relations) == 28, "relation block at 28");
LAYOUT32_ASSERT(offsetof(BatchRelationTable, path) == 32, "relation path at 32");
LAYOUT32_ASSERT(offsetof(BatchRelationTable, key) == 292, "relation key at 292");
LAYOUT32_ASSERT(sizeof(BatchRelationTable) >= 302, "relation table is 302 bytes or more");

// The set, as far as the host reaches into it.
struct GlobalTableSet {
  ListBlock* exchanges;          // 0
  ListBlock* orderTypes;         // 4
  ListBlock* strategies;         // 8
  ListBlock* combinedContracts;  // 12
  char unused16[8];              // 16
  WatchList watchList;           // 24
  ListBlock* combinedOrders;     // 23960
  BatchRelationTable batchRelations;  // 23964
};
LAYOUT32_ASSERT(offsetof(GlobalTableSet, orderTypes) == 4, "order types at 4");
LAYOUT32_ASSERT(offsetof(GlobalTableSet, strategies) == 8, "strategies at 8");
LAYOUT32_ASSERT(offsetof(GlobalTableSet, combinedContracts) == 12, "combined contracts at 12");
LAYOUT32_ASSERT(offsetof(GlobalTableSet, watchList) == 24, "watch-list at 24");
LAYOUT32_ASSERT(offsetof(GlobalTableSet, combinedOrders) == 23960, "combined orders at 23960");
LAYOUT32_ASSERT(offsetof(GlobalTableSet, batchRelations) == 23964, "batch relations at 23964");

// The set's address through "_GetGlobalTableSet" (fetched again on every call); null
// when the module has none.
GlobalTableSet* globalTableSet(BusEntry bus);

// Entry i of a list block.
template <typename Entry>
Entry* listEntry(ListBlock* block, int i) {
  return reinterpret_cast<Entry*>(reinterpret_cast<unsigned char*>(block) + sizeof(ListBlock)) + i;
}

// Appends a copy of the entry to the list at *slot: a first block of capacity 10, then
// blocks of capacity + 10 (entries copied, old block freed). spareBytes follow the
// entries of every block. False, list unchanged, when the block cannot be allocated.
bool appendListEntry(ListBlock** slot, const void* entry, std::size_t entrySize,
                     std::size_t spareBytes = 0);

// Entries of a list that are safe to read: count clamped to 0 .. capacity.
int listCount(const ListBlock* block);

struct StrategyLeg {
  char direction[2];   // +0: "0" takes the bid side of the leg
  char text2[2];       // +2
  int32_t divisor;     // +4: volume divisor (0 is read as 1)
  int32_t multiplier;  // +8: price multiplier
  int32_t zero12;      // +12
  double value;        // +16
};
LAYOUT32_ASSERT(offsetof(StrategyLeg, divisor) == 4, "leg divisor at +4");
LAYOUT32_ASSERT(offsetof(StrategyLeg, multiplier) == 8, "leg multiplier at +8");
LAYOUT32_ASSERT(offsetof(StrategyLeg, value) == 16, "leg value at +16");
LAYOUT32_ASSERT(sizeof(StrategyLeg) == 24, "a strategy leg is 24 bytes");

// One combination strategy (rows of "查询组合策略").
struct StrategyRecord {
  char exchangeCode[2];  // 0
  char code[10];         // 2
  char text12[2];        // 12
  char text14[2];        // 14
  char text16[2];        // 16
  char zero18[2];        // 18
  int32_t number20;      // 20
  StrategyLeg legs[4];   // 24
};
LAYOUT32_ASSERT(offsetof(StrategyRecord, code) == 2, "strategy code at 2");
LAYOUT32_ASSERT(offsetof(StrategyRecord, text12) == 12, "strategy text at 12");
LAYOUT32_ASSERT(offsetof(StrategyRecord, text14) == 14, "strategy text at 14");
LAYOUT32_ASSERT(offsetof(StrategyRecord, text16) == 16, "strategy text at 16");
LAYOUT32_ASSERT(offsetof(StrategyRecord, number20) == 20, "strategy number at 20");
LAYOUT32_ASSERT(offsetof(StrategyRecord, legs) == 24, "strategy legs at 24");
LAYOUT32_ASSERT(sizeof(StrategyRecord) == 120, "strategy record is 120 bytes");

struct OrderTypeRecord {
  char text[4][2];
};
LAYOUT32_ASSERT(sizeof(OrderTypeRecord) == 8, "order-type record is 8 bytes");

int AddExchange(BusEntry bus, const ExchangeRecord& record);
int AddOrderType(BusEntry bus, const OrderTypeRecord& record);
int AddStrategy(BusEntry bus, const StrategyRecord& record);
// The first strategy whose five texts equal the arguments (exact terminated texts), or
// null (also when there is no set or an argument is null).
StrategyRecord* FindStrategy(BusEntry bus, const char* exchangeCode, const char* strategyCode,
                             const char* text12, const char* text14, const char* text16);
// The same lookup in a set already fetched.
StrategyRecord* findStrategyIn(GlobalTableSet* set, const char* exchangeCode,
                               const char* strategyCode, const char* text12, const char* text14,
                               const char* text16);
void ClearCombinationMarks(BusEntry bus);
void MarkCombinationExchange(BusEntry bus, const char* exchangeCode);
ListBlock* GetExchangeBlock(BusEntry bus);
int AddCombinedContract(BusEntry bus, const CombinedContractRecord& record);

// Byte 94 of the first exchange whose code and third text (offset 62) equal the texts.
int GetExchangeFlag(BusEntry bus, const char* exchangeCode, const char* text);
// 1 and the exchange's name copied into out (out limits as CopyErrorText); 0 and an empty
// out when no exchange has that code.
int GetExchangeName(BusEntry bus, const char* exchangeCode, char* out, int outSize);

inline constexpr int kContractGroups = 0;
inline constexpr int kCombinationGroups = 1;
inline constexpr std::size_t kNewCombinationGroupTableSize = 700;
inline constexpr char kGroupExists[] = "组名已经存在，不允许增加同名组！";
inline constexpr char kOutOfMemory[] = "申请内存失败！";

// Adds a group named name (at most 30 characters) to the contract-group (0) or
// combination-group (1) table, in front of the first group not made for an exchange.
// A group of that name already there is flagged as an exchange group and the result is 0
// with kGroupExists; an allocation failure gives 0 with kOutOfMemory.
int AddWatchGroup(BusEntry bus, int table, const char* name, char* err, int errLen);
// One contract group per exchange in list order, and one combination group for each
// exchange with combined contracts; errors are ignored.
void AddExchangeGroups(BusEntry bus);

inline constexpr std::size_t kCombinedOrderSize = 272;

// A combined-order record; the list knows it by the texts at 0, 40 and 62.
struct CombinedOrderRecord {
  unsigned char bytes[kCombinedOrderSize];
};
static_assert(sizeof(CombinedOrderRecord) == 272, "combined-order record is 272 bytes");

int AddCombinedOrder(BusEntry bus, const CombinedOrderRecord& record);
// Replaces the first record with the same three key texts: 1. With no list yet, the list
// is created holding the record (1 when that worked). 0 when a list has no such record.
int UpdateCombinedOrder(BusEntry bus, const CombinedOrderRecord& record);
// 1 and the record copied into out, or 0 and out zero-filled.
int FindCombinedOrder(BusEntry bus, const char* text40, const char* text62, const char* text0,
                      CombinedOrderRecord* out);

}  // namespace localdata
