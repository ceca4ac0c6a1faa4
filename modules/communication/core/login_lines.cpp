/*
 * Builds the login lines of the trading and quote gateways. Each field goes through AddField,
 * which escapes the separator and flattens line breaks, and is followed by a separator, so every
 * line ends with one. Only the trading line carries the last push sequence, as its final field.
 */
#include "modules/communication/core/login_lines.h"

#include "requests/line_format.h"

namespace comm_core {

namespace {

// One field of a line being built: "|" travels as 0x01, line breaks as blanks.
void AddField(std::string& line, const std::string& text) {
  for (char c : text) {
    // For example "a|b" becomes "a", the escaped separator, "b" and then a closing separator, so
    // the field count cannot shift.
    if (c == requests::kSeparator) c = requests::kEscapedSeparator;
    if (c == '\n' || c == '\r') c = ' ';
    line.push_back(c);
  }
  line.push_back(requests::kSeparator);
}

}  // namespace

std::string TradingLoginLine(const TradingLogin& login, uint32_t lastSequence) {
  std::string line;
  AddField(line, "T");
  for (const std::string* text : {&login.mac, &login.formCode, &login.account, &login.password, &login.version,
                                  &login.certType, &login.certPassword}) {
    AddField(line, *text);
  }
  // The sequence goes out in decimal; 0 when the caller has seen no push.
  AddField(line, std::to_string(lastSequence));
  return line;
}

std::string QuoteLoginLine(const std::string& mac, const std::string& formCode, const std::string& version,
                           const std::string& sessionCode) {
  std::string line;
  AddField(line, "Q");
  for (const std::string* text : {&mac, &formCode, &version, &sessionCode}) AddField(line, *text);
  return line;
}

}  // namespace comm_core
