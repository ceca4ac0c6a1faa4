/*
 * Supplies the process-wide objects behind the host command handler. These are a context built
 * once, wired to the zero-filled update record, the dialog message box and the external boxes,
 * plus the handler function that passes each bus command with that context to the portable
 * handler.
 */
#include "host/host_commands.h"

#include <windows.h>

#include <string>

#include "dialogs/win32/message_box_dialog.h"
#include "host/win32_module_loader.h"

int DialogMessageBox::runMessageBox(const char* title, const char* text, int style) {
  CMessageBoxDlg box(title != nullptr ? title : "", text != nullptr ? text : "", style);
  const INT_PTR result = box.Run();
  // A result of -1 means the dialog could not open. The standard box then shows the text followed
  // by the dialog's error.
  if (result != -1) return static_cast<int>(result);
  const UINT buttons = style == 4 ? MB_YESNO : style == 1 ? MB_OKCANCEL : MB_OK;
  const std::string shown = std::string(text != nullptr ? text : "") + "\n\n" + box.Error();
  const int pressed =
      ::MessageBoxA(::GetActiveWindow(), shown.c_str(), title, buttons | MB_ICONWARNING);
  // Yes and OK both map to IDOK and every other answer to IDCANCEL, so a Yes under style 4 returns
  // IDOK, not IDYES.
  return pressed == IDOK || pressed == IDYES ? IDOK : IDCANCEL;
}

host_commands::UpdateInfo& TheUpdateInfo() {
  static host_commands::UpdateInfo update{};
  return update;
}

host_commands::ExternalBoxes& TheExternalBoxes() {
  static Win32ModuleLoader loader;
  static host_commands::ExternalBoxes boxes(loader);
  return boxes;
}

host_commands::HostCommandContext& TheHostCommandContext() {
  static DialogMessageBox messageBox;
  static host_commands::HostCommandContext context = [] {
    host_commands::HostCommandContext c;
    c.update = &TheUpdateInfo();
    c.messageBox = &messageBox;
    c.externalBoxes = &TheExternalBoxes();
    return c;
  }();
  return context;
}

int HostCommandHandler(void*, const char* command, ParamList* params, void* out, int outLen,
                       char* err, int errLen) {
  return host_commands::HandleHostCommand(&TheHostCommandContext(), command, params, out, outLen,
                                          err, errLen);
}
