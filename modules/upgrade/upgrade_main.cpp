// VendrixUpgrade.exe: upgrades the installation with the package the back end announced.
// The proxy password arrives on standard input; WinINet uses the system's proxy settings.
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "modules/upgrade/upgrade_job.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 1; wide && i < count; ++i) {
    const int size = ::WideCharToMultiByte(CP_ACP, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    std::string text(size > 0 ? size - 1 : 0, '\0');
    ::WideCharToMultiByte(CP_ACP, 0, wide[i], -1, text.data(), size, nullptr, nullptr);
    arguments.push_back(text);
  }
  ::LocalFree(wide);
  upgrade::Job job;
  std::string status;
  upgrade::Result result = upgrade::Result::BadArguments;
  if (upgrade::ParseArguments(arguments, &job, &status)) result = upgrade::Run(job, &status);
  if (result != upgrade::Result::Upgraded) {
    ::MessageBoxA(nullptr, status.c_str(), "升级", MB_OK | MB_ICONWARNING);
  }
  return static_cast<int>(result);
}
