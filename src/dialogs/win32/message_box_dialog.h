// The host's own message box: a title, a text and one or two buttons by style
// (0 "确认"; 1 "确认" and "取消"; 4 "是" and "否"; any other style keeps the template's
// buttons). The first button ends it with IDOK, the second and Esc with IDCANCEL; the
// left and right arrows move between the two buttons.
#pragma once

#include <string>

#include "controls/win32/cx_controls.h"
#include "dialogs/win32/host_dialog.h"

class CMessageBoxDlg : public HostDialog {
  FW_DECLARE_RUNTIME_CLASS(CMessageBoxDlg)

 public:
  CMessageBoxDlg(std::string title, std::string text, int style, fw::Window* parent = nullptr);

  bool PreTranslateMessage(MSG* msg) override;
  int Style() const { return style_; }

 protected:
  BOOL OnInitDialog() override;
  bool OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  bool TwoButtons() const { return style_ == 1 || style_ == 4; }
  void PlaceButtons();

  std::string title_;
  std::string text_;
  int style_;
  CxButton first_;
  CxButton second_;
  CxStatic message_;
};
