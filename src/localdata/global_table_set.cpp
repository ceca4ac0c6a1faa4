#include "localdata/global_table_set.h"

#include <cstring>

#include "bus/contracts/global_data_commands.h"
#include "bus/global_memory.h"

namespace localdata {

GlobalTableSet* globalTableSet(BusEntry bus) {
  void* set = nullptr;
  if (!gdata::GetGlobalTableSet(bus, &set)) return nullptr;
  return static_cast<GlobalTableSet*>(set);
}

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
  if (block == nullptr || block->count <= 0 || block->capacity <= 0) return 0;
  return block->count < block->capacity ? block->count : block->capacity;
}

bool appendListEntry(ListBlock** slot, const void* entry, std::size_t entrySize,
                     std::size_t spareBytes) {
  ListBlock* block = *slot;
  const int count = listCount(block);
  const int capacity = block != nullptr && block->capacity > 0 ? block->capacity : 0;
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
      GlobalZeroFree(block);
    }
    *slot = block = grown;
  }
  std::memcpy(listEntry<unsigned char>(block, 0) + static_cast<std::size_t>(count) * entrySize,
              entry, entrySize);
  block->count = count + 1;
  return true;
}

int AddExchange(BusEntry bus, const ExchangeRecord& record) {
  GlobalTableSet* set = globalTableSet(bus);
  if (set == nullptr) return 0;
  return appendListEntry(&set->exchanges, &record, sizeof record, kExchangeSpareBytes) ? 1 : 0;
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

}  // namespace localdata
