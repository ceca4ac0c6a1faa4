// Stands in for a program the launcher starts (the trading client behind the starter, the
// registration program): writes "<its own file name>.started" into its working directory,
// with its command line, and ends.
#include <windows.h>

#include <cstdio>
#include <string>

int main() {
  char path[MAX_PATH] = {};
  ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string name = path;
  name = name.substr(name.find_last_of('\\') + 1);
  FILE* marker = std::fopen((name + ".started").c_str(), "wb");
  if (!marker) return 1;
  std::fputs(::GetCommandLineA(), marker);
  std::fclose(marker);
  return 0;
}
