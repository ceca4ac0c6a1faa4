// The launcher's page views. Where the system has an HTML engine the view hosts the
// system's web browser control on the page; where it has none (Wine without its browser
// add-on) the view reads the page itself and shows its title and text, with a link that
// opens the page in the user's browser: never a blank box.
#pragma once

#include <windows.h>

#include <string>

namespace launcher {

inline constexpr char kPageClass[] = "QuorvelPage";

void RegisterPageClass(HINSTANCE instance);
HWND CreatePageView(HWND parent, int id, const RECT& where);

// Shows the page at address: a web address, or a file path. Pages from the web are read
// on a worker thread within timeoutMs; the view shows a loading note meanwhile.
void SetPageAddress(HWND view, const std::string& address, DWORD timeoutMs);

// What the view shows, for tests and for the caption of the second window.
struct PageViewState {
  std::string address;
  bool browser = false;  // the system's browser control shows the page
  bool loaded = false;   // without a browser: the page was read
  std::string title;
  std::string text;
};
PageViewState PageState(HWND view);

// Whether the system has an HTML engine that can show a page.
bool HtmlEngineAvailable();

}  // namespace launcher
