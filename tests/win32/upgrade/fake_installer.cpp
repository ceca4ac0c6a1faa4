// Stands in for the installer package: "/S /D=<dir>" writes the new version's files into
// dir (Carvost.exe, a new file, a replaced Config file) and ends with 0; when dir holds
// "fail-install", it writes half of them and ends with 2. "--sleep=<ms>" only waits.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

static void Write(const std::string& path, const char* text) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fputs(text, f);
    std::fclose(f);
  }
}

int main(int argc, char** argv) {
  std::string dir;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.compare(0, 8, "--sleep=") == 0) {
      ::Sleep(static_cast<DWORD>(std::atoi(argument.c_str() + 8)));
      return 0;
    }
    if (argument.compare(0, 3, "/D=") == 0) dir = argument.substr(3);
  }
  if (dir.empty()) return 1;
  Write(dir + "\\Carvost.exe", "new client");
  if (::GetFileAttributesA((dir + "\\fail-install").c_str()) != INVALID_FILE_ATTRIBUTES) return 2;
  ::CreateDirectoryA((dir + "\\Dlls").c_str(), nullptr);
  Write(dir + "\\Dlls\\New.dll", "new module");
  return 0;
}
