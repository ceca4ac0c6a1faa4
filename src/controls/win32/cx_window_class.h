// Window classes of the Cx library live in Framework.dll's module, where fw::Window
// creates every window, with DefWindowProc as procedure: the framework subclasses each
// window as it is made.
#pragma once

#include <windows.h>

// Framework.dll's module handle.
HINSTANCE CxFrameworkInstance();

// Registers the class there when it is missing. True when it exists afterwards (also when
// another thread registered it in between).
bool CxRegisterFrameworkClass(const char* name, UINT style, HCURSOR cursor, HBRUSH background);
