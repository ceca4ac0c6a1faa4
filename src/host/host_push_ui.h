// The push handlers' user interface in the running host: the host's message box, the
// standard message box, the danger window, the announcement dialog and thread messages to
// the user-interface thread.
#pragma once

#include <memory>
#include <vector>

#include "bus/bus_types.h"
#include "dialogs/win32/danger_dialog.h"
#include "push/push_ui.h"

class HostPushUi : public push::PushUi {
 public:
  // bus: the host's entry; the user-interface thread is the application's (the calling
  // thread when there is no application object).
  explicit HostPushUi(BusEntry bus);
  ~HostPushUi() override;

  void hostMessageBox(const char* title, const char* text) override;
  int standardMessageBox(const char* text, unsigned style) override;
  void showDangerWindow(const char* message) override;
  void showAnnouncement(void* parent, const push::Announcement& announcement) override;
  void postThreadMessage(unsigned message) override;

  // Danger windows still open.
  int OpenDangerWindows() const;

 private:
  BusEntry bus_;
  unsigned long threadId_;
  std::vector<std::unique_ptr<CDangerDlg>> dangerWindows_;
};
