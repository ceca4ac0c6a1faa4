// Vendrix.dll, the upgrade-tools library in the program directory: what its callers see.
// The host loads it by name and finds these exports with GetProcAddress; each is exported
// by its plain name, cdecl.
//
// xUnEncryptComList(path)
//   Reads the component list (ComponentList.dat) at path and returns a copy of its
//   header, or null when the file is missing, of another format, damaged or truncated:
//   a list is taken whole or not at all. Free the header with xFreeComList.
//
// xFreeComList(header)
//   Frees a header of xUnEncryptComList; null is ignored.
//
// xCheckVersion(latestVersion, replyField8, replyField9, replyField14, err, errLen)
//   Decides from the back end's version reply what the client does. The arguments are
//   fields of that reply:
//     latestVersion  status-line field 7: the newest client version, "6.0.20260301.2";
//     replyField8    status-line field 8: the oldest client version still supported,
//                    empty when every version is;
//     replyField9    status-line field 9: the download address of the upgrade package
//                    (http:// or https://, at most 63 bytes), empty when no package is
//                    offered;
//     replyField14   status-line field 14: the release notes shown in the reminder.
//   The client's own version is read from the component list beside the library.
//   Versions compare numerically part by part ("6.0.20260301.1" < "6.0.20260301.10";
//   missing parts count as 0). The result is one of VendrixDecision; a negative one
//   comes with a text in err.
//
// xStartUpgrade(appKey, title1, title2, programDir, programPath, extensions, rowField8,
//               proxyKind, proxyAddress, proxyUser, proxyPassword, err, errLen)
//   Starts the upgrade program VendrixUpgrade.exe of the program directory with what it
//   needs, and returns at once: nonzero when it was started, 0 with the reason in err.
//   rowField8 is field 8 of the version reply's first row line: the SHA-256 digest of the
//   upgrade package as 64 hexadecimal digits. The package address and the version come
//   from the xCheckVersion call before it in the same process, which announced the
//   upgrade (code 1 or 5). The arguments given to the upgrade program are listed in
//   modules/vendrix/upgrade_launch.h.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#define VENDRIX_CALL __cdecl
#else
#define VENDRIX_CALL
#endif

// The header of the component list, as xUnEncryptComList returns it. The host forms the
// client version as "%d.%d.%s.%d" of major, minor, versionText and build.
struct ComponentListHeader {
  int32_t size;                // sizeof(ComponentListHeader)
  char applicationName[112];   // NUL-terminated, for example "vantrel"
  int32_t major;
  int32_t minor;
  char versionText[12];        // NUL-terminated decimal digits, the release date "20260301"
  int32_t build;
};
static_assert(offsetof(ComponentListHeader, applicationName) == 4);
static_assert(offsetof(ComponentListHeader, major) == 116);
static_assert(offsetof(ComponentListHeader, minor) == 120);
static_assert(offsetof(ComponentListHeader, versionText) == 124);
static_assert(offsetof(ComponentListHeader, build) == 136);
static_assert(sizeof(ComponentListHeader) == 140);

// The results of xCheckVersion.
enum VendrixDecision : int {
  // The client's component list cannot be read: the installation is damaged (err).
  kVendrixNoComponentList = -2,
  // The reply cannot be judged: no latest version, or a version that is no version (err).
  kVendrixCannotJudge = -1,
  // The client is the newest version (or newer than the back end knows).
  kVendrixUpToDate = 0,
  // A newer version with a package exists and the user chose to upgrade now: the caller
  // starts the upgrade with xStartUpgrade.
  kVendrixUpgradeNow = 1,
  // A newer version with a package exists; the user could not be asked.
  kVendrixNewerKnown = 2,
  // A newer version with a package exists; the user was reminded and goes on for now.
  kVendrixNewerReminded = 3,
  // A newer version exists but no package is offered; this version is still supported.
  kVendrixNoAutomaticUpgrade = 4,
  // This version is older than the oldest supported one: the caller asks whether to
  // upgrade now (xStartUpgrade) or end.
  kVendrixUnsupported = 5,
};

extern "C" {
const void* VENDRIX_CALL xUnEncryptComList(const char* path);
void VENDRIX_CALL xFreeComList(const void* header);
int VENDRIX_CALL xCheckVersion(const char* latestVersion, const char* replyField8,
                               const char* replyField9, const char* replyField14, char* err,
                               int errLen);
int VENDRIX_CALL xStartUpgrade(const char* appKey, const char* title1, const char* title2,
                               const char* programDir, const char* programPath,
                               const char* extensions, const char* rowField8, int proxyKind,
                               const char* proxyAddress, const char* proxyUser,
                               const char* proxyPassword, char* err, int errLen);
}

// The exports' types, for GetProcAddress.
using VendrixUnEncryptComListFn = decltype(&xUnEncryptComList);
using VendrixFreeComListFn = decltype(&xFreeComList);
using VendrixCheckVersionFn = decltype(&xCheckVersion);
using VendrixStartUpgradeFn = decltype(&xStartUpgrade);
