// A module DLL of the tests: its dialog class lives here, its parent in the test program;
// both use the one Framework.dll of the process.
#include "tests/win32/framework/test_module.h"

namespace {

class ModuleDialog : public fw::Dialog {
  FW_DECLARE_RUNTIME_CLASS(ModuleDialog)

 public:
  ModuleDialog() = default;
  int keys = 0;

  bool PreTranslateMessage(MSG* msg) override {
    if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST) ++keys;
    return Dialog::PreTranslateMessage(msg);
  }
};

FW_IMPLEMENT_RUNTIME_CLASS(ModuleDialog, fw::Dialog)

}  // namespace

extern "C" __declspec(dllexport) fw::Dialog* CreateModuleDialog(unsigned templateId,
                                                                 fw::Window* parent) {
  auto* dialog = new ModuleDialog;
  if (!dialog->Create(templateId, parent)) {
    delete dialog;
    return nullptr;
  }
  return dialog;
}

extern "C" __declspec(dllexport) void DestroyModuleDialog(fw::Dialog* dialog) {
  delete static_cast<ModuleDialog*>(dialog);
}

extern "C" __declspec(dllexport) int ModuleDialogKeyCount(fw::Dialog* dialog) {
  return static_cast<ModuleDialog*>(dialog)->keys;
}

extern "C" __declspec(dllexport) fw::Window* ModuleFromHandle(HWND hwnd) {
  return fw::Window::FromHandlePermanent(hwnd);
}
