// The session's platform in the running host: Win32 for files, INI values, the clock,
// processes, windows and timers, the host's real dialogs, the external waiting and
// message boxes, and the push handlers' user interface.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "host/host_push_ui.h"
#include "host/win32_module_loader.h"
#include "session/platform.h"

namespace fw {
class Application;
}

// Owns the host's Win32 state for one session: the resource library, OLE initialisation,
// named-mutex handles and, through pushUi_, the open danger windows. The destructor releases all
// of them.
class Win32Platform : public session::Platform {
 public:
  // bus: the host's own entry; application: the object whose loop runs the main window.
  Win32Platform(BusEntry bus, fw::Application& application);
  // Frees resources, closes the mutexes and undoes OLE, in that order.
  ~Win32Platform() override;

  bool InitializeOle() override;
  // english selects ResourceEnu.dll, otherwise ResourceChs.dll, both under ./Dlls relative to the
  // working directory.
  bool LoadResources(bool english) override;
  void FreeResources() override;
  int ReadIniInt(const std::string& file, const char* section, const char* key,
                 int fallback) override;
  std::string ReadIniText(const std::string& file, const char* section, const char* key,
                          const char* fallback, int maxBytes) override;
  void WriteIniText(const std::string& file, const char* section, const char* key,
                    const std::string& value) override;
  bool WriteWholeFile(const std::string& path, const void* bytes, std::size_t size) override;
  long ReadFileBytes(const std::string& path, void* bytes, std::size_t size) override;
  session::LocalTime Now() override;
  // Blocks the calling thread; on the user-interface thread no messages are handled meanwhile.
  void Sleep(int milliseconds) override { ::Sleep(static_cast<DWORD>(milliseconds)); }
  std::string ProgramDirectory() override;
  std::string ProgramPath() override;
  std::string CommandLine() override;
  uint32_t ProcessId() override { return ::GetCurrentProcessId(); }
  std::string ProgramVersion() override;
  // Returns true when the name already existed, not whether creation succeeded.
  bool CreateNamedMutex(const std::string& name) override;
  bool StartProcess(const std::string& program, const std::string& commandLine,
                    const std::string& directory, const std::string& handedOver) override;
  std::string TakeHandedOver() override;
  void TerminateProcessById(uint32_t id) override;
  // Returns the platform's own loader, which lives exactly as long as the platform.
  ModuleLoader& Libraries() override { return loader_; }
  uint32_t FindWindowByTitlePrefix(const char* prefix) override;
  void SendCopyData(uint32_t window, uint32_t wParam, uint32_t tag, const void* data,
                    uint32_t size) override;
  void SendWindowMessage(uint32_t window, unsigned message, uint32_t wParam,
                         int32_t lParam) override;
  void PostWindowMessage(uint32_t window, unsigned message, uint32_t wParam,
                         int32_t lParam) override;
  void PostThreadMessageWithParams(unsigned message, uint32_t wParam, int32_t lParam) override;
  const void* ApplicationObject() override { return &application_; }
  localdata::TableLock BatchRelationLock() override;
  uint32_t StartPumpTimer() override;
  void StopPumpTimer(uint32_t id) override;
  void ShowWaiting(const char* text) override;
  void LoadExternalMessageBox() override;
  void UnloadExternalMessageBox() override;
  bool ChangePassword(int passwordType) override;
  bool ShowSettlement(const requests::FieldRow* rows) override;
  void ShowNotices(const char* text) override;
  bool ShowBulletins(const std::vector<requests::BulletinRecord>& bulletins) override;
  bool AskCertificatePassword(std::string* password) override;

  // These push calls forward to pushUi_, which also owns the danger windows they open.
  void hostMessageBox(const char* title, const char* text) override {
    pushUi_.hostMessageBox(title, text);
  }
  int standardMessageBox(const char* text, unsigned style) override {
    return pushUi_.standardMessageBox(text, style);
  }
  void showDangerWindow(const char* message) override { pushUi_.showDangerWindow(message); }
  void showAnnouncement(void* parent, const push::Announcement& announcement) override {
    pushUi_.showAnnouncement(parent, announcement);
  }

 private:
  // A dialog that could not open is logged with its reason; the answer is then "cancel".
  void LogDialogFailure(const std::string& error);

  BusEntry bus_;
  // A reference, so the application must outlive the platform. CarvostApp meets this by resetting
  // platform_ in ExitInstance.
  fw::Application& application_;
  // A loader separate from those inside TheHostBus and TheExternalBoxes.
  Win32ModuleLoader loader_;
  // Its thread for posted messages is fixed when the platform is constructed.
  HostPushUi pushUi_;
  // Non-null only while a resource library is loaded. FreeResources resets it, so a second call
  // does nothing.
  HMODULE resources_ = nullptr;
  // Set only when OleInitialize succeeded, so OleUninitialize runs only to balance it.
  bool oleInitialised_ = false;
  // The destructor closes these handles; holding them keeps each mutex name in existence until
  // then.
  std::vector<HANDLE> mutexes_;  // kept until the process ends
};
