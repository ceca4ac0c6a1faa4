/*
 * Builds and checks what xStartUpgrade passes to the upgrade program. The offer from the version
 * check travels between calls as one newline-joined text. CheckRequest validates a request and, to
 * measure it, builds the whole command line with UpgradeProgramPath, UpgradeArguments and
 * CommandLine, the same functions the library uses for the line it starts. QuoteArgument applies
 * the C runtime's quoting rules to each argument while keeping GBK double-byte characters whole.
 */
#include "modules/vendrix/upgrade_launch.h"

#include <algorithm>

#include "modules/vendrix/text_format.h"
#include "modules/vendrix/vendrix_texts.h"

namespace vendrix {
namespace {

constexpr char kOfferSeparator = '\n';
constexpr std::size_t kDigestLength = 64;

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::string LowerCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool IsGbkLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

}  // namespace

std::string EncodeOffer(const UpgradeOffer& offer) {
  return offer.clientVersion + kOfferSeparator + offer.latestVersion + kOfferSeparator +
         offer.packageAddress;
}

bool DecodeOffer(const std::string& text, UpgradeOffer* offer) {
  const std::size_t first = text.find(kOfferSeparator);
  if (first == std::string::npos) return false;
  const std::size_t second = text.find(kOfferSeparator, first + 1);
  if (second == std::string::npos || text.find(kOfferSeparator, second + 1) != std::string::npos) {
    return false;
  }
  offer->clientVersion = text.substr(0, first);
  offer->latestVersion = text.substr(first + 1, second - first - 1);
  offer->packageAddress = text.substr(second + 1);
  return true;
}

std::string UpgradeProgramPath(const std::string& programDir) {
  return programDir + "\\" + kUpgradeProgramName;
}

std::vector<std::string> UpgradeArguments(const UpgradeRequest& request) {
  return {
      "--app=" + request.appKey,
      "--from=" + request.offer.clientVersion,
      "--to=" + request.offer.latestVersion,
      "--package=" + request.offer.packageAddress,
      "--sha256=" + LowerCase(request.digest),
      "--dir=" + request.programDir,
      "--program=" + request.programPath,
      "--keep=" + request.extensions,
      "--title1=" + request.title1,
      "--title2=" + request.title2,
      "--proxy-kind=" + std::to_string(request.proxyKind),
      "--proxy-address=" + request.proxyAddress,
      "--proxy-user=" + request.proxyUser,
      "--wait-pid=" + std::to_string(request.hostProcessId),
  };
}

std::string CheckRequest(const UpgradeRequest& request) {
  // Checks run in order (offer, required arguments, digest, line length), and the first failure's
  // text is returned.
  if (!request.hasOffer || request.offer.packageAddress.empty()) return vendrix_text::kNoOffer;
  const struct {
    const std::string& value;
    const char* name;
  } required[] = {
      {request.appKey, "--app"},
      {request.programDir, "--dir"},
      {request.programPath, "--program"},
  };
  for (const auto& argument : required) {
    if (argument.value.empty()) return FormatText(vendrix_text::kMissingArgument, argument.name);
  }
  // Either letter case is accepted here; UpgradeArguments lowers it.
  if (request.digest.size() != kDigestLength ||
      !std::all_of(request.digest.begin(), request.digest.end(), IsHexDigit)) {
    return FormatText(vendrix_text::kBadDigest, request.digest.c_str());
  }
  // The whole line is built to measure it, since quoting can lengthen every argument.
  if (CommandLine(UpgradeProgramPath(request.programDir), UpgradeArguments(request)).size() >
      kMaxCommandLine) {
    return vendrix_text::kCommandLineTooLong;
  }
  return {};
}

std::string QuoteArgument(const std::string& argument) {
  // An argument without space, tab, newline, vertical tab or quote goes out bare; its backslashes
  // stay literal because no quote follows them. An empty argument is quoted as "".
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
    return argument;
  }
  // Inside quotes, backslashes are literal except in front of a quote: there each one is
  // doubled and the quote escaped; the closing quote's backslashes are doubled too.
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (std::size_t i = 0; i < argument.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(argument[i]);
    // A lead byte and its trail byte are copied together and the count reset, so a trail byte
    // equal to a backslash is never doubled.
    if (IsGbkLeadByte(c) && i + 1 < argument.size()) {
      quoted.append(argument, i, 2);
      ++i;
      backslashes = 0;
    } else if (c == '\\') {
      quoted += '\\';
      ++backslashes;
    } else if (c == '"') {
      // n backslashes before a quote become 2n + 1: for a\"b the one backslash already copied plus
      // two more give three backslashes and then the escaped quote.
      quoted.append(backslashes + 1, '\\');
      quoted += '"';
      backslashes = 0;
    } else {
      quoted += static_cast<char>(c);
      backslashes = 0;
    }
  }
  quoted.append(backslashes, '\\');
  quoted += '"';
  return quoted;
}

std::string CommandLine(const std::string& program, const std::vector<std::string>& arguments) {
  // The program's own name is read up to the next quote, without escapes; a Windows path
  // holds no quote.
  std::string line = "\"" + program + "\"";
  for (const std::string& argument : arguments) {
    line += ' ';
    line += QuoteArgument(argument);
  }
  return line;
}

}  // namespace vendrix
