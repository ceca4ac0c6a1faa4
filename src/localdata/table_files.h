// The two files of the global table set: the watch-list groups (tbOptionalContractMQ.dat)
// and the batch-order relations (tbBatchOrderRelation.dat). Both operations fetch the
// set through "_GetGlobalTableSet" and return 0 when there is none.
//
// tbOptionalContractMQ.dat (little-endian): leading word (4); contract-group table header
// (first word, capacity, count: 12); its groups (44-byte header + 32 bytes per item);
// combination-group table header (12); its groups.
// tbBatchOrderRelation.dat: key (10 bytes), capacity (4), count (4), capacity records of
// 52 bytes.
#pragma once

#include "bus/bus_types.h"

namespace localdata {

inline constexpr char kWatchListFile[] = "tbOptionalContractMQ.dat";
inline constexpr char kBatchRelationFile[] = "tbBatchOrderRelation.dat";

// Log lines (level 1) of a file that could not be read whole.
namespace table_file_text {
inline constexpr char kUnread[] = "文件%s已损坏，只装入了能读出的部分，保存前将改名留存。";
inline constexpr char kSetAside[] = "损坏的文件%s已改名留存为%s。";
inline constexpr char kNotSetAside[] = "损坏的文件%s无法改名留存，本次不覆盖它。";
}  // namespace table_file_text

// Enters and leaves the critical section at the head of the relation table.
struct TableLock {
  void (*enter)(void* section);
  void (*leave)(void* section);
};
#if defined(_WIN32)
// EnterCriticalSection/LeaveCriticalSection.
TableLock criticalSectionLock();
#endif

// Loads the groups from folder\tbOptionalContractMQ.dat (folders made first). With
// itemLimit > 0 every group keeps at most that many items. A missing file counts as no
// file: leading word -1 and the tables freed by the free rule. A damaged one (cut short,
// counts that disagree with its bytes, bytes left over) keeps every group it holds whole
// and the items present of a group it ends in; it is logged, and the next save moves it
// aside before replacing it. 1, or 0 without a set.
int LoadWatchList(BusEntry bus, const char* folder, int itemLimit);

// Writes the groups to the path the load set; a file the load could not read whole is
// first moved aside (not written when that fails). 0 when no load has set the path; 1
// otherwise, also when the file could not be written (the old file is then kept).
int SaveWatchList(BusEntry bus);

// Loads the relations of the trading day `key` (at most 9 characters are kept) from
// folder\tbBatchOrderRelation.dat. Another day's file or no file leaves the table empty;
// a damaged one keeps the records it holds whole, as many as its count names, and is
// logged and moved aside by the next save. 1, or 0 without a set.
int LoadBatchRelations(BusEntry bus, const char* folder, const char* key);

// Writes the key and the relation block (an empty 10-record block when there is none)
// while holding the table's lock; a file the load could not read whole is first moved
// aside (not written when that fails). 0 when path or key is empty; 1 otherwise.
int SaveBatchRelations(BusEntry bus, const TableLock& lock);

}  // namespace localdata
