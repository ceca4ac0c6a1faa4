// HostDialog: the base of the host's own dialogs. It checks that the resource library
// holds the dialog's template (and the small icon, where the dialog shows one) before it
// opens, so that a missing resource fails the dialog with a text instead of an empty or
// broken window, and it sets that icon.
#pragma once

#include <windows.h>

#include <string>

#include "controls/win32/cx_dialog.h"

class HostDialog : public CxDialog {
  FW_DECLARE_RUNTIME_CLASS(HostDialog)

 public:
  HostDialog(UINT templateId, fw::Window* parent, bool withIcon);

  // Modal run: the dialog result, or -1 with Error() set when a resource is missing or
  // the window could not be made.
  INT_PTR Run();
  // Modeless: false with Error() set as for Run.
  bool Open();
  const std::string& Error() const { return error_; }

 protected:
  // WM_SIZE: after default processing, Arrange places the controls.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  virtual void Arrange() {}
  // The dialog's outer rectangle in its own client coordinates (the R of the layouts).
  RECT OuterInClient() const;
  // Icon 255 of the resource library as the window's small icon.
  void SetSmallIcon();
  // Grows the dialog and the static text control id downwards until the control's text
  // fits its width (no higher than the work area allows); the pixels it grew.
  int FitStaticText(int id);
  // Places the dialog in the middle of the work area.
  void CenterOnScreen();

 private:
  bool CheckResources();

  bool withIcon_;
  std::string error_;
};

// The list view's window class, registered before a template that holds one is used.
void RegisterListViews();
// A report list's column, and a row appended with its first column's text.
void AddListColumn(HWND list, const char* title, int format, int width);
void AddListRow(HWND list, const char* text);

// The resource library the dialogs read (the application's current resource module).
HINSTANCE DialogResources();
