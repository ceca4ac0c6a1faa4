// The login form a relogin hands to the next process in its file.
// - The file is taken exactly when it holds one form (2528 bytes); then the form is the
//   file's bytes, with the command line's account and the handed-over password in their
//   fields, cut to 49 bytes, NUL-terminated and zero-filled.
// - A form handed over as a relogin writes it (account and password cleared in the file)
//   comes back with the texts the login loop reads from it and every other byte the same.
//
// Input: the file's bytes; an account and a password are taken from its last bytes.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "session/command_line.h"

namespace {

using session::LoginForm;

std::string formText(const char* field, std::size_t width) { return std::string(field, strnlen(field, width)); }

void checkText(const char* field, const std::string& text) {
  std::string expected = text.substr(0, 49);
  expected.resize(50, '\0');
  FUZZ_CHECK(std::memcmp(field, expected.data(), 50) == 0, "a text field holds " + fuzz::shown(std::string(field, 50)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string file(reinterpret_cast<const char*>(data), size);
  const std::string tail = file.substr(file.size() > 120 ? file.size() - 120 : 0);
  const std::string account = tail.substr(0, tail.size() / 2);
  const std::string password = tail.substr(tail.size() / 2);

  LoginForm form;
  std::memset(&form, 0x5A, sizeof form);
  const LoginForm untouched = form;
  const bool taken = session::ReloginFormOf(file.data(), static_cast<long>(file.size()), account, password, &form);
  FUZZ_CHECK(taken == (file.size() == session::kLoginFormSize), "a file of " + std::to_string(file.size()) + " bytes taken wrongly");
  if (!taken) {
    FUZZ_CHECK(std::memcmp(&form, &untouched, sizeof form) == 0, "a refused file changed the form");
  } else {
    checkText(form.accountId, account);
    checkText(form.tradePassword, password);
    FUZZ_CHECK(std::memcmp(reinterpret_cast<const char*>(&form) + 100, file.data() + 100, file.size() - 100) == 0,
               "the form's bytes after the password differ from the file's");
  }

  // Handed over: the form as the login window left it (the input's first bytes).
  if (size < session::kLoginFormSize) return 0;
  LoginForm original;
  std::memcpy(&original, data, sizeof original);
  const std::string originalAccount = formText(original.accountId, 50);
  const std::string originalPassword = formText(original.tradePassword, 50);
  if (originalAccount.size() == 50 || originalPassword.size() == 50) return 0;  // no text ends there
  LoginForm written = original;
  std::memset(&written, 0, 100);
  LoginForm back;
  FUZZ_CHECK(session::ReloginFormOf(&written, sizeof written, originalAccount, originalPassword, &back), "a written form refused");
  FUZZ_CHECK(formText(back.accountId, 50) == originalAccount && formText(back.tradePassword, 50) == originalPassword,
             "account or password lost in the hand-over");
  FUZZ_CHECK(std::memcmp(reinterpret_cast<const char*>(&back) + 100, reinterpret_cast<const char*>(&original) + 100,
                         sizeof back - 100) == 0,
             "the form changed in the hand-over");
  return 0;
}
