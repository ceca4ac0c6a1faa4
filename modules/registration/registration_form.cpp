/*
 * Builds the account-registration window and sends its entries to the back end. CreateForm hands a
 * heap Form holding the FormConfig to the window as its creation parameter. FormProc stores it in
 * the user data at WM_CREATE, creates the labelled edits, buttons and status line, and frees it at
 * WM_NCDESTROY. The register button runs Submit, which checks that both passwords match, posts
 * FormBody's percent-encoded fields with the configured timeout and shows AnswerText's reading of
 * the reply. LoadConfig reads the address and timeout from an INI file below a given folder.
 */
#include "modules/registration/registration_form.h"

#include <memory>

#include "webclient/web_fetch.h"

namespace registration {
namespace {

constexpr char kClass[] = "QuorvelRegistration";

// Keeps ASCII digits, letters, '-', '_' and '.', and writes every other byte as '%' plus two
// uppercase hex digits, so multi-byte text is encoded byte by byte: a space (0x20) becomes "%20".
std::string Encode(const std::string& value) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : value) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_' ||
        c == '.') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Created once on first use, shared by every child control and never deleted.
HFONT UiFont() {
  static HFONT font = ::CreateFontA(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
                                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "宋体");
  return font;
}

HWND Child(HWND parent, const char* className, const char* text, DWORD style, DWORD exStyle, int id, int x, int y,
           int w, int h) {
  HWND child = ::CreateWindowExA(exStyle, className, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleA(nullptr), nullptr);
  ::SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(UiFont()), FALSE);
  return child;
}

std::string Field(HWND form, int id) {
  char text[256] = {};
  ::GetDlgItemTextA(form, id, text, sizeof text);
  return text;
}

struct Form {
  FormConfig config;
};

// Runs the request inline on the window's thread, so the register button is disabled and the
// window updated first to show the sending text.
void Submit(HWND form, Form* data) {
  const std::string password = Field(form, control::kPassword);
  if (password != Field(form, control::kConfirm)) {
    ::SetDlgItemTextA(form, control::kStatus, kStatusMismatch);
    return;
  }
  ::SetDlgItemTextA(form, control::kStatus, kStatusSending);
  ::EnableWindow(::GetDlgItem(form, control::kRegister), FALSE);
  ::UpdateWindow(form);
  web::Limits limits;
  limits.timeoutMs = data->config.timeoutMs;
  limits.maxBytes = 4096;
  const web::Response response =
      web::Post(data->config.address, "application/x-www-form-urlencoded",
                FormBody(Field(form, control::kAccount), password, Field(form, control::kName)), limits);
  // After the request returns, the form may no longer exist; its Form would then already be freed
  // in WM_NCDESTROY, so nothing else is touched.
  if (!::IsWindow(form)) return;
  ::EnableWindow(::GetDlgItem(form, control::kRegister), TRUE);
  if (response.outcome != web::Outcome::Ok) {
    ::SetDlgItemTextA(form, control::kStatus, kStatusNoServer);
    return;
  }
  bool created = false;
  ::SetDlgItemTextA(form, control::kStatus, AnswerText(response.body, &created).c_str());
}

LRESULT CALLBACK FormProc(HWND form, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until WM_CREATE stores the pointer, so messages that arrive earlier must not use it.
  Form* data = reinterpret_cast<Form*>(::GetWindowLongPtrA(form, GWLP_USERDATA));
  switch (message) {
    case WM_CREATE: {
      auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
      ::SetWindowLongPtrA(form, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
      const char* labels[] = {"交易账号：", "登录密码：", "确认密码：", "姓名（可不填）："};
      const int ids[] = {control::kAccount, control::kPassword, control::kConfirm, control::kName};
      // Rows are 34 pixels apart: the fourth label sits at y 124 and its edit at 122. The account
      // edit takes digits only, the password edits mask their text, and the limits are 10, 16, 16
      // and 20 characters.
      for (int k = 0; k < 4; ++k) {
        Child(form, "STATIC", labels[k], 0, 0, 0, 20, 22 + 34 * k, 110, 20);
        const DWORD style = WS_TABSTOP | ES_AUTOHSCROLL | (k == 0 ? ES_NUMBER : 0) |
                            (k == 1 || k == 2 ? ES_PASSWORD : 0);
        HWND edit = Child(form, "EDIT", "", style, WS_EX_CLIENTEDGE, ids[k], 135, 20 + 34 * k, 210, 24);
        ::SendMessageA(edit, EM_LIMITTEXT, k == 0 ? 10 : k == 3 ? 20 : 16, 0);
      }
      Child(form, "BUTTON", "注册", WS_TABSTOP | BS_DEFPUSHBUTTON, 0, control::kRegister, 135, 160, 100, 30);
      Child(form, "BUTTON", "关闭", WS_TABSTOP | BS_PUSHBUTTON, 0, control::kClose, 245, 160, 100, 30);
      Child(form, "STATIC", kStatusReady, SS_NOPREFIX, 0, control::kStatus, 20, 204, 330, 40);
      return 0;
    }
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == control::kRegister && data) {
        Submit(form, data);
        return 0;
      }
      // IDCANCEL also arrives when IsDialogMessage in the message loop handles the Escape key.
      if (HIWORD(wParam) == BN_CLICKED && (LOWORD(wParam) == control::kClose || LOWORD(wParam) == IDCANCEL)) {
        ::DestroyWindow(form);
        return 0;
      }
      break;
    case WM_CTLCOLORSTATIC:
      if (reinterpret_cast<HWND>(lParam) == ::GetDlgItem(form, control::kStatus)) {
        ::SetTextColor(reinterpret_cast<HDC>(wParam), RGB(0, 70, 160));
        ::SetBkColor(reinterpret_cast<HDC>(wParam), ::GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
      }
      break;
    // Posts WM_QUIT so the thread's GetMessage loop ends.
    case WM_DESTROY:
      if (data && data->config.quitWhenClosed) ::PostQuitMessage(0);
      return 0;
    // The window owns the Form and frees it here, at its last message; the user data is cleared
    // first.
    case WM_NCDESTROY:
      ::SetWindowLongPtrA(form, GWLP_USERDATA, 0);
      delete data;
      break;
  }
  return ::DefWindowProcA(form, message, wParam, lParam);
}

}  // namespace

FormConfig LoadConfig(const std::string& folder) {
  FormConfig config;
  const std::string file = folder + "\\Config\\Common\\Launcher.ini";
  char value[1024] = {};
  ::GetPrivateProfileStringA("Registration", "Address", config.address.c_str(), value, sizeof value, file.c_str());
  config.address = value;
  const int seconds = ::GetPrivateProfileIntA("Registration", "TimeoutSeconds", 5, file.c_str());
  // Values outside 1 to 60 fall back to 5 seconds: 90 gives 5000 ms, and 10 gives 10000 ms.
  config.timeoutMs = static_cast<DWORD>(seconds > 0 && seconds <= 60 ? seconds : 5) * 1000;
  return config;
}

std::string FormBody(const std::string& account, const std::string& password, const std::string& name) {
  return "account=" + Encode(account) + "&password=" + Encode(password) + "&name=" + Encode(name);
}

std::string AnswerText(const std::string& body, bool* created) {
  *created = false;
  // Only the text before the first CR or LF counts. "1|ok\r\nx" gives "ok" with created true,
  // while "2|x" or "1" give the bad-answer text.
  std::string line = body.substr(0, body.find_first_of("\r\n"));
  if (line.size() < 2 || line[1] != '|' || (line[0] != '0' && line[0] != '1')) return kStatusBadAnswer;
  *created = line[0] == '1';
  return line.substr(2);
}

HWND CreateForm(const FormConfig& config) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = FormProc;
  windowClass.hInstance = ::GetModuleHandleA(nullptr);
  windowClass.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kClass;
  ::RegisterClassA(&windowClass);  // fails harmlessly when already registered
  // Passed as the creation parameter and owned by the window from WM_CREATE on; it is deleted here
  // only when CreateWindowExA fails.
  auto* data = new Form{config};
  RECT frame = {0, 0, 370, 260};
  ::AdjustWindowRect(&frame, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, FALSE);
  HWND form = ::CreateWindowExA(0, kClass, kTitle, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                                CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top,
                                nullptr, nullptr, ::GetModuleHandleA(nullptr), data);
  if (!form) delete data;
  return form;
}

}  // namespace registration
