// Starting the upgrade program: what it is told and how. Portable; the library starts the
// process.
//
// The upgrade program is VendrixUpgrade.exe in the program directory. It is started with
// the program directory as its working directory and this command line (each argument
// quoted as Windows programs read their command line; every argument is always present,
// possibly with an empty value):
//   --app=<application key>         "vantrel"
//   --from=<client version>         the installed version, "6.0.20260301.1"
//   --to=<newest version>           the version the package installs
//   --package=<address>             the package's download address (http or https)
//   --sha256=<digest>               the package's SHA-256, 64 lower-case hexadecimal digits;
//                                   a package of another digest must not be installed
//   --dir=<program directory>       the installation to upgrade
//   --program=<program path>        the client program to start again after the upgrade
//   --keep=<extensions>             ".klg;.fdb": files of these extensions hold the user's
//                                   data and are neither replaced nor removed
//   --title1=<text> --title2=<text> the window titles of the client
//   --proxy-kind=<n>                the client's proxy kind (0: none)
//   --proxy-address=<host:port>     --proxy-user=<name>
//   --wait-pid=<process id>         the client, which ends after starting the upgrade: the
//                                   upgrade program waits for it before replacing files
// The proxy password is not on the command line, where other programs could read it: it
// is the upgrade program's standard input, its bytes up to the end of input.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vendrix {

inline constexpr char kUpgradeProgramName[] = "VendrixUpgrade.exe";
// The longest command line Windows starts a program with, its terminating NUL excluded.
inline constexpr std::size_t kMaxCommandLine = 32766;

// What the version check learnt for the upgrade that may follow it: kept between the
// library's two calls in the calling process (the caller may unload the library between
// them).
struct UpgradeOffer {
  std::string clientVersion;
  std::string latestVersion;
  std::string packageAddress;
};

// The offer as one text and back; Decode is false for a text that Encode did not make.
std::string EncodeOffer(const UpgradeOffer& offer);
bool DecodeOffer(const std::string& text, UpgradeOffer* offer);

struct UpgradeRequest {
  std::string appKey;
  std::string title1;
  std::string title2;
  std::string programDir;
  std::string programPath;
  std::string extensions;
  std::string digest;  // field 8 of the version reply's first row line
  int proxyKind = 0;
  std::string proxyAddress;
  std::string proxyUser;
  std::string proxyPassword;
  bool hasOffer = false;  // whether a version check left an offer
  UpgradeOffer offer;
  unsigned long hostProcessId = 0;
};

// Why the upgrade cannot start with this request, or "" when it can.
std::string CheckRequest(const UpgradeRequest& request);

// The upgrade program's path in the program directory.
std::string UpgradeProgramPath(const std::string& programDir);

// The upgrade program's arguments, in the order documented above (the digest lower-case).
std::vector<std::string> UpgradeArguments(const UpgradeRequest& request);

// One argument quoted so that the program receives it unchanged (the rules of
// CommandLineToArgvW and the C runtime). Texts are GBK: the second byte of a double-byte
// character is never taken for a backslash.
std::string QuoteArgument(const std::string& argument);

// The whole command line: the quoted program path and the quoted arguments.
std::string CommandLine(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace vendrix
