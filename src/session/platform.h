// Everything the host's session needs of Windows, behind one interface: the user
// interface (message boxes, the host's dialogs, the waiting box), configuration files,
// the clock, this process and others, windows of other programs, libraries loaded by
// name, and the push pump's timer. Carvost.exe implements it with Win32 and its real
// dialogs; the tests implement it with a script. It folds in what the push handlers and
// the contract loader need of the user interface.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bus/host_bus.h"
#include "localdata/contract_cache.h"
#include "localdata/table_files.h"
#include "push/push_ui.h"
#include "requests/query_catalogue.h"
#include "requests/request_record.h"

namespace session {

// Local date and time.
struct LocalTime {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0;
  long SecondsSinceMidnight() const { return hour * 3600L + minute * 60L + second; }
};

// Button identifiers and styles of the standard message box (the platform's values).
namespace box {
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;
inline constexpr int kYes = 6;
inline constexpr int kNo = 7;
inline constexpr unsigned kYesNo = 0x04;
inline constexpr unsigned kQuestion = 0x20;
}  // namespace box

class Platform : public push::PushUi, public localdata::LoaderPrompts {
 public:
  ~Platform() override = default;

  // ---- start-up
  // OLE and the control container; false when OLE cannot be initialised.
  virtual bool InitializeOle() = 0;
  // Loads ".\Dlls\ResourceEnu.dll" (english) or ".\Dlls\ResourceChs.dll" and makes it the
  // source of every resource; false when it cannot be loaded.
  virtual bool LoadResources(bool english) = 0;
  virtual void FreeResources() = 0;

  // ---- configuration files (INI); paths as the session forms them
  virtual int ReadIniInt(const std::string& file, const char* section, const char* key,
                         int fallback) = 0;
  // At most maxBytes - 1 bytes of the value.
  virtual std::string ReadIniText(const std::string& file, const char* section, const char* key,
                                  const char* fallback, int maxBytes) = 0;
  virtual void WriteIniText(const std::string& file, const char* section, const char* key,
                            const std::string& value) = 0;

  // ---- files
  // False when the file cannot be created or written whole.
  virtual bool WriteWholeFile(const std::string& path, const void* bytes, std::size_t size) = 0;
  // Reads up to size bytes of the file; the number read, -1 when it cannot be opened.
  virtual long ReadFileBytes(const std::string& path, void* bytes, std::size_t size) = 0;

  // ---- the clock
  virtual LocalTime Now() = 0;
  virtual void Sleep(int milliseconds) = 0;

  // ---- this process and others
  virtual std::string ProgramDirectory() = 0;  // without a trailing separator
  virtual std::string ProgramPath() = 0;       // the running program's full path
  virtual std::string CommandLine() = 0;       // the whole command line as the process got it
  virtual uint32_t ProcessId() = 0;
  // The program file's version "%d.%d.%04d%04d"; "" without a version resource.
  virtual std::string ProgramVersion() = 0;
  // Creates a named mutex kept until the process ends; true when it already existed.
  virtual bool CreateNamedMutex(const std::string& name) = 0;
  // Starts program with the complete command line, in directory; false on failure.
  // handedOver (when not empty) reaches the new process through a channel of its own
  // (never its command line nor a file), where TakeHandedOver reads it.
  virtual bool StartProcess(const std::string& program, const std::string& commandLine,
                            const std::string& directory, const std::string& handedOver) = 0;
  // What the process that started this one handed over; "" when nothing was.
  virtual std::string TakeHandedOver() = 0;
  // Ends the process with that id (exit code 0) when it still runs.
  virtual void TerminateProcessById(uint32_t id) = 0;
  // Libraries loaded by path (the upgrade tools).
  virtual ModuleLoader& Libraries() = 0;

  // ---- windows of this and other programs (handles as 32-bit values)
  // The first top-level window whose title begins with prefix; 0 when there is none.
  virtual uint32_t FindWindowByTitlePrefix(const char* prefix) = 0;
  virtual void SendCopyData(uint32_t window, uint32_t wParam, uint32_t tag, const void* data,
                            uint32_t size) = 0;
  virtual void SendWindowMessage(uint32_t window, unsigned message, uint32_t wParam,
                                 int32_t lParam) = 0;
  virtual void PostWindowMessage(uint32_t window, unsigned message, uint32_t wParam,
                                 int32_t lParam) = 0;
  // Posts a message to the user-interface thread.
  virtual void PostThreadMessageWithParams(unsigned message, uint32_t wParam, int32_t lParam) = 0;
  void postThreadMessage(unsigned message) override { PostThreadMessageWithParams(message, 0, 0); }

  // The application object the main window's loop calls back ("_CreateWindow").
  virtual const void* ApplicationObject() = 0;

  // The lock of the batch-relation table (its critical section on Windows).
  virtual localdata::TableLock BatchRelationLock() = 0;

  // ---- the push pump's 10 ms thread timer: its id as the timer messages carry it (0 when
  // it could not be started)
  virtual uint32_t StartPumpTimer() = 0;
  virtual void StopPumpTimer(uint32_t id) = 0;

  // ---- the user interface
  // The external waiting box: shows the text; an empty text closes it.
  virtual void ShowWaiting(const char* text) = 0;
  void clearWaitingText() override { ShowWaiting(""); }
  // The host's message box (title "提示"... with one button) over the bus is the session's;
  // this is the application's standard message box (before the hub is linked, and for
  // the texts that use it afterwards).
  void showMessage(const char* text) override { standardMessageBox(text, 0); }
  // Loads and unloads the external message box around the main window's run.
  virtual void LoadExternalMessageBox() = 0;
  virtual void UnloadExternalMessageBox() = 0;
  // The change-password dialog (1 trading, 2 fund password); true after a successful
  // change, false when cancelled.
  virtual bool ChangePassword(int passwordType) = 0;
  // The settlement statement; true when the user confirmed it.
  virtual bool ShowSettlement(const requests::FieldRow* rows) = 0;
  // The important-notices dialog with the text.
  virtual void ShowNotices(const char* text) = 0;
  // The bulletin dialog with its list; true when the user acknowledged with OK.
  virtual bool ShowBulletins(const std::vector<requests::BulletinRecord>& bulletins) = 0;
  // The certificate-password dialog; true and the text on OK, false when cancelled.
  virtual bool AskCertificatePassword(std::string* password) = 0;
};

}  // namespace session
