// Every message number the client makes up itself, in one place: the thread messages of
// the host's pre-translation hook (posted by modules and by the host itself), the message
// the host sends the main window, and the private window messages of our own windows.
// Numbers only, so that portable code can use them without a Windows header.
#pragma once

#include <cstdint>

namespace messages {

// Window-message bases of the platform.
inline constexpr unsigned kUser = 0x0400;  // WM_USER
inline constexpr unsigned kApp = 0x8000;   // WM_APP

// Standard messages the hook looks at.
inline constexpr unsigned kQuit = 18;         // WM_QUIT
inline constexpr unsigned kHelp = 77;         // the help key's message
inline constexpr unsigned kKeyDown = 256;     // WM_KEYDOWN
inline constexpr unsigned kSysKeyDown = 260;  // WM_SYSKEYDOWN
inline constexpr unsigned kTimer = 275;       // WM_TIMER (the push pump's thread timer)

// Thread messages of the host's user-interface thread.
namespace thread {
inline constexpr unsigned kDeferredKey = 1037;       // a deferred F1, offered as a key-down
inline constexpr unsigned kResubscribe = 1130;       // renew the quote subscriptions
inline constexpr unsigned kSendTradingCodes = 1133;  // trading codes and the command record
inline constexpr unsigned kFetchPush = 1224;         // one push pump step
inline constexpr unsigned kOrderCommit = 1225;       // "_glOrderDoCommit"
inline constexpr unsigned kBatchCommit = 1226;       // "_BatchOrderDoCommit"
}  // namespace thread

// The key-down data of F1 pressed once (scan code 0x3B, repeat 1, key up before).
inline constexpr uint32_t kF1KeyData = 0x3B0001;
// The period of the push pump's thread timer.
inline constexpr unsigned kPumpTimerMilliseconds = 10;

// Window messages.
namespace window {
inline constexpr unsigned kMainWindowQuit = 1127;  // to the main window after WM_QUIT
inline constexpr unsigned kGridRedrawBars = kUser + 0x3C1;       // a grid redraws its scroll bars
inline constexpr unsigned kWaitingBoxSetText = kUser + 0x50;     // wParam: the text
inline constexpr unsigned kWaitingBoxMarkPosition = kUser + 0x51;
inline constexpr unsigned kFrameRefreshText = kApp + 0x31;       // the hub's window repaints texts
inline constexpr unsigned kKickIdle = kApp + 0x3F6A;             // the framework's modal loop idles
}  // namespace window

}  // namespace messages
