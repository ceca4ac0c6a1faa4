#include "controls/win32/cx_window_class.h"

#include "framework/window.h"

HINSTANCE CxFrameworkInstance() {
  HMODULE module = nullptr;
  ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&fw::FrameworkWindowProc), &module);
  return module;
}

bool CxRegisterFrameworkClass(const char* name, UINT style, HCURSOR cursor, HBRUSH background) {
  const HINSTANCE module = CxFrameworkInstance();
  WNDCLASSA existing{};
  if (::GetClassInfoA(module, name, &existing)) return true;
  WNDCLASSA wc{};
  wc.style = style;
  wc.lpfnWndProc = ::DefWindowProcA;
  wc.hInstance = module;
  wc.hCursor = cursor;
  wc.hbrBackground = background;
  wc.lpszClassName = name;
  return ::RegisterClassA(&wc) != 0 || ::GetClassInfoA(module, name, &existing);
}
