// The test module's exported entries (fw_test_module.dll), resolved with GetProcAddress.
#pragma once

#include "framework/dialog.h"

// Creates the module's own dialog class (run-time class "ModuleDialog") as a modeless
// dialog from template `templateId` with the given parent object.
using CreateModuleDialogFn = fw::Dialog* (*)(unsigned templateId, fw::Window* parent);
// Destroys a dialog made by CreateModuleDialog.
using DestroyModuleDialogFn = void (*)(fw::Dialog* dialog);
// How many keyboard messages the module dialog's PreTranslateMessage has been offered.
using ModuleDialogKeyCountFn = int (*)(fw::Dialog* dialog);
// The object the module finds for a handle in the shared map.
using ModuleFromHandleFn = fw::Window* (*)(HWND hwnd);
