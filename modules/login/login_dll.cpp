// Dlls\Login.dll ("_Login"): "_CreateWindow" shows the login window modally and fills the
// caller's login form. Items: the banner bitmap, ServerSet.dat, the certificate folder,
// then four items the window does not need, and the application key.
#include <windows.h>

#include <cstring>

#include "bus/bus_texts.h"
#include "bus/error_text.h"
#include "bus/module_bus.h"
#include "bus/param_check.h"
#include "bus/param_list.h"
#include "modules/login/login_window.h"

namespace {

constexpr int kItemCount = 3;

int HandleCommand(void*, const char* command, ParamList* params, void* out, int outLen, char* err,
                  int errLen) {
  if (std::strcmp(command, "_CreateWindow") != 0) return 0;
  if (!RequireItems(params, kItemCount, err, errLen)) return 0;
  if (out == nullptr || outLen < static_cast<int>(sizeof(session::LoginForm))) {
    CopyErrorText("登录表单缓冲区太小。", err, errLen);
    return 0;
  }
  LoginPaths paths;
  paths.bitmap = params->Item(0);
  paths.serverSet = params->Item(1);
  paths.certFolder = params->Item(2);
  // The form is written only when the user logs in; a cancel leaves the caller's bytes.
  session::LoginForm form{};
  CLoginDlg window(paths, &form);
  const INT_PTR result = window.DoModal();
  if (result != IDOK) {
    CopyErrorText(result == IDCANCEL ? "用户取消登录。" : "登录窗口无法打开。", err, errLen);
    return 0;
  }
  std::memcpy(out, &form, sizeof form);
  return 1;
}

ModuleBus g_bus(bus_name::kLogin, HandleCommand);

}  // namespace

BUS_EXPORT_ENTRIES(g_bus)
