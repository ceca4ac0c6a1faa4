// Relogin in a fresh process: the old process writes the login form beside the program
// and starts the program again with a command line naming itself, the account and the
// file; the new process ends the old one and logs in without the login window. The trade
// password travels neither on the command line, which any program on the machine can
// read, nor in the file: it is handed to the new process through a channel of its own.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "requests/line_format.h"
#include "session/session.h"
#include "session/session_texts.h"

namespace session {

namespace {

constexpr std::size_t kClearedBytes = 100;  // account and trade password, zero in the file

template <std::size_t N>
void copyText(char (&out)[N], const std::string& text) {
  std::memset(out, 0, N);
  std::memcpy(out, text.data(), text.size() < N - 1 ? text.size() : N - 1);
}

std::string formText(const char* field, std::size_t width) {
  return std::string(field, strnlen(field, width));
}

}  // namespace

bool Session::StartRelogin(const LoginForm& original) {
  const std::string directory = platform_.ProgramDirectory();
  std::string file = directory + "\\" + text::kReloginFile;
  if (file.size() > 259) file.resize(259);

  LoginForm form = original;
  const std::string account = formText(form.accountId, sizeof form.accountId);
  const std::string password = formText(form.tradePassword, sizeof form.tradePassword);
  // The command line keeps its layout; the password field stays empty.
  char line[1024];
  std::snprintf(line, sizeof line, "|1|%ld|%s|%s|%s|", static_cast<long>(platform_.ProcessId()),
                account.c_str(), "", file.c_str());

  std::memset(&form, 0, kClearedBytes);
  // A file that cannot be written leaves the new process with the login window.
  platform_.WriteWholeFile(file, &form, sizeof form);
  if (!platform_.StartProcess(platform_.ProgramPath(), line, directory, password)) {
    platform_.standardMessageBox(text::kCreateProcessFailed, 0);
    return false;
  }
  return true;
}

bool Session::ReadRelogin(LoginForm* form) {
  std::string line = platform_.CommandLine();
  if (line.size() > 1023) line.resize(1023);
  if (line.empty() || line[0] != '|') return false;
  platform_.Sleep(1000);
  if (std::atoi(requests::field(line.c_str(), 2).c_str()) != 1) return false;

  const long oldProcess = std::atol(requests::field(line.c_str(), 3).c_str());
  if (oldProcess != 0) platform_.TerminateProcessById(static_cast<uint32_t>(oldProcess));

  // Exactly one form: a missing, short or damaged file means a normal start.
  LoginForm read{};
  if (platform_.ReadFileBytes(requests::field(line.c_str(), 6), &read, sizeof read) !=
      static_cast<long>(sizeof read)) {
    return false;
  }
  copyText(read.accountId, requests::field(line.c_str(), 4));
  // The password comes through the hand-over channel; a command line that still carries
  // one (an older client started this one) is read as before.
  std::string password = platform_.TakeHandedOver();
  if (password.empty()) password = requests::field(line.c_str(), 5);
  copyText(read.tradePassword, password);
  *form = read;
  return true;
}

}  // namespace session
