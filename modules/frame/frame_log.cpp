/*
 * Writes the hub's daily log files. ProgramDirectory gives the default base folder, FileFor maps a
 * local date to a file under base\Log, and Write formats one stamped line and appends it. Write
 * holds the same critical section as SetBaseDirectory, so a line never reads a base path that is
 * being changed.
 */
#include "frame_log.h"

#include <cstdio>

std::string ProgramDirectory() {
  char path[MAX_PATH] = "";
  DWORD length = ::GetModuleFileNameA(nullptr, path, sizeof path);
  // When GetModuleFileNameA fills the whole buffer the path may be cut, so the length is taken as
  // zero; the empty string then has no slash and the function returns ".".
  std::string directory(path, length < sizeof path ? length : 0);
  std::size_t slash = directory.find_last_of("\\/");
  return slash == std::string::npos ? std::string(".") : directory.substr(0, slash);
}

FrameLog::FrameLog() : base_(ProgramDirectory()) { ::InitializeCriticalSection(&lock_); }

FrameLog::~FrameLog() { ::DeleteCriticalSection(&lock_); }

void FrameLog::SetBaseDirectory(const std::string& directory) {
  ::EnterCriticalSection(&lock_);
  base_ = directory;
  ::LeaveCriticalSection(&lock_);
}

std::string FrameLog::FileFor(const SYSTEMTIME& time) const {
  char name[32];
  // Year, month and day are padded to four, two and two digits, so the files sort by date when
  // sorted by name.
  std::snprintf(name, sizeof name, "%04u%02u%02u.log", time.wYear, time.wMonth, time.wDay);
  return base_ + "\\Log\\" + name;
}

bool FrameLog::Write(int level, const char* text) {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  char stamp[48];
  std::snprintf(stamp, sizeof stamp, "%02u:%02u:%02u [%d] ", now.wHour, now.wMinute, now.wSecond,
                level);
  std::string line = stamp;
  // One entry is one line: line breaks inside the text become blanks (GBK trail bytes
  // never take these values, so no character is cut).
  for (const char* p = text ? text : ""; *p; ++p) line += (*p == '\r' || *p == '\n') ? ' ' : *p;
  line += "\r\n";

  ::EnterCriticalSection(&lock_);
  std::string folder = base_ + "\\Log";
  ::CreateDirectoryA(folder.c_str(), nullptr);  // fails harmlessly when it exists
  std::string file = FileFor(now);
  // OPEN_ALWAYS creates the day's file with its first line, and FILE_APPEND_DATA puts each write
  // at the end; the handle is opened and closed for every line, so no handle outlives a call and
  // the file changes at midnight with no extra step.
  HANDLE handle = ::CreateFileA(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  bool written = false;
  if (handle != INVALID_HANDLE_VALUE) {
    DWORD done = 0;
    // A short write counts as a failure, as does a file that cannot be opened.
    written = ::WriteFile(handle, line.data(), static_cast<DWORD>(line.size()), &done, nullptr) &&
              done == line.size();
    ::CloseHandle(handle);
  }
  ::LeaveCriticalSection(&lock_);
  return written;
}
