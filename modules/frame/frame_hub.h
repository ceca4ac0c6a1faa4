// The hub "_FrameWindow": links the caller (the host), loads and links the modules of
// ModelDll.ini, routes bus calls by target name, and answers its own commands (shared
// memory, the log, the main window and its status area).
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

#include "bus/bus_types.h"
#include "frame_colors.h"
#include "frame_log.h"
#include "frame_modules.h"
#include "frame_window.h"

// The hub's exported entries (frame_entries.cpp).
extern "C" __declspec(dllexport) int BUS_CALL DoDataTransfer(const char* target, const char* command,
                                                             ParamList* params, void* out, int outLen,
                                                             char* err, int errLen);
extern "C" __declspec(dllexport) int BUS_CALL SADoDataTransfer(const char* target, const char* command,
                                                               ParamList* params, void* out, int outLen,
                                                               char* err, int errLen);

class FrameHub {
 public:
  explicit FrameHub(HINSTANCE instance);
  ~FrameHub();
  FrameHub(const FrameHub&) = delete;
  FrameHub& operator=(const FrameHub&) = delete;

  int Route(bool secondChannel, const char* target, const char* command, ParamList* params, void* out,
            int outLen, char* err, int errLen);

  void Log(int level, const std::string& text);

 private:
  struct Caller {
    uint32_t instance = 0;
    BusEntry doDataTransfer = nullptr;
    BusEntry saDoDataTransfer = nullptr;
    std::string name;
  };
  using Command = int (FrameHub::*)(const char* command, ParamList* params, void* out, int outLen, char* err,
                                    int errLen);
  struct CommandEntry {
    const char* name;
    int items;  // items the command needs
    Command run;
  };
  static const CommandEntry kCommands[];

  int LinkCaller(ParamList* params, void* out, int outLen, char* err, int errLen);
  int Own(const char* command, ParamList* params, void* out, int outLen, char* err, int errLen);
  bool NameTaken(const std::string& name) const;

  int Initialize(const char*, ParamList*, void*, int, char*, int);
  int CreateMainWindow(const char*, ParamList*, void*, int, char*, int);
  int MonitorCenter(const char*, ParamList*, void*, int, char*, int);
  int SetConnectStatus(const char*, ParamList*, void*, int, char*, int);
  int SetHintText(const char*, ParamList*, void*, int, char*, int);
  int SetScrollInfo(const char*, ParamList*, void*, int, char*, int);
  int WriteErrorLog(const char*, ParamList*, void*, int, char*, int);
  int GetMainWndHandle(const char*, ParamList*, void*, int, char*, int);
  int GetMainWndObject(const char*, ParamList*, void*, int, char*, int);
  int GetWindowColor(const char*, ParamList*, void*, int, char*, int);
  int AllocGlobalMemory(const char*, ParamList*, void*, int, char*, int);
  int FreeGlobalMemory(const char*, ParamList*, void*, int, char*, int);
  int ReciveMessage(const char*, ParamList*, void*, int, char*, int);
  int LogOnly(const char*, ParamList*, void*, int, char*, int);
  int ShowTaskBarInfo(const char*, ParamList*, void*, int, char*, int);
  int Terminate(const char*, ParamList*, void*, int, char*, int);
  int Relogin(const char*, ParamList*, void*, int, char*, int);

  void ShowText(int controlId, const std::string& text);
  // The menu's 重新登录: the login form made from what "_GlobalData" keeps of the login,
  // handed over as "_Relogin" would.
  void MenuRelogin();
  void IndicatorClicked(int gateway);

  HINSTANCE instance_;
  Caller caller_;
  FrameLog log_;
  ModuleTable modules_;
  StatusBoard board_;
  FrameWindow window_;
  FrameColors colors_;
  int suppliedColors_ = 0;
  std::atomic<int> connectStatus_[2] = {0, 0};  // last status code per gateway
  bool initialized_ = false;
  // The login form "_Relogin" handed over: "_CreateWindow" gives its address back when
  // the main window closed for it, and the host copies it before the hub is unloaded.
  static constexpr int kLoginFormSize = 2528;
  unsigned char reloginForm_[kLoginFormSize] = {};
  std::atomic<bool> reloginAsked_{false};
  std::string titleText_;
  std::string monitorCenterUrl_;
  std::string frameIni_;  // where the main window keeps its layout
};

// The connection text of "_SetConnectStatus", e.g. "交易: 已连接".
std::string ConnectStatusText(int gateway, int status);
