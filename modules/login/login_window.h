// The login window: the server groups of ServerSet.dat, the account (remembered when the
// user asks), the trading password (at most 8 characters), the certificate type and
// password. Log in checks the entries, fills the login form and ends the dialog with
// IDOK; Cancel ends it with IDCANCEL and leaves the form alone.
#pragma once

#include <string>
#include <vector>

#include "controls/win32/cx_bitmap.h"
#include "controls/win32/cx_combo_box.h"
#include "controls/win32/cx_controls.h"
#include "controls/win32/cx_dialog.h"
#include "controls/win32/cx_edit.h"
#include "modules/login/core/login_form.h"

// Where the window finds its files: the banner bitmap, ServerSet.dat, and the file that
// remembers the account (Login.ini beside ServerSet.dat).
struct LoginPaths {
  std::string bitmap;
  std::string serverSet;
  std::string certFolder;
};

// ServerSet.dat: [ServerSet] Count and Default (1-based), sections [Server1] .. [ServerN]
// with Name, ServerText, ServerNumber, TradingHost, TradingPort, QuoteHost, QuotePort,
// and [Proxy] with Type, Enabled, Host, Port, User, Password. Groups without a trading
// host are left out.
std::vector<login_core::ServerChoice> ReadServerSet(const std::string& path, int* defaultIndex,
                                                    login_core::ProxySetting* proxy);
// Login.ini beside ServerSet.dat.
std::string RememberFileOf(const std::string& serverSetPath);

class CLoginDlg : public CxDialog {
  FW_DECLARE_RUNTIME_CLASS(CLoginDlg)

 public:
  CLoginDlg(const LoginPaths& paths, session::LoginForm* form, fw::Window* parent = nullptr);

  const std::vector<login_core::ServerChoice>& Servers() const { return servers_; }

 protected:
  BOOL OnInitDialog() override;
  bool OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void MakeBanner();
  void LoadServers();
  void LoadRememberedAccount();
  void SaveRememberedAccount(const std::string& account);
  void UpdateCertPassword();
  void OnLogin();
  void Refuse(const std::string& text, HWND field);

  LoginPaths paths_;
  session::LoginForm* form_;
  std::vector<login_core::ServerChoice> servers_;
  login_core::ProxySetting proxy_;
  CxBitmapWnd banner_;
  CxComboBox server_;
  CxEdit account_;
  CxEdit password_;
  CxComboBox certType_;
  CxEdit certPassword_;
  CxCheckBox remember_;
  CxStatic hint_;
  CxStatic labels_[5];
  CxButton ok_;
  CxButton cancel_;
};
