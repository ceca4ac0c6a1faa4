/*
 * Registers a Cx window class through the framework and turns a failed registration into a
 * CxException carrying GetLastError and a message naming the class.
 */
#include "controls/win32/cx_window_class.h"

#include <cstdint>
#include <string>

#include "controls/cx_exception.h"
#include "framework/window.h"

void CxRegisterWindowClass(const char* name, UINT classStyle, HBRUSH background) {
  if (!fw::RegisterFrameworkClass(name, classStyle, nullptr, background)) {
    throw CxException(static_cast<std::int32_t>(::GetLastError()),
                      ("窗口类 " + std::string(name) + " 注册失败").c_str());
  }
}
