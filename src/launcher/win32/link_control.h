// The launcher's hyperlinks: a title drawn as a link; a click opens the address in the
// user's browser (or the program the system has for it). No other action.
#pragma once

#include <windows.h>

#include <string>

namespace launcher {

inline constexpr char kLinkClass[] = "QuorvelLink";

void RegisterLinkClass(HINSTANCE instance);
HWND CreateLink(HWND parent, int id, const std::string& title, const RECT& where);

// The title is the window text; the address is kept beside it.
void SetLinkTitle(HWND link, const std::string& title);
void SetLinkAddress(HWND link, const std::string& address);
std::string LinkAddress(HWND link);

// Opens an address the way the system opens it for the user; nothing for an empty one.
void OpenAddress(const std::string& address);

}  // namespace launcher
