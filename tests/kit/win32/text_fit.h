// Whether a window's texts can be read whole: every visible static text and button of
// the window shows its text within its own rectangle (wrapped where the control wraps).
#pragma once

#include <windows.h>

#include <string>

// Adds a test failure naming the control for every text that is cut off.
void ExpectTextsFit(HWND window, const std::string& name);
