// One upgrade: the package downloaded and checked, the client waited for, the package run
// silently over the installation, and the installation restored when it fails.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace upgrade {

struct Job {
  std::string package;   // download address
  std::string sha256;    // 64 hexadecimal digits
  std::string dir;       // the installation
  std::string program;   // started again after a successful upgrade
  std::vector<std::string> keep;  // extensions of the user's files, ".klg"
  DWORD waitPid = 0;
  DWORD downloadTimeoutMs = 120000;
  DWORD clientTimeoutMs = 60000;
  DWORD installTimeoutMs = 300000;
};

// The command line that Vendrix.dll's xStartUpgrade writes; false with the reason when a
// required argument is missing.
bool ParseArguments(const std::vector<std::string>& arguments, Job* job, std::string* why);

enum class Result {
  Upgraded = 0,
  BadArguments = 1,
  DownloadFailed = 2,
  DigestMismatch = 3,
  ClientStillRunning = 4,
  PackageFailed = 5,  // the installation was restored
  RestoreFailed = 6,  // the package failed and the installation could not be restored
};

// The SHA-256 of the bytes as 64 lower-case hexadecimal digits ("" when the system has no
// SHA-256).
std::string Sha256Hex(const std::string& bytes);

// Runs the upgrade; status receives the text to show the user.
Result Run(const Job& job, std::string* status);

}  // namespace upgrade
