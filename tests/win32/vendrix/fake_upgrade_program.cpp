// Stands in for VendrixUpgrade.exe: writes what it was given to upgrade_record.txt in its
// working directory (its process id, its working directory, each argument as the program
// reads it, its standard input), then waits until the test releases it, so that the test
// sees it still running after the library returned.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

std::string Ansi(const wchar_t* text) {
  const int size = ::WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(size > 0 ? size - 1 : 0, '\0');
  if (size > 1) ::WideCharToMultiByte(CP_ACP, 0, text, -1, out.data(), size, nullptr, nullptr);
  return out;
}

std::string StandardInput() {
  std::string input;
  HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
  char buffer[256];
  DWORD read = 0;
  while (in != nullptr && in != INVALID_HANDLE_VALUE &&
         ::ReadFile(in, buffer, sizeof buffer, &read, nullptr) && read > 0) {
    input.append(buffer, read);
  }
  return input;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const std::string input = StandardInput();
  char cwd[MAX_PATH] = "";
  ::GetCurrentDirectoryA(MAX_PATH, cwd);

  // Written under another name and renamed, so the test never reads half a record.
  std::string record = "pid=" + std::to_string(::GetCurrentProcessId()) + "\ncwd=" + cwd + "\n";
  int count = 0;
  wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  for (int i = 1; arguments != nullptr && i < count; ++i) record += Ansi(arguments[i]) + "\n";
  ::LocalFree(arguments);
  record += "stdin=" + input + "\n";
  std::FILE* file = std::fopen("upgrade_record.tmp", "wb");
  if (file == nullptr) return 1;
  std::fwrite(record.data(), 1, record.size(), file);
  std::fclose(file);
  ::MoveFileA("upgrade_record.tmp", "upgrade_record.txt");

  HANDLE release = ::OpenEventA(SYNCHRONIZE, FALSE, "VendrixUpgradeFixtureRelease");
  if (release != nullptr) {
    ::WaitForSingleObject(release, 60000);
    ::CloseHandle(release);
  }
  return 0;
}
