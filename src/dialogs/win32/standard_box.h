// The application's standard message box: the system's own box, with the program's name
// as caption unless a caption is given. Answers the button pressed (IDOK, IDCANCEL, ...).
#pragma once

#include <windows.h>

int StandardMessageBox(HWND owner, const char* text, UINT style, const char* caption = nullptr);
