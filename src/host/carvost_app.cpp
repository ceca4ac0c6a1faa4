#include "host/carvost_app.h"

#include <windows.h>

#include "bus/contracts/hub_commands.h"
#include "bus/host_bus.h"
#include "host/host_bus_entries.h"
#include "host/program_paths.h"

bool CarvostApp::LoadResourceModule(const std::string& programDir) {
  std::string path = programDir + "\\Dlls\\ResourceChs.dll";
  resources_ = ::LoadLibraryA(path.c_str());
  if (resources_ != nullptr) SetResourceModule(resources_);
  return resources_ != nullptr;
}

void CarvostApp::ShowStartupError(const char* text) {
  ::MessageBoxA(nullptr, text, "Carvost", MB_OK | MB_ICONERROR);
  exitCode_ = 1;
}

bool CarvostApp::InitInstance() {
  const std::string dir = program_paths::ProgramDirectory();
  if (!LoadResourceModule(dir)) {
    ShowStartupError((std::string("装入资源模块失败：") + dir + "\\Dlls\\ResourceChs.dll！").c_str());
    return false;
  }

  char err[1024] = "";
  char hubPath[260];
  HubPathFor(dir.c_str(), hubPath, sizeof hubPath);
  if (!TheHostBus().LinkHub(hubPath, err, sizeof err)) {
    ShowStartupError(err);
    return false;
  }

  const std::string modelDll = program_paths::CommonConfig(dir, "ModelDll.ini");
  const std::string frameIni = program_paths::CommonConfig(dir, "Frame.ini");
  const std::string menuIni = program_paths::CommonConfig(dir, "Menu.ini");
  const std::string colorIni = program_paths::CommonConfig(dir, "colorref.ini");
  err[0] = '\0';
  if (!hub::Initialize(HostEntry(), modelDll.c_str(), frameIni.c_str(), menuIni.c_str(),
                       colorIni.c_str(), err, sizeof err)) {
    ShowStartupError(err);
    TheHostBus().UnlinkHub();
    return false;
  }
  hub::WriteErrorLog(HostEntry(), 3, "主窗口启动");
  // Neither gateway is connected until a login succeeds.
  hub::SetConnectStatus(HostEntry(), 0, 0);
  hub::SetConnectStatus(HostEntry(), 1, 0);

  // The main window runs until the user leaves.
  void* loginForm = nullptr;
  err[0] = '\0';
  hub::CreateFrameWindow(HostEntry(), static_cast<fw::Application*>(this), &loginForm, err,
                         sizeof err);
  hub::WriteErrorLog(HostEntry(), 3, "主窗口已关闭");
  TheHostBus().UnlinkHub();
  return false;
}

int CarvostApp::ExitInstance() {
  if (resources_ != nullptr) ::FreeLibrary(resources_);
  resources_ = nullptr;
  return exitCode_;
}
