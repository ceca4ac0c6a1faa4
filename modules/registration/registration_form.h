// The account-registration form: account, password twice and name; "注册" sends them to
// the back end (POST /register, a GBK form) and shows its one-line answer.
#pragma once

#include <windows.h>

#include <string>

namespace registration {

struct FormConfig {
  std::string address = "http://127.0.0.1:17080/register";
  DWORD timeoutMs = 5000;
  bool quitWhenClosed = true;
};

// [Registration] Address and TimeoutSeconds of Config\Common\Launcher.ini below folder.
FormConfig LoadConfig(const std::string& folder);

namespace control {
inline constexpr int kAccount = 201;
inline constexpr int kPassword = 202;
inline constexpr int kConfirm = 203;
inline constexpr int kName = 204;
inline constexpr int kRegister = 205;
inline constexpr int kClose = 206;
inline constexpr int kStatus = 207;
}  // namespace control

inline constexpr char kTitle[] = "模拟交易账户注册";
inline constexpr char kStatusReady[] = "请填写账号和密码（账号4到10位数字，密码6到16位字母或数字）";
inline constexpr char kStatusSending[] = "正在提交注册……";
inline constexpr char kStatusMismatch[] = "两次输入的密码不一致";
inline constexpr char kStatusNoServer[] = "无法连接注册服务器，请稍后再试";
inline constexpr char kStatusBadAnswer[] = "注册服务器的回答无法识别";

// The form's fields as the back end's form body: GBK bytes, percent-encoded.
std::string FormBody(const std::string& account, const std::string& password, const std::string& name);

// The text to show for the back end's answer body ("1|text" or "0|reason").
std::string AnswerText(const std::string& body, bool* created);

HWND CreateForm(const FormConfig& config);

}  // namespace registration
