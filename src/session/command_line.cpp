/*
 * Turns the texts and bytes a session starts with into records. A caller's function text becomes a
 * CommandRecord, read field by field through requests::field. A relogin command line is checked
 * and split into its fields, and ReloginCommandLine builds the same layout with the password field
 * left empty. A hand-over file's bytes become a LoginForm whose account and password come from the
 * caller. Malformed input returns false or leaves zeros rather than partial data.
 */
#include "session/command_line.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "requests/line_format.h"

namespace session {

namespace {

// Field n of the function text into a field of `width` bytes, at most `keep` of them.
void textField(const std::string& text, int n, char* out, std::size_t width, std::size_t keep) {
  // The whole width is zeroed first, so with width 20 and keep 19 the last byte always stays zero,
  // and a shorter value is padded with zeros.
  const std::string value = requests::field(text.c_str(), n);
  std::memset(out, 0, width);
  std::memcpy(out, value.data(), value.size() < keep ? value.size() : keep);
}

// A missing or non-numeric field reads as 0 through atol.
int32_t number(const std::string& text, int n) {
  return static_cast<int32_t>(std::atol(requests::field(text.c_str(), n).c_str()));
}

}  // namespace

CommandRecord CommandRecordOf(const std::string& text) {
  CommandRecord record;
  // Zeroing the whole record keeps every field that the function number does not fill at zero.
  std::memset(&record, 0, sizeof record);
  record.function = number(text, 2);
  // Only functions 1001 and 1002 carry caller texts in fields 3 and 4; any other number leaves
  // just the function set.
  if (record.function == 1001 || record.function == 1002) {
    textField(text, 3, record.callerText3, sizeof record.callerText3, 32);
    textField(text, 4, record.callerText4, sizeof record.callerText4, 511);
  }
  if (record.function == 1001) {
    // Fields 5 to 11 go into the seven 20-byte slots in order.
    for (int k = 0; k < 7; ++k) textField(text, 5 + k, record.callerTexts5to11[k], 20, 19);
    record.callerNumber = number(text, 12);
    record.callerWindow = number(text, 13);
    record.dataTag = number(text, 14);
    record.endMessage = number(text, 15);
    record.orderMessage = number(text, 16);
    textField(text, 17, record.callerText17, 20, 19);
    textField(text, 18, record.callerText18, 20, 19);
    textField(text, 19, record.callerText19, 20, 19);
    record.skipSettlement = number(text, 20);
    record.skipNotices = number(text, 21);
  }
  return record;
}

bool ParseReloginLine(const std::string& commandLine, ReloginLine* out) {
  std::string line = commandLine;
  // Only the first 1023 bytes are parsed, matching the 1024-byte line ReloginCommandLine writes.
  if (line.size() > 1023) line.resize(1023);
  if (line.empty() || line[0] != '|') return false;
  // Fields count from the text before the first "|", so "|1|4242|acc||C:\r.dat|" gives field 2
  // "1", process 4242, account "acc", an empty password and the path in field 6.
  if (std::atoi(requests::field(line.c_str(), 2).c_str()) != 1) return false;
  out->oldProcess = std::atol(requests::field(line.c_str(), 3).c_str());
  out->account = requests::field(line.c_str(), 4);
  out->password = requests::field(line.c_str(), 5);
  out->file = requests::field(line.c_str(), 6);
  return true;
}

std::string ReloginCommandLine(long processId, const std::string& account, const std::string& file) {
  // A "|" inside the account or the path travels as 0x01, as everywhere in the line format:
  // unescaped it would split the field and the new process would read another account.
  auto escaped = [](std::string text) {
    for (char& c : text) {
      if (c == requests::kSeparator) c = requests::kEscapedSeparator;
    }
    return text;
  };
  char line[1024];
  // snprintf cuts the line at 1023 bytes, so a very long path can lose its closing separator.
  std::snprintf(line, sizeof line, "|1|%ld|%s|%s|%s|", processId, escaped(account).c_str(), "",
                escaped(file).c_str());
  return line;
}

bool ReloginFormOf(const void* fileBytes, long fileSize, const std::string& account,
                   const std::string& password, LoginForm* form) {
  // A short, long or empty file leaves form untouched.
  if (fileSize != static_cast<long>(sizeof(LoginForm))) return false;
  LoginForm read;
  std::memcpy(&read, fileBytes, sizeof read);
  // The command line's account and the handed-over password replace whatever the file held in
  // those fields.
  copyText(read.accountId, account);
  copyText(read.tradePassword, password);
  *form = read;
  return true;
}

}  // namespace session
