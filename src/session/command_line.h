// What the session reads from its command line and from the relogin hand-over file, as
// plain functions of the texts and bytes: the command-line record of a caller's command
// line, the relogin command line, and the login form a relogin hands over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "session/session_records.h"

namespace session {

// A text into a fixed-width field: cut to N - 1 bytes, the rest zero.
template <std::size_t N>
void copyText(char (&out)[N], const std::string& text) {
  std::memset(out, 0, N);
  std::memcpy(out, text.data(), text.size() < N - 1 ? text.size() : N - 1);
}

// The command-line record of a function text (from the first "|"): the function number
// in field 2, the caller's texts and numbers for 1001 and 1002, zeros elsewhere.
CommandRecord CommandRecordOf(const std::string& functionText);

// The relogin command line "|1|<old process>|<account>|<password>|<file>|" (at most its
// first 1023 bytes count). Password is empty when a current client wrote the line.
struct ReloginLine {
  long oldProcess = 0;
  std::string account;
  std::string password;
  std::string file;
};
// False for any other command line.
bool ParseReloginLine(const std::string& commandLine, ReloginLine* out);
// The command line a relogin starts the program with (the password never travels on it).
std::string ReloginCommandLine(long processId, const std::string& account, const std::string& file);

// The login form of a hand-over file's bytes with the command line's account and the
// handed-over password; false (form untouched) unless the file holds exactly one form.
bool ReloginFormOf(const void* fileBytes, long fileSize, const std::string& account,
                   const std::string& password, LoginForm* form);

}  // namespace session
