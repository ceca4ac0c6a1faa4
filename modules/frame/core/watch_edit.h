// Editing the user's own watch-list groups from the quote board: a contract added to a
// group or removed from it, a group made or deleted. The groups made for the exchanges
// belong to the host (made again at every login) and are not edited. Items go at the end
// of a group; a full group block is replaced by one ten items larger, as the watch-list's
// loader sizes them. Every block comes from the shared allocator, so the host saves and
// frees them as its own.
#pragma once

#include <string>
#include <vector>

#include "localdata/global_table_set.h"
#include "modules/frame/core/quote_board.h"

namespace frame_board {

// The most items a group takes: the board shows a group in the watch-list's quote table.
inline constexpr int kGroupItemLimit = localdata::kMaxQuoteRecords;

enum class EditResult {
  kDone,
  kPresent,   // the contract is in the group already
  kMissing,   // the contract is not in the group
  kFull,      // the group holds kGroupItemLimit contracts
  kNoGroup,   // no group at that place of the table
  kNoMemory,  // a larger block could not be had; the group is unchanged
};

// The message a refused edit shows ("" for kDone).
std::string EditMessage(EditResult result);

// True for a group the user may edit: one not made for an exchange.
bool IsUserGroup(const Group& group);

EditResult AddToGroup(localdata::GroupTable* table, int index, const WatchItem& item);
EditResult RemoveFromGroup(localdata::GroupTable* table, int index, const WatchItem& item);
// Frees the group at index and closes the gap; false when there is none.
bool DeleteGroup(localdata::GroupTable* table, int index);

// Why a new group may not have this name ("" when it may): empty, longer than a group
// name's 30 bytes, the name of a group of the same table, or an exchange's name (a group
// named after an exchange stands for that exchange).
std::string GroupNameProblem(const std::string& name, const localdata::GlobalTableSet& set, bool combination);

}  // namespace frame_board
