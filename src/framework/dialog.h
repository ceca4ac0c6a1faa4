// Dialogs from templates of the application's resource module: modal with the
// framework's own modal loop, or modeless inside the application's loop.
#pragma once

#include <windows.h>

#include "framework/fw_export.h"
#include "framework/window.h"
#include "messages/messages.h"

namespace fw {

// Sent to a modal dialog while its loop is idle (the queue is empty): wParam
// MSGF_DIALOGBOX, lParam the idle count since the last message. A nonzero answer asks
// for more idle calls. Chosen at the top of the WM_APP range to stay clear of the
// program's own WM_APP numbers.
inline constexpr UINT WM_FW_KICKIDLE = messages::window::kKickIdle;  // 0xBF6A

class FW_API Dialog : public Window {
  FW_DECLARE_RUNTIME_CLASS(Dialog)

 public:
  // templateId 0: the template is given to Create.
  explicit Dialog(UINT templateId = 0, Window* parent = nullptr);
  ~Dialog() override;

  // Creates the dialog, disables its owner, shows it unless OnInitDialog already did and
  // runs the modal loop until EndDialog.
  // Returns the value given to EndDialog (IDOK, IDCANCEL or a command id), or -1 when
  // the template is missing, the window cannot be created or a WM_QUIT that the
  // application did not consume ended the loop (the quit is posted again).
  INT_PTR DoModal();
  // Modeless: creates the window (shown when the template says WS_VISIBLE).
  bool Create(UINT templateId, Window* parent = nullptr);
  bool Create() { return Create(templateId_, parent_); }

  // Ends the modal loop with result (the window is hidden, DoModal destroys it); a
  // modeless dialog is hidden and keeps its window.
  void EndDialog(INT_PTR result);
  INT_PTR Result() const { return result_; }
  bool IsModal() const { return modal_; }
  UINT TemplateId() const { return templateId_; }

  // Keyboard messages for the dialog and its controls go to the dialog manager
  // (IsDialogMessage): Tab, Enter, Esc, mnemonics.
  bool PreTranslateMessage(MSG* msg) override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // WM_INITDIALOG: true lets the dialog manager set the focus to the first control.
  virtual BOOL OnInitDialog();
  virtual void OnOK();      // EndDialog(IDOK)
  virtual void OnCancel();  // EndDialog(IDCANCEL)
  // IDOK and IDCANCEL go to OnOK / OnCancel; other commands are not handled here.
  bool OnCommand(WPARAM wParam, LPARAM lParam) override;
  // Asked before each message of the modal loop and at each idle step: false ends
  // the loop.
  virtual bool ContinueModal();

 private:
  const DLGTEMPLATE* FindTemplate(UINT templateId) const;
  bool CreateFromTemplate(UINT templateId, HWND owner);
  void RunModalLoop();

  UINT templateId_;
  Window* parent_;
  INT_PTR result_ = 0;
  bool modal_ = false;
  bool continueModal_ = false;
};

}  // namespace fw
