// What the host's command handler reads of the session: the update record, the
// command-line state and the reconnect routine. The session owns and fills them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bus/bus_types.h"
#include "requests/query_catalogue.h"

namespace host_commands {

// The update record (9124 bytes): what the start-up and the update check learned about
// versions, paths and the proxy. Other modules copy it whole with "_GetUpdateData".
// Texts are NUL-terminated and written with their width minus one as the limit.
struct UpdateInfo {
  char reserved0[96];
  char title1[256];                  // 96
  char title2[256];                  // 352
  char programDirectory[260];        // 608
  char programPath[260];             // 868: "<directory>\Carvost.exe"
  char clientVersion[64];            // 1128
  requests::VersionReply version;    // 1192 .. 2667: what the version query copies out
  int32_t upgradeState;              // 2668: mirrors "iVerSionState"
  int32_t remindFlag;                // 2672: mirrors "RemindFlag"
  int32_t proxyKind;                 // 2676
  char proxyAddress[260];            // 2680
  char proxyUser[1024];              // 2940
  char proxyPassword[1024];          // 3964
  char reserved1[24];
  char accountId[80];                // 5012
  char tradePassword[80];            // 5092
  char reserved2[80];
  char applicationKey[80];           // 5252: "vantrel"
  char versionCode1[80];             // 5332
  char versionCode2[80];             // 5412
  char reserved3[1572];
  // A text that nothing assigns; held inline so that copying the record copies it.
  char unusedText[256];              // 7064
  char reserved4[268];
  char windowTitle[1024];            // 7588
  char reserved5[348];
  int32_t commandLineEnabled;        // 8960
  char reserved6[160];
};
static_assert(offsetof(UpdateInfo, title1) == 96 && offsetof(UpdateInfo, programPath) == 868 &&
                  offsetof(UpdateInfo, clientVersion) == 1128 &&
                  offsetof(UpdateInfo, version) == 1192 &&
                  offsetof(UpdateInfo, upgradeState) == 2668 &&
                  offsetof(UpdateInfo, proxyAddress) == 2680 &&
                  offsetof(UpdateInfo, proxyPassword) == 3964 &&
                  offsetof(UpdateInfo, accountId) == 5012 &&
                  offsetof(UpdateInfo, applicationKey) == 5252 &&
                  offsetof(UpdateInfo, versionCode2) == 5412 &&
                  offsetof(UpdateInfo, unusedText) == 7064 &&
                  offsetof(UpdateInfo, windowTitle) == 7588 &&
                  offsetof(UpdateInfo, commandLineEnabled) == 8960,
              "update record offsets");
static_assert(sizeof(UpdateInfo) == 9124, "update record is 9124 bytes");

// The command-line state of the process: whether a function-1001 command line was
// accepted, and the notification of the program that started the client.
class CommandLineState {
 public:
  virtual ~CommandLineState() = default;
  virtual bool accepted() const = 0;
  // Tells the starting program that an order finished (when it asked for that).
  virtual void notifyOrderFinish(int32_t value) = 0;
};

// The click on a gateway's connection indicator: report its state or log in again.
class Reconnector {
 public:
  virtual ~Reconnector() = default;
  virtual void reconnectOnClick(int gateway, int status) = 0;
};

// The host's modal message-box dialog: title, text and style (0 one button, 1 OK and
// Cancel, 4 yes and no); answers the dialog result (1 first button, 2 second button or
// Esc, anything else when it could not be shown).
class MessageBoxDialog {
 public:
  virtual ~MessageBoxDialog() = default;
  virtual int runMessageBox(const char* title, const char* text, int style) = 0;
};

}  // namespace host_commands
