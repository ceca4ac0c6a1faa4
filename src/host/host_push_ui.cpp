/*
 * Carries out the push handlers' user-interface requests in the host. Message boxes go through the
 * bus or the standard box, danger windows stay open modelessly and are owned by a list,
 * announcements run as a modal dialog, and thread messages go to the thread chosen at
 * construction.
 */
#include "host/host_push_ui.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "bus/contracts/hub_commands.h"
#include "dialogs/win32/announcement_dialog.h"
#include "dialogs/win32/standard_box.h"
#include "framework/application.h"
#include "host_commands/message_boxes.h"

HostPushUi::HostPushUi(BusEntry bus) : bus_(bus) {
  fw::Application* app = fw::Application::Current();
  // Falls back to the calling thread when there is no application object or it reports thread 0.
  threadId_ = app != nullptr && app->ThreadId() != 0 ? app->ThreadId() : ::GetCurrentThreadId();
}

HostPushUi::~HostPushUi() = default;

void HostPushUi::hostMessageBox(const char* title, const char* text) {
  host_commands::ShowEQMessageBox(bus_, title, text, 0);
}

int HostPushUi::standardMessageBox(const char* text, unsigned style) {
  return StandardMessageBox(nullptr, text, style);
}

void HostPushUi::showDangerWindow(const char* message) {
  // Windows the user closed are let go here.
  dangerWindows_.erase(std::remove_if(dangerWindows_.begin(), dangerWindows_.end(),
                                      [](const auto& window) { return !window->IsWindow(); }),
                       dangerWindows_.end());
  auto window = std::make_unique<CDangerDlg>(message != nullptr ? message : "");
  // When the window cannot open, the failure is logged through the hub and nothing is kept.
  if (!window->Open()) {
    hub::WriteErrorLog(bus_, 1, ("危险信息无法显示：" + window->Error()).c_str());
    return;
  }
  window->ShowWindow(SW_SHOWNOACTIVATE);
  // Kept in the list so the window outlives this call. It is destroyed at the next
  // showDangerWindow after the user closes it, or together with this object.
  dangerWindows_.push_back(std::move(window));
}

void HostPushUi::showAnnouncement(void* parent, const push::Announcement& announcement) {
  CAnnouncementDlg dialog(bus_, static_cast<fw::Window*>(parent));
  dialog.Bulletins().push_back(announcement);
  // A failed run is only logged; the caller is not told.
  if (dialog.Run() == -1) hub::WriteErrorLog(bus_, 1, ("风控信息无法显示：" + dialog.Error()).c_str());
}

void HostPushUi::postThreadMessage(unsigned message) {
  ::PostThreadMessageA(threadId_, message, 0, 0);
}

int HostPushUi::OpenDangerWindows() const {
  return static_cast<int>(std::count_if(dangerWindows_.begin(), dangerWindows_.end(),
                                        [](const auto& window) { return window->IsWindow(); }));
}
