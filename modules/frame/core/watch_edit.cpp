/*
 * Edits the watch-list's group table in place. Each edit finds the group block by its table index,
 * compares items by their text up to the first terminator within each field's width, and changes
 * the block's items and item count directly. Adding to a full block copies it into a larger zeroed
 * block from the shared allocator, frees the old block and stores the new pointer in the table, so
 * a group pointer taken before an add may no longer be valid afterwards. Removing an item moves
 * the later items down one place, and deleting a group moves the later table entries down.
 * EditMessage and GroupNameProblem turn results and name checks into the texts the board shows.
 */
#include "modules/frame/core/watch_edit.h"

#include <algorithm>
#include <cstring>

#include "bus/global_memory.h"
#include "localdata/fixed_text.h"

namespace frame_board {

namespace {

// Reads at most width bytes, so a field filled to its full width with no terminator still gives a
// bounded string.
std::string FixedText(const char* text, std::size_t width) { return std::string(text, strnlen(text, width)); }

// Two items match when both texts match; bytes after a terminator are ignored, so items that
// differ only in their padding count as the same item.
bool SameItem(const WatchItem& a, const WatchItem& b) {
  return FixedText(a.exchange, sizeof a.exchange) == FixedText(b.exchange, sizeof b.exchange) &&
         FixedText(a.code, sizeof a.code) == FixedText(b.code, sizeof b.code);
}

// Gives null for any index outside 0..count-1; callers turn that into kNoGroup or false.
localdata::WatchGroup* GroupOf(localdata::GroupTable* table, int index) {
  if (index < 0 || index >= localdata::groupCountOf(table)) return nullptr;
  return localdata::groupAt(table, index);
}

// The items lie in the same block right after the group header: item i starts i*32 bytes past the
// header's end.
WatchItem* ItemsOf(localdata::WatchGroup* group) { return reinterpret_cast<WatchItem*>(group + 1); }

int ItemCountOf(const localdata::WatchGroup* group) {
  // Keeps the stored count within 0..capacity, and a negative capacity counts as 0, so no loop
  // reads past the block even when the header's count is out of range.
  return std::clamp(group->itemCount, 0, std::max(group->capacity, 0));
}

// Linear search that returns the index of the first matching item, or -1.
int Find(localdata::WatchGroup* group, const WatchItem& item) {
  const int count = ItemCountOf(group);
  for (int i = 0; i < count; ++i)
    if (SameItem(ItemsOf(group)[i], item)) return i;
  return -1;
}

}  // namespace

std::string EditMessage(EditResult result) {
  switch (result) {
    case EditResult::kDone: return "";
    case EditResult::kPresent: return "该合约已经在本组中！";
    case EditResult::kMissing: return "该合约不在本组中！";
    // The limit in the text comes from kGroupItemLimit, so the message follows the quote table's
    // record count.
    case EditResult::kFull: return "自选组最多只能有" + std::to_string(kGroupItemLimit) + "个合约！";
    case EditResult::kNoGroup: return "自选组不存在！";
    case EditResult::kNoMemory: return "申请内存失败！";
  }
  // Reached only for a value that is not one of the enumerators.
  return "";
}

// A group made for an exchange carries that exchange's code; a user's own group carries none.
bool IsUserGroup(const Group& group) { return group.exchangeCode.empty(); }

EditResult AddToGroup(localdata::GroupTable* table, int index, const WatchItem& item) {
  localdata::WatchGroup* group = GroupOf(table, index);
  if (group == nullptr) return EditResult::kNoGroup;
  // The duplicate check comes before the limit check, so adding an item that is already in a full
  // group gives kPresent, not kFull.
  if (Find(group, item) >= 0) return EditResult::kPresent;
  const int count = ItemCountOf(group);
  if (count >= kGroupItemLimit) return EditResult::kFull;
  if (count >= group->capacity) {
    // Rounds up to the next multiple of ten above count: count 10 gives 20, and count 7 gives
    // (17/10)*10 = 10.
    const int capacity = (count + 10) / 10 * 10;
    auto* larger = static_cast<localdata::WatchGroup*>(GlobalZeroAlloc(localdata::watchGroupSize(capacity)));
    if (larger == nullptr) return EditResult::kNoMemory;
    // Copies only watchGroupSize(count) bytes, the header and the items in use; the rest of the
    // new block stays zero from the allocation.
    std::memcpy(larger, group, localdata::watchGroupSize(count));
    larger->capacity = capacity;
    // The old block is freed only after its contents are copied, and the table slot is then
    // pointed at the new block.
    GlobalZeroFree(group);
    localdata::setGroupAt(table, index, larger);
    group = larger;
  }
  WatchItem& slot = ItemsOf(group)[count];
  // Zeroes all 32 bytes of the slot before both fields are copied in.
  slot = WatchItem{};
  localdata::copyFixedText(slot.exchange, sizeof slot.exchange, item.exchange, sizeof item.exchange);
  localdata::copyFixedText(slot.code, sizeof slot.code, item.code, sizeof item.code);
  // The count is raised last, after the slot is filled.
  group->itemCount = count + 1;
  return EditResult::kDone;
}

EditResult RemoveFromGroup(localdata::GroupTable* table, int index, const WatchItem& item) {
  localdata::WatchGroup* group = GroupOf(table, index);
  if (group == nullptr) return EditResult::kNoGroup;
  const int at = Find(group, item);
  if (at < 0) return EditResult::kMissing;
  const int count = ItemCountOf(group);
  WatchItem* items = ItemsOf(group);
  // Moves the count-at-1 items after the removed one down a place. With count 5 and at 2, items 3
  // and 4 move to 2 and 3; removing the last item moves nothing.
  std::memmove(items + at, items + at + 1, static_cast<std::size_t>(count - at - 1) * sizeof(WatchItem));
  // Zeroes the last slot, so no stale item is left past the new count.
  items[count - 1] = WatchItem{};
  group->itemCount = count - 1;
  return EditResult::kDone;
}

bool DeleteGroup(localdata::GroupTable* table, int index) {
  localdata::WatchGroup* group = GroupOf(table, index);
  if (group == nullptr) return false;
  const int count = localdata::groupCountOf(table);
  // Moves every later group pointer down one place in the table, so the groups after index change
  // their table index.
  for (int i = index; i + 1 < count; ++i) localdata::setGroupAt(table, i, localdata::groupAt(table, i + 1));
  // Clears the last slot and lowers the count before the block is freed, so the table never points
  // at a freed block.
  localdata::setGroupAt(table, count - 1, nullptr);
  table->count = count - 1;
  GlobalZeroFree(group);
  return true;
}

// Runs the checks in order (empty name, length, same-kind duplicate, exchange name) and returns
// the first one that fails.
std::string GroupNameProblem(const std::string& name, const localdata::GlobalTableSet& set, bool combination) {
  if (name.empty()) return "组名不能为空！";
  // The name must fit with its terminator: with an N-byte field, names of up to N-1 bytes pass.
  // Length is counted in bytes, so each multibyte character counts for all of its bytes.
  if (name.size() >= sizeof(localdata::WatchGroup::name))
    return "组名不能超过" + std::to_string(sizeof(localdata::WatchGroup::name) - 1) + "个字节！";
  // Only a group of the same kind clashes, so a contract group and a combination group may share a
  // name.
  for (const Group& group : ReadGroups(set))
    if (group.combination == combination && group.name == name) return "组名已经存在，不允许增加同名组！";
  // A negative count counts as zero, and the loop also stops at the list's capacity.
  const int exchanges = set.exchanges != nullptr ? std::max(set.exchanges->count, 0) : 0;
  for (int e = 0; e < exchanges && e < set.exchanges->capacity; ++e) {
    const auto* exchange = localdata::listEntry<localdata::ExchangeRecord>(set.exchanges, e);
    if (FixedText(exchange->name, sizeof exchange->name) == name) return "组名不能与交易所同名！";
  }
  return "";
}

}  // namespace frame_board
