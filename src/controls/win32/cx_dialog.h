// CxDialog: the base of every dialog of the host and of the default-window module.
// It paints its background and its text controls in the dialog colour, keeps Esc from
// closing it, turns Enter into "next control" (or a click of the focused button) and
// runs the application's idle hook while modal.
#pragma once

#include <windows.h>

#include "framework/dialog.h"
#include "framework/gdi.h"

class CxDialog : public fw::Dialog {
  FW_DECLARE_RUNTIME_CLASS(CxDialog)

 public:
  static constexpr COLORREF kBackColor = 0xF5F3F0;  // RGB(240,243,245)

  // The host's dialogs name their template here; the default-window module gives the
  // template to Create and passes only the parent.
  CxDialog(UINT templateId, fw::Window* parent);
  explicit CxDialog(fw::Window* parent = nullptr);
  ~CxDialog() override;

  COLORREF BackColor() const { return backColor_; }
  HBRUSH BackBrush() const { return backBrush_.Get(); }

  bool PreTranslateMessage(MSG* msg) override;

  // Hooks of the bus commands that show, hide and colour a module's window; they do
  // nothing here.
  virtual void OnShowHook() {}
  virtual void OnHideHook() {}
  virtual void OnColorHook(COLORREF) {}

 protected:
  BOOL OnInitDialog() override;
  // Enter outside a button: the focus moves on; the dialog stays open.
  void OnOK() override;
  bool ContinueModal() override;
  HBRUSH OnCtlColor(HDC dc, fw::Window* control, UINT ctlType) override;

 private:
  COLORREF backColor_ = 0;
  fw::Brush backBrush_;
};
