#pragma once
// Framework.dll exports its classes; every program and module imports them, so that
// window objects created in a module belong to the host's application and loop.
#if defined(FRAMEWORK_BUILD)
#define FW_API __declspec(dllexport)
#else
#define FW_API __declspec(dllimport)
#endif
