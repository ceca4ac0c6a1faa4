/*
 * Works on the global table set the bus hands out: growable lists of exchanges, order types,
 * strategies, combined contracts and combined orders in hub memory, and the watch list's two group
 * tables. Every entry point fetches the set through globalTableSet first and returns 0, nullptr or
 * nothing when it is unavailable. Lists grow by kListGrowth entries at a time in appendListEntry,
 * which copies into a new zeroed block and frees the old one, so any pointer into a list is stale
 * after an add. Fixed-width text fields are compared by helpers that accept fields without a
 * terminator.
 */
#include "localdata/global_table_set.h"

#include <cstring>

#include "bus/error_text.h"

#include "bus/contracts/global_data_commands.h"
#include "bus/global_memory.h"
#include "localdata/fixed_text.h"

namespace localdata {

GlobalTableSet* globalTableSet(BusEntry bus) {
  void* set = nullptr;
  if (!gdata::GetGlobalTableSet(bus, &set)) return nullptr;
  return static_cast<GlobalTableSet*>(set);
}

// Group pointers sit in an array right after the GroupTable head; memcpy reads one whatever the
// alignment of that address.
WatchGroup* groupAt(const GroupTable* table, int i) {
  WatchGroup* group = nullptr;
  std::memcpy(&group, reinterpret_cast<const unsigned char*>(table) + sizeof(GroupTable) +
                          static_cast<std::size_t>(i) * sizeof group,
              sizeof group);
  return group;
}

void setGroupAt(GroupTable* table, int i, WatchGroup* group) {
  std::memcpy(reinterpret_cast<unsigned char*>(table) + sizeof(GroupTable) +
                  static_cast<std::size_t>(i) * sizeof group,
              &group, sizeof group);
}

int listCount(const ListBlock* block) {
  // A null block or a non-positive count or capacity reads as empty, and the count is clamped to
  // capacity: count 12 with capacity 10 gives 10.
  if (block == nullptr || block->count <= 0 || block->capacity <= 0) return 0;
  return block->count < block->capacity ? block->count : block->capacity;
}

bool appendListEntry(ListBlock** slot, const void* entry, std::size_t entrySize,
                     std::size_t spareBytes) {
  ListBlock* block = *slot;
  const int count = listCount(block);
  const int capacity = block != nullptr && block->capacity > 0 ? block->capacity : 0;
  // A full list moves to a block kListGrowth entries larger: capacity 10 with count 10 gives room
  // for 20 entries plus the head and spareBytes, and only the 10 used entries are copied.
  if (block == nullptr || count >= capacity) {
    const int newCapacity = capacity + kListGrowth;
    auto* grown = static_cast<ListBlock*>(GlobalZeroAlloc(
        static_cast<std::size_t>(newCapacity) * entrySize + sizeof(ListBlock) + spareBytes));
    if (grown == nullptr) return false;
    grown->capacity = newCapacity;
    grown->count = count;
    if (block != nullptr) {
      std::memcpy(listEntry<unsigned char>(grown, 0), listEntry<unsigned char>(block, 0),
                  static_cast<std::size_t>(count) * entrySize);
      // The old block is freed only after its entries are copied, and *slot then points the set at
      // the new one.
      GlobalZeroFree(block);
    }
    *slot = block = grown;
  }
  std::memcpy(listEntry<unsigned char>(block, 0) + static_cast<std::size_t>(count) * entrySize,
              entry, entrySize);
  // count is written from the clamped value, so a head whose count exceeded its capacity is
  // brought back in line here.
  block->count = count + 1;
  return true;
}

int AddExchange(BusEntry bus, const ExchangeRecord& record) {
  GlobalTableSet* set = globalTableSet(bus);
  if (set == nullptr) return 0;
  // Each new exchange block is given kExchangeSpareBytes beyond its entries.
  return appendListEntry(&set->exchanges, &record, sizeof record, kExchangeSpareBytes) ? 1 : 0;
}

int AddOrderType(BusEntry bus, const OrderTypeRecord& record) {
  GlobalTableSet* set = globalTableSet(bus);
  if (set == nullptr) return 0;
  return appendListEntry(&set->orderTypes, &record, sizeof record) ? 1 : 0;
}

int AddStrategy(BusEntry bus, const StrategyRecord& record) {
  GlobalTableSet* set = globalTableSet(bus);
  if (set == nullptr) return 0;
  return appendListEntry(&set->strategies, &record, sizeof record) ? 1 : 0;
}

namespace {

// A fixed-width field equal to a terminated text (the field may lack its terminator).
template <std::size_t N>
bool fieldEquals(const char (&fieldText)[N], const char* text) {
  const std::size_t length = std::strlen(text);
  // A text as long as the field or longer never matches; with a width of 4, a field "ABCD" with no
  // terminator does not equal the text "ABCD".
  return length < N && std::strncmp(fieldText, text, N) == 0;
}

}  // namespace

StrategyRecord* FindStrategy(BusEntry bus, const char* exchangeCode, const char* strategyCode,
                             const char* text12, const char* text14, const char* text16) {
  // A set that cannot be fetched reaches findStrategyIn as nullptr, which then returns nullptr.
  return findStrategyIn(globalTableSet(bus), exchangeCode, strategyCode, text12, text14, text16);
}

StrategyRecord* findStrategyIn(GlobalTableSet* set, const char* exchangeCode,
                               const char* strategyCode, const char* text12, const char* text14,
                               const char* text16) {
  if (set == nullptr || exchangeCode == nullptr || strategyCode == nullptr ||
      text12 == nullptr || text14 == nullptr || text16 == nullptr) {
    return nullptr;
  }
  // Linear search returning the first row whose five fields all match, as a pointer into the list
  // block.
  for (int i = 0, n = listCount(set->strategies); i < n; ++i) {
    StrategyRecord* row = listEntry<StrategyRecord>(set->strategies, i);
    if (fieldEquals(row->exchangeCode, exchangeCode) && fieldEquals(row->code, strategyCode) &&
        fieldEquals(row->text12, text12) && fieldEquals(row->text14, text14) &&
        fieldEquals(row->text16, text16)) {
      return row;
    }
  }
  return nullptr;
}

void ClearCombinationMarks(BusEntry bus) {
  GlobalTableSet* set = globalTableSet(bus);
  if (set == nullptr) return;
  for (int i = 0, n = listCount(set->exchanges); i < n; ++i) {
    listEntry<ExchangeRecord>(set->exchanges, i)->combinationMark = 0;
  }
}

void MarkCombinationExchange(BusEntry bus, const char* exchangeCode) {
  GlobalTableSet* set = globalTableSet(bus);
  if (set == nullptr || exchangeCode == nullptr) return;
  for (int i = 0, n = listCount(set->exchanges); i < n; ++i) {
    ExchangeRecord* exchange = listEntry<ExchangeRecord>(set->exchanges, i);
    // There is no break, so every exchange carrying this code is marked, not just the first.
    if (std::strncmp(exchange->code, exchangeCode, sizeof exchange->code) == 0 &&
        std::strlen(exchangeCode) < sizeof exchange->code) {
      exchange->combinationMark = 1;
    }
  }
}

ListBlock* GetExchangeBlock(BusEntry bus) {
  GlobalTableSet* set = globalTableSet(bus);
  return set != nullptr ? set->exchanges : nullptr;
}

int AddCombinedContract(BusEntry bus, const CombinedContractRecord& record) {
  GlobalTableSet* set = globalTableSet(bus);
  if (set == nullptr) return 0;
  return appendListEntry(&set->combinedContracts, &record, sizeof record) ? 1 : 0;
}

namespace {

// A text of at most width bytes (it may lack its terminator) equal to a terminated text.
bool widthEquals(const char* fieldText, std::size_t width, const char* text) {
  const std::size_t length = std::strlen(text);
  // Unlike fieldEquals, a text exactly width long also matches a field filled to its width: with a
  // width of 2, the field "AB" matches "AB" but not "ABC".
  return length < width ? std::strncmp(fieldText, text, width) == 0
                        : std::strncmp(fieldText, text, width) == 0 && length == width;
}

}  // namespace

int GetExchangeFlag(BusEntry bus, const char* exchangeCode, const char* text) {
  GlobalTableSet* set = globalTableSet(bus);
  if (set == nullptr || exchangeCode == nullptr || text == nullptr) return 0;
  for (int i = 0, n = listCount(set->exchanges); i < n; ++i) {
    const ExchangeRecord* e = listEntry<ExchangeRecord>(set->exchanges, i);
    // The first exchange matching both the code and text3 decides the flag; 0 when none matches.
    if (fieldEquals(e->code, exchangeCode) && fieldEquals(e->text3, text)) return e->flag94;
  }
  return 0;
}

int GetExchangeName(BusEntry bus, const char* exchangeCode, char* out, int outSize) {
  // out is emptied first, so every failure leaves it as an empty text.
  if (out != nullptr && outSize > 0) out[0] = '\0';
  GlobalTableSet* set = globalTableSet(bus);
  if (set == nullptr || exchangeCode == nullptr) return 0;
  for (int i = 0, n = listCount(set->exchanges); i < n; ++i) {
    const ExchangeRecord* e = listEntry<ExchangeRecord>(set->exchanges, i);
    if (fieldEquals(e->code, exchangeCode)) {
      // The name field may lack a terminator, so it is copied into a buffer one byte longer before
      // it is handed on.
      char name[sizeof e->name + 1];
      copyFixedText(name, sizeof name, e->name, sizeof e->name);
      CopyErrorText(name, out, outSize);
      return 1;
    }
  }
  return 0;
}

int AddWatchGroup(BusEntry bus, int table, const char* name, char* err, int errLen) {
  GlobalTableSet* set = globalTableSet(bus);
  if (set == nullptr || name == nullptr) return 0;
  char wanted[kGroupNameSize];  // the name as a group keeps it
  // The name is cut to kGroupNameSize - 1 bytes, the form in which it is both compared and stored.
  copyFixedText(wanted, sizeof wanted, name, std::strlen(name));
  const bool contracts = table == kContractGroups;
  GroupTable** slot =
      contracts ? &set->watchList.contractGroups : &set->watchList.combinationGroups;
  GroupTable* t = *slot;
  if (t != nullptr) {
    const int n = groupCountOf(t);
    const bool searched = contracts ? t->count > t->firstWord
                                    : t->firstWord >= 0 && t->firstWord < t->count;
    for (int i = 0; searched && i < n; ++i) {
      WatchGroup* group = groupAt(t, i);
      // A duplicate name marks the existing group as an exchange group and fails with
      // kGroupExists.
      if (group != nullptr && widthEquals(group->name, sizeof group->name, wanted)) {
        group->exchangeGroup = 1;
        CopyErrorText(kGroupExists, err, errLen);
        return 0;
      }
    }
  }
  if (t == nullptr) {
    // A new contract-group table holds its first ten groups (52 bytes in the 32-bit
    // layout); a new combination-group table is a larger block of its own size.
    t = static_cast<GroupTable*>(GlobalZeroAlloc(contracts ? groupTableSize(kListGrowth)
                                                           : kNewCombinationGroupTableSize));
    if (t == nullptr) {
      CopyErrorText(kOutOfMemory, err, errLen);
      return 0;
    }
    // Both kinds of new table start with a capacity of kListGrowth groups.
    t->capacity = kListGrowth;
    *slot = t;
  }
  const int count = groupCountOf(t);
  // A full table moves to one kListGrowth slots larger; only the group pointers and firstWord are
  // carried over, the groups themselves stay where they are.
  if (count >= t->capacity) {
    const int capacity = t->capacity + kListGrowth;
    auto* grown = static_cast<GroupTable*>(GlobalZeroAlloc(groupTableSize(capacity)));
    if (grown == nullptr) {
      CopyErrorText(kOutOfMemory, err, errLen);
      return 0;
    }
    grown->firstWord = t->firstWord;
    grown->capacity = capacity;
    grown->count = count;
    for (int i = 0; i < count; ++i) setGroupAt(grown, i, groupAt(t, i));
    GlobalZeroFree(t);
    *slot = t = grown;
  }
  // Each new group gets room for kListGrowth entries and is marked as an exchange group.
  auto* group = static_cast<WatchGroup*>(GlobalZeroAlloc(watchGroupSize(kListGrowth)));
  if (group == nullptr) {
    CopyErrorText(kOutOfMemory, err, errLen);
    return 0;
  }
  std::memcpy(group->name, wanted, sizeof wanted);
  group->exchangeGroup = 1;
  group->capacity = kListGrowth;
  // The new group goes before the first slot that is empty or not an exchange group, which keeps
  // exchange groups together at the front: with [X1, X2, U] it lands at index 2 and U moves to 3.
  // With no such slot it is appended.
  int at = count;
  for (int i = 0; i < count; ++i) {
    const WatchGroup* g = groupAt(t, i);
    if (g == nullptr || g->exchangeGroup == 0) {
      at = i;
      break;
    }
  }
  // Shifts from the end so that no pointer is overwritten before it is moved; slot count is within
  // capacity after the growth above.
  for (int i = count; i > at; --i) setGroupAt(t, i, groupAt(t, i - 1));
  setGroupAt(t, at, group);
  t->count = count + 1;
  return 1;
}

void AddExchangeGroups(BusEntry bus) {
  GlobalTableSet* set = globalTableSet(bus);
  if (set == nullptr) return;
  // Error texts land in scratch and are ignored, so an exchange that already has a group is passed
  // over without a report.
  char scratch[1024];
  for (int i = 0; i < listCount(set->exchanges); ++i) {
    // Read again each time: the list block belongs to the set, not to this loop.
    const ExchangeRecord* e = listEntry<ExchangeRecord>(set->exchanges, i);
    char name[sizeof e->name + 1];
    copyFixedText(name, sizeof name, e->name, sizeof e->name);
    // Each exchange gets a contract group named after it, and a combination group as well when
    // MarkCombinationExchange has set its mark.
    const bool combined = e->combinationMark != 0;
    AddWatchGroup(bus, kContractGroups, name, scratch, sizeof scratch);
    if (combined) AddWatchGroup(bus, kCombinationGroups, name, scratch, sizeof scratch);
  }
}

namespace {

bool sameOrder(const CombinedOrderRecord& r, const char* text40, const char* text62,
               const char* text0) {
  // Orders are matched on three fixed fields of the raw record: 2 bytes at offset 40, 20 bytes at
  // 62 and 10 bytes at 0.
  return widthEquals(reinterpret_cast<const char*>(r.bytes + 40), 2, text40) &&
         widthEquals(reinterpret_cast<const char*>(r.bytes + 62), 20, text62) &&
         widthEquals(reinterpret_cast<const char*>(r.bytes), 10, text0);
}

// The key texts of a record, terminated within their widths.
struct OrderKey {
  char text0[11];
  char text40[3];
  char text62[21];
  // Terminated copies let a record's own fields serve as the terminated texts that widthEquals
  // expects.
  explicit OrderKey(const CombinedOrderRecord& r) {
    copyFixedText(text0, sizeof text0, reinterpret_cast<const char*>(r.bytes), 10);
    copyFixedText(text40, sizeof text40, reinterpret_cast<const char*>(r.bytes + 40), 2);
    copyFixedText(text62, sizeof text62, reinterpret_cast<const char*>(r.bytes + 62), 20);
  }
};

}  // namespace

int AddCombinedOrder(BusEntry bus, const CombinedOrderRecord& record) {
  GlobalTableSet* set = globalTableSet(bus);
  if (set == nullptr) return 0;
  return appendListEntry(&set->combinedOrders, &record, sizeof record) ? 1 : 0;
}

int UpdateCombinedOrder(BusEntry bus, const CombinedOrderRecord& record) {
  GlobalTableSet* set = globalTableSet(bus);
  if (set == nullptr) return 0;
  // With no list yet the record is added; once a list exists, only a matching entry is replaced
  // and an unknown key returns 0.
  if (set->combinedOrders == nullptr) {
    return appendListEntry(&set->combinedOrders, &record, sizeof record) ? 1 : 0;
  }
  const OrderKey key(record);
  for (int i = 0, n = listCount(set->combinedOrders); i < n; ++i) {
    CombinedOrderRecord* r = listEntry<CombinedOrderRecord>(set->combinedOrders, i);
    if (sameOrder(*r, key.text40, key.text62, key.text0)) {
      // memmove copies correctly even when record is the list entry itself or overlaps it.
      std::memmove(r, &record, sizeof record);
      return 1;
    }
  }
  return 0;
}

int FindCombinedOrder(BusEntry bus, const char* text40, const char* text62, const char* text0,
                      CombinedOrderRecord* out) {
  if (out == nullptr) return 0;
  // out is zeroed first, so a miss leaves a blank record.
  std::memset(out, 0, sizeof *out);
  GlobalTableSet* set = globalTableSet(bus);
  if (set == nullptr || text40 == nullptr || text62 == nullptr || text0 == nullptr) return 0;
  for (int i = 0, n = listCount(set->combinedOrders); i < n; ++i) {
    const CombinedOrderRecord* r = listEntry<CombinedOrderRecord>(set->combinedOrders, i);
    if (sameOrder(*r, text40, text62, text0)) {
      std::memcpy(out, r, sizeof *out);
      return 1;
    }
  }
  return 0;
}

}  // namespace localdata
