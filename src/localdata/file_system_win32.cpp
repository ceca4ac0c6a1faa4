/*
 * Windows versions of directory creation and file replacement through the ANSI file calls, plus
 * the lock adaptor that drives a critical section kept in the relation table's lock area.
 */
#include <windows.h>

#include "localdata/file_system.h"

namespace localdata {

namespace {

bool makeDirectory(const std::string& prefix) {
  DWORD attributes = GetFileAttributesA(prefix.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return true;
    // A plain file in the way is deleted so that the directory can take its name.
    if (!DeleteFileA(prefix.c_str())) return false;
  }
  if (CreateDirectoryA(prefix.c_str(), nullptr)) return true;
  // A failed CreateDirectoryA still counts when the prefix is a directory afterwards.
  attributes = GetFileAttributesA(prefix.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// "C:" and "\\server" style prefixes are not directories to make.
bool isRootPrefix(const std::string& prefix) {
  // A two-character drive prefix such as "C:" or a prefix made only of slashes is skipped rather
  // than created.
  if (prefix.size() == 2 && prefix[1] == ':') return true;
  return prefix.find_first_not_of("\\/") == std::string::npos;
}

}  // namespace

bool makeDirectories(const std::string& path) {
  bool ok = true;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/' && path[i] != '\\') continue;
    const std::string prefix = path.substr(0, i);
    if (prefix.empty() || prefix == "." || prefix == ".." || isRootPrefix(prefix)) continue;
    ok = makeDirectory(prefix);
  }
  return ok;
}

bool moveFileOver(const std::string& from, const std::string& to) {
  // REPLACE_EXISTING lets the move overwrite `to`; WRITE_THROUGH makes the call return only once
  // the move has reached the disk.
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace localdata

#include "localdata/global_table_set.h"
#include "localdata/table_files.h"

namespace localdata {

// The critical section is stored inside the table's lock area of kTableLockSize bytes, so it has
// to fit there.
static_assert(sizeof(CRITICAL_SECTION) <= kTableLockSize,
              "the relation table's lock area holds a critical section");

// Returns enter and leave callbacks as captureless lambdas; each is given the address of the
// critical section in the lock area.
TableLock criticalSectionLock() {
  return TableLock{[](void* section) { EnterCriticalSection(static_cast<CRITICAL_SECTION*>(section)); },
                   [](void* section) { LeaveCriticalSection(static_cast<CRITICAL_SECTION*>(section)); }};
}

}  // namespace localdata
