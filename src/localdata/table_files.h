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
// itemLimit > 0 every group keeps at most that many items. A missing file, or one that is
// truncated, has negative or oversized counts or bytes left over, counts as no file:
// leading word -1 and the loaded tables freed. 1, or 0 without a set.
int LoadWatchList(BusEntry bus, const char* folder, int itemLimit);

// Writes the groups to the path the load set. 0 when no load has set it; 1 otherwise,
// also when the file could not be written (the old file is then kept).
int SaveWatchList(BusEntry bus);

// Loads the relations of the trading day `key` from folder\tbBatchOrderRelation.dat.
// Another day's file, no file or a damaged one leave the table empty. 1, or 0 without a set.
int LoadBatchRelations(BusEntry bus, const char* folder, const char* key);

// Writes the key and the relation block (an empty 10-record block when there is none)
// while holding the table's lock. 0 when path or key is empty; 1 otherwise.
int SaveBatchRelations(BusEntry bus, const TableLock& lock);

}  // namespace localdata
