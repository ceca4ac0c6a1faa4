// The hub's error log: Log\YYYYMMDD.log under the program directory, one file a day,
// one line per entry: "HH:MM:SS [level] text". Safe to call from any thread.
#pragma once

#include <windows.h>

#include <string>

class FrameLog {
 public:
  FrameLog();
  ~FrameLog();
  FrameLog(const FrameLog&) = delete;
  FrameLog& operator=(const FrameLog&) = delete;

  // The folder that holds Log\ (the program directory).
  void SetBaseDirectory(const std::string& directory);
  // Appends one line; false when the file cannot be written.
  bool Write(int level, const char* text);
  // The file a line written at that local time goes to.
  std::string FileFor(const SYSTEMTIME& time) const;

 private:
  CRITICAL_SECTION lock_;
  std::string base_;
};

// The directory of the running program (GetModuleFileName(NULL) without its file name).
std::string ProgramDirectory();
