/*
 * Drives the login dialog. OnInitDialog subclasses the controls, fills the certificate choices,
 * draws the banner, lists the groups read from ServerSet.dat and restores the remembered account
 * and server from Login.ini. OnCommand routes the certificate-type change and the two buttons.
 * OnLogin checks the entries with RefusalOf, shows a refusal in the red hint and focuses the field
 * at fault; only when nothing is refused does it fill the caller's form, save the remembered
 * values and end with IDOK.
 */
#include "modules/login/login_window.h"

#include "modules/resources/resource_ids.h"
#include "framework/texts.h"

FW_IMPLEMENT_RUNTIME_CLASS(CLoginDlg, CxDialog)

namespace {

constexpr int kTextBytes = 260;
constexpr const char kRememberSection[] = "Login";
constexpr COLORREF kBannerColor = 0x7A3A10;  // RGB(16,58,122): a dark blue
constexpr COLORREF kBannerLight = 0x904818;
constexpr COLORREF kHintColor = 0x0000FF;    // red

// Values longer than the 260-byte buffer come back cut by GetPrivateProfileStringA.
std::string IniText(const std::string& file, const std::string& section, const char* key,
                    const char* fallback = "") {
  char text[kTextBytes] = "";
  ::GetPrivateProfileStringA(section.c_str(), key, fallback, text, sizeof text, file.c_str());
  return text;
}

int IniNumber(const std::string& file, const std::string& section, const char* key, int fallback) {
  return static_cast<int>(::GetPrivateProfileIntA(section.c_str(), key, fallback, file.c_str()));
}

using fw::WindowTextOf;

}  // namespace

std::vector<login_core::ServerChoice> ReadServerSet(const std::string& path, int* defaultIndex,
                                                    login_core::ProxySetting* proxy) {
  std::vector<login_core::ServerChoice> servers;
  // Sections run from Server1 to Server<Count>. Default is 1-based in the file, while defaultIndex
  // is a position in the returned list, which skips groups without a trading host.
  const int count = IniNumber(path, "ServerSet", "Count", 0);
  const int wanted = IniNumber(path, "ServerSet", "Default", 1);
  *defaultIndex = 0;
  for (int i = 1; i <= count; ++i) {
    const std::string section = "Server" + std::to_string(i);
    login_core::ServerChoice server;
    server.tradingHost = IniText(path, section, "TradingHost");
    if (server.tradingHost.empty()) continue;
    // A group without Name is listed under its section name, ServerNumber defaults to the
    // section's number and QuoteHost to the trading host.
    server.name = IniText(path, section, "Name", section.c_str());
    server.serverText = IniText(path, section, "ServerText");
    server.serverNumber = IniNumber(path, section, "ServerNumber", i);
    server.tradingPort = IniNumber(path, section, "TradingPort", 0);
    server.quoteHost = IniText(path, section, "QuoteHost", server.tradingHost.c_str());
    server.quotePort = IniNumber(path, section, "QuotePort", 0);
    // E.g. Count 3, Server2 without TradingHost and Default 3: Server3 lands at index 1. When
    // Default names a skipped or absent group, defaultIndex stays 0.
    if (i == wanted) *defaultIndex = static_cast<int>(servers.size());
    servers.push_back(server);
  }
  proxy->type = IniNumber(path, "Proxy", "Type", 0);
  proxy->enabled = IniNumber(path, "Proxy", "Enabled", 0) != 0;
  proxy->host = IniText(path, "Proxy", "Host");
  proxy->port = IniNumber(path, "Proxy", "Port", 0);
  proxy->user = IniText(path, "Proxy", "User");
  proxy->password = IniText(path, "Proxy", "Password");
  return servers;
}

std::string RememberFileOf(const std::string& serverSetPath) {
  const std::size_t slash = serverSetPath.find_last_of("\\/");
  // A path without a slash or backslash puts Login.ini in the current folder.
  const std::string folder = slash == std::string::npos ? "." : serverSetPath.substr(0, slash);
  return folder + "\\Login.ini";
}

CLoginDlg::CLoginDlg(const LoginPaths& paths, session::LoginForm* form, fw::Window* parent)
    : CxDialog(IDD_LOGIN, parent), paths_(paths), form_(form) {}

BOOL CLoginDlg::OnInitDialog() {
  CxDialog::OnInitDialog();
  server_.SubclassDlgItem(IDC_LOGIN_SERVER, this);
  account_.SubclassDlgItem(IDC_LOGIN_ACCOUNT, this);
  password_.SubclassDlgItem(IDC_LOGIN_PASSWORD, this);
  // The edit box stops typing at the same limit that RefusalOf checks.
  password_.SendMessage(EM_LIMITTEXT, login_core::kMaxPasswordLength);
  certType_.SubclassDlgItem(IDC_LOGIN_CERT_TYPE, this);
  certPassword_.SubclassDlgItem(IDC_LOGIN_CERT_PASSWORD, this);
  remember_.SubclassDlgItem(IDC_LOGIN_REMEMBER, this);
  hint_.SubclassDlgItem(IDC_LOGIN_HINT, this);
  hint_.SetTextColors(kHintColor, kHintColor, false);
  const int labelIds[] = {IDC_LOGIN_SERVER_LABEL, IDC_LOGIN_ACCOUNT_LABEL, IDC_LOGIN_PASSWORD_LABEL,
                          IDC_LOGIN_CERT_TYPE_LABEL, IDC_LOGIN_CERT_PASSWORD_LABEL};
  for (int i = 0; i < 5; ++i) labels_[i].SubclassDlgItem(labelIds[i], this);
  ok_.SubclassDlgItem(IDC_LOGIN_OK, this);
  cancel_.SubclassDlgItem(IDC_LOGIN_CANCEL, this);

  certType_.SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("不使用证书"));
  certType_.SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("文件证书"));
  // The combo index doubles as the certificate type, so kCertNone selects the first entry added
  // above.
  certType_.SendMessage(CB_SETCURSEL, login_core::kCertNone);
  // Runs after the selection so the certificate password box starts disabled and empty.
  UpdateCertPassword();
  MakeBanner();
  LoadServers();
  LoadRememberedAccount();
  // The focus on the first empty entry.
  HWND first = WindowTextOf(account_).empty() ? account_.Handle() : password_.Handle();
  SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(first), TRUE);
  // FALSE tells the dialog that the focus was set here; TRUE would let it move the focus to its
  // default control.
  return FALSE;
}

void CLoginDlg::MakeBanner() {
  RECT area;
  ::GetWindowRect(GetDlgItem(IDC_LOGIN_BANNER), &area);
  ::MapWindowPoints(nullptr, Handle(), reinterpret_cast<POINT*>(&area), 2);
  RECT client;
  GetClientRect(&client);
  area.left = client.left;
  area.right = client.right;
  // If the banner window cannot be made, the dialog runs without a banner.
  if (!banner_.Create(area, this, IDC_LOGIN_BANNER + 100)) return;
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  // The picture the configuration names, else a drawn one with the product's name.
  auto* picture = static_cast<HBITMAP>(::LoadImageA(nullptr, paths_.bitmap.c_str(), IMAGE_BITMAP,
                                                    width, height, LR_LOADFROMFILE));
  // LR_LOADFROMFILE with the banner's size scales the file to fit; a missing or unreadable file
  // gives null and the picture is drawn instead.
  if (picture != nullptr) {
    banner_.SetBitmap(picture);
    return;
  }
  CxBitmap drawn;
  if (!drawn.Create(width, height)) return;
  drawn.Fill(kBannerColor);
  drawn.Glow(kBannerLight, width / 4, 0, width / 2);
  LOGFONTA font{};
  // A negative height asks for a character height, here a third of the banner's height.
  font.lfHeight = -height / 3;
  font.lfWeight = FW_BOLD;
  font.lfCharSet = GB2312_CHARSET;
  lstrcpyA(font.lfFaceName, "宋体");
  RECT textRect{0, 0, width, height};
  drawn.DrawTextTransparent("Quorvel期货模拟交易", textRect, font, RGB(255, 255, 255),
                            DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  banner_.SetBitmap(drawn.Release());
}

void CLoginDlg::LoadServers() {
  int defaultIndex = 0;
  servers_ = ReadServerSet(paths_.serverSet, &defaultIndex, &proxy_);
  for (const auto& server : servers_)
    server_.SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(server.name.c_str()));
  if (!servers_.empty()) server_.SendMessage(CB_SETCURSEL, defaultIndex);
  // A remembered server whose name is still listed exactly overrides the file's Default.
  const std::string remembered = IniText(RememberFileOf(paths_.serverSet), kRememberSection, "Server");
  if (!remembered.empty()) {
    const LRESULT found = server_.SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                              reinterpret_cast<LPARAM>(remembered.c_str()));
    if (found != CB_ERR) server_.SendMessage(CB_SETCURSEL, found);
  }
}

void CLoginDlg::LoadRememberedAccount() {
  const std::string file = RememberFileOf(paths_.serverSet);
  const bool remember = IniNumber(file, kRememberSection, "RememberAccount", 0) != 0;
  remember_.SendMessage(BM_SETCHECK, remember ? BST_CHECKED : BST_UNCHECKED);
  if (remember) account_.SetWindowText(IniText(file, kRememberSection, "Account").c_str());
}

void CLoginDlg::SaveRememberedAccount(const std::string& account) {
  const std::string file = RememberFileOf(paths_.serverSet);
  const bool remember = remember_.SendMessage(BM_GETCHECK) == BST_CHECKED;
  ::WritePrivateProfileStringA(kRememberSection, "RememberAccount", remember ? "1" : "0", file.c_str());
  // Not remembered: the account is forgotten, not only left unread.
  ::WritePrivateProfileStringA(kRememberSection, "Account", remember ? account.c_str() : "", file.c_str());
  // The group's name is saved and matched later with CB_FINDSTRINGEXACT, so renaming the group
  // loses the remembered choice.
  const LRESULT chosen = server_.SendMessage(CB_GETCURSEL);
  if (chosen >= 0 && chosen < static_cast<LRESULT>(servers_.size()))
    ::WritePrivateProfileStringA(kRememberSection, "Server", servers_[chosen].name.c_str(), file.c_str());
}

void CLoginDlg::UpdateCertPassword() {
  // Any selection other than kCertNone, even no selection at all, enables the password box.
  const bool withCert = certType_.SendMessage(CB_GETCURSEL) != login_core::kCertNone;
  certPassword_.EnableWindow(withCert);
  if (!withCert) certPassword_.SetWindowText("");
}

void CLoginDlg::Refuse(const std::string& text, HWND field) {
  hint_.SetWindowText(text.c_str());
  SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(field), TRUE);
}

void CLoginDlg::OnLogin() {
  const LRESULT chosen = server_.SendMessage(CB_GETCURSEL);
  // An empty list or no selection is refused here, before the entries are read.
  if (chosen < 0 || chosen >= static_cast<LRESULT>(servers_.size()))
    return Refuse("没有可用的服务器，请检查ServerSet.dat！", server_);
  login_core::LoginEntries entries;
  entries.accountId = WindowTextOf(account_);
  entries.tradePassword = WindowTextOf(password_);
  entries.certType = static_cast<int>(certType_.SendMessage(CB_GETCURSEL));
  entries.certPassword = WindowTextOf(certPassword_);
  const std::string refusal = login_core::RefusalOf(entries);
  if (!refusal.empty()) {
    // E.g. account filled, trading password empty, file certificate chosen: the refusal asks for
    // the trading password and the focus goes to its box.
    HWND field = entries.accountId.empty()        ? account_.Handle()
                 : entries.certType != login_core::kCertNone && !entries.tradePassword.empty()
                     ? certPassword_.Handle()
                     : password_.Handle();
    return Refuse(refusal, field);
  }
  // The form is written only here, after every check has passed, so a refusal leaves the caller's
  // record untouched.
  login_core::FillLoginForm(entries, login_core::MakeServerGroup(servers_[chosen], proxy_), form_);
  SaveRememberedAccount(entries.accountId);
  EndDialog(IDOK);
}

bool CLoginDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  // Only a selection change on the certificate combo is handled here; its other notifications go
  // to the base class.
  if (id == IDC_LOGIN_CERT_TYPE && HIWORD(wParam) == CBN_SELCHANGE) {
    UpdateCertPassword();
    return true;
  }
  if (HIWORD(wParam) == BN_CLICKED) {
    if (id == IDC_LOGIN_OK) {
      OnLogin();
      return true;
    }
    if (id == IDC_LOGIN_CANCEL) {
      EndDialog(IDCANCEL);
      return true;
    }
  }
  return CxDialog::OnCommand(wParam, lParam);
}
