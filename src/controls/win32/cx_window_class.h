// Window classes of the Cx library live in Framework.dll's module, where the framework
// creates every window (fw::RegisterFrameworkClass).
#pragma once

#include <windows.h>

// Registers the class (arrow cursor) when it is missing; a failed registration throws
// CxException.
void CxRegisterWindowClass(const char* name, UINT classStyle, HBRUSH background);
