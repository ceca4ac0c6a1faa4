// What the push handlers need of the user interface, behind one small interface so that
// the handlers stay portable: the host implements it with its real dialogs, tests answer
// from a script.
#pragma once

#include "requests/query_catalogue.h"
#include "messages/messages.h"

namespace push {

// Return values of the standard message box (the platform's button identifiers).
namespace button {
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;
inline constexpr int kAbort = 3;
inline constexpr int kRetry = 4;
inline constexpr int kIgnore = 5;
}  // namespace button

// Style flags of the standard message box.
namespace box_style {
inline constexpr unsigned kOk = 0x00;
inline constexpr unsigned kOkCancel = 0x01;
inline constexpr unsigned kAbortRetryIgnore = 0x02;
inline constexpr unsigned kRetryCancel = 0x05;
inline constexpr unsigned kStopIcon = 0x10;
}  // namespace box_style

// The thread message that renews the quote subscriptions.
inline constexpr unsigned kResubscribeMessage = messages::thread::kResubscribe;

// An announcement shown by the announcement dialog (same layout as a bulletin record).
using Announcement = requests::BulletinRecord;

class PushUi {
 public:
  virtual ~PushUi() = default;
  // The host's own modal message box (title, text, style 0).
  virtual void hostMessageBox(const char* title, const char* text) = 0;
  // The application's standard message box; answers the button pressed (button::...).
  virtual int standardMessageBox(const char* text, unsigned style) = 0;
  // The danger-information window, modeless, shown at once.
  virtual void showDangerWindow(const char* message) = 0;
  // Appends the announcement to the announcement dialog's list and shows the dialog
  // modally; parent is the main window object (may be null).
  virtual void showAnnouncement(void* parent, const Announcement& announcement) = 0;
  // Posts a thread message (wParam and lParam 0) to the user-interface thread.
  virtual void postThreadMessage(unsigned message) = 0;
};

}  // namespace push
