// What the session-process test and its fake modules agree on: the user's entries, the
// hidden window through which the test asks the fakes for a relogin, and the file in
// which the fakes write down every bus call they answer.
#pragma once

#include <windows.h>

namespace session_scenario {

inline constexpr char kAccount[] = "8001";
inline constexpr char kPassword[] = "Qv7first";         // the login window's entry
inline constexpr char kReloginPassword[] = "Qv9again";  // the entry of the relogin's form
inline constexpr char kFormCode[] = "F01";
inline constexpr char kBackEndDay[] = "20261211";

// A hidden top-level window of the fakes in each client process; posting it
// kAskRelogin asks "_Login" for a new form and hands it to the hub with "_Relogin".
inline constexpr char kFakesWindowClass[] = "QuorvelSessionFakes";
inline constexpr UINT kAskRelogin = WM_APP + 1;

// "<program directory>\session_calls_<process id>.txt": the process's command line on
// the first line ("#command line", tab, the line), then one line per call answered:
// target, command, result and the items, separated by tabs. A request sent with
// "_DoFunction" shows its name in place of the record's address.
inline constexpr char kCallsFilePrefix[] = "session_calls_";
inline constexpr char kCommandLineMark[] = "#command line";

}  // namespace session_scenario
