// The host's two message-box helpers. Both go through the bus to the host's own command
// handler ("_Carvost"), so that every message box of the system takes one path.
#pragma once

#include <string>

#include "bus/bus_types.h"

namespace host_commands {

// The only button of the external message box, and the message-box dialog's texts.
inline constexpr char kConfirmButton[] = "确认";

// Dialog results of the message-box dialog.
inline constexpr int kDialogFirstButton = 1;   // IDOK
inline constexpr int kDialogSecondButton = 2;  // IDCANCEL

// Answers of the standard message-box call.
namespace answer {
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;
inline constexpr int kYes = 6;
inline constexpr int kNo = 7;
}  // namespace answer

// The standard answer for "_ShowEQMessageBox"'s confirmed (1) or not (0): yes/no for
// style 4, OK/Cancel for styles 0 and 1, OK whatever the user did for other styles.
int eqAnswer(int confirmed, int style);

// "_ShowMessageBox" to "_Carvost" with title and text (a list of step 2); the result is
// ignored. A text longer than a list item holds is cut to 1023 bytes.
void ShowMessageBox(BusEntry bus, const char* title, const char* text);

// "_ShowEQMessageBox" to "_Carvost" with title, text and style, answered as the standard
// message-box call would (eqAnswer).
int ShowEQMessageBox(BusEntry bus, const char* title, const char* text, int style);
int ShowEQMessageBox(BusEntry bus, const char* title, const std::string& text, int style);

}  // namespace host_commands
