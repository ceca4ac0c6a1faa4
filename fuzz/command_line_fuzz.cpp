// The host's command line: the command-line record a caller's command line fills, and the
// relogin command line.
// - The record holds what the plain field rule reads from the function text (fields ended
//   by "|", 0x01 standing for "|", the text ending at a NUL; a field without its "|" is
//   empty): the function number, and for 1001 and 1002 the caller's texts cut to their
//   widths and NUL-terminated, the numbers as atol reads them; nothing else.
// - The relogin line is taken exactly when it starts with "|" and field 2 reads 1, and
//   gives fields 3 to 6 by the same rule.
// - A relogin line written for an account and a file reads back that account and file.
//
// Input: the command line (the function text from its first "|").
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "session/command_line.h"

namespace {

using session::CommandRecord;

// Field n (1-based) by the plain rule.
std::string plainField(const std::string& line, int n) { return fuzz::plainField(fuzz::plainFields(line.c_str()), n); }

void checkText(const char* field, std::size_t width, const std::string& value, std::size_t keep,
               const char* what) {
  std::string expected = value.substr(0, keep);
  expected.resize(width, '\0');
  FUZZ_CHECK(std::memcmp(field, expected.data(), width) == 0,
             std::string(what) + " holds " + fuzz::shown(std::string(field, width)) + " instead of " + fuzz::shown(expected));
}

void checkRecord(const std::string& text) {
  const CommandRecord record = session::CommandRecordOf(text);
  auto number = [&](int n) { return static_cast<int32_t>(std::atol(plainField(text, n).c_str())); };
  CommandRecord expected;
  std::memset(&expected, 0, sizeof expected);
  expected.function = number(2);
  const bool caller = expected.function == 1001 || expected.function == 1002;
  const bool full = expected.function == 1001;
  if (caller) {
    checkText(record.callerText3, 50, plainField(text, 3), 32, "caller text 3");
    checkText(record.callerText4, 512, plainField(text, 4), 511, "caller text 4");
    std::memcpy(expected.callerText3, record.callerText3, sizeof expected.callerText3);
    std::memcpy(expected.callerText4, record.callerText4, sizeof expected.callerText4);
  }
  if (full) {
    for (int k = 0; k < 7; ++k) {
      checkText(record.callerTexts5to11[k], 20, plainField(text, 5 + k), 19, "caller texts 5-11");
      std::memcpy(expected.callerTexts5to11[k], record.callerTexts5to11[k], 20);
    }
    checkText(record.callerText17, 20, plainField(text, 17), 19, "caller text 17");
    checkText(record.callerText18, 20, plainField(text, 18), 19, "caller text 18");
    checkText(record.callerText19, 20, plainField(text, 19), 19, "caller text 19");
    std::memcpy(expected.callerText17, record.callerText17, 60);
    expected.callerNumber = number(12);
    expected.callerWindow = number(13);
    expected.dataTag = number(14);
    expected.endMessage = number(15);
    expected.orderMessage = number(16);
    expected.skipSettlement = number(20);
    expected.skipNotices = number(21);
  }
  FUZZ_CHECK(std::memcmp(&record, &expected, sizeof record) == 0, "the record differs from the command line's fields");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string commandLine(reinterpret_cast<const char*>(data), size);
  std::string line = commandLine.substr(0, 1023);
  const std::size_t bar = line.find('|');
  if (bar != std::string::npos) checkRecord(line.substr(bar));

  session::ReloginLine relogin;
  const std::string text = line.substr(0, line.find('\0'));
  const bool isRelogin = !text.empty() && text[0] == '|' && std::atoi(plainField(text, 2).c_str()) == 1;
  FUZZ_CHECK(session::ParseReloginLine(commandLine, &relogin) == isRelogin, "relogin line taken wrongly");
  if (isRelogin) {
    FUZZ_CHECK(relogin.oldProcess == std::atol(plainField(text, 3).c_str()), "old process");
    FUZZ_CHECK(relogin.account == plainField(text, 4) && relogin.password == plainField(text, 5) &&
                   relogin.file == plainField(text, 6),
               "relogin fields");
  }

  // Written again: the account and file of the line (texts, never control bytes).
  const std::string account = plainField(text, 4).substr(0, 49);
  const std::string file = plainField(text, 6).substr(0, 259);
  if (account.find('\x01') == std::string::npos && file.find('\x01') == std::string::npos) {
    const std::string written = session::ReloginCommandLine(4242, account, file);
    session::ReloginLine back;
    FUZZ_CHECK(session::ParseReloginLine(written, &back), "a written relogin line is refused");
    FUZZ_CHECK(back.oldProcess == 4242 && back.account == account && back.file == file && back.password.empty(),
               "a relogin line for " + fuzz::shown(account) + " and " + fuzz::shown(file) + " reads back " +
                   fuzz::shown(back.account) + " and " + fuzz::shown(back.file));
  }
  return 0;
}
