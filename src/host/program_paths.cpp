/*
 * Derives the program's directory from its module path and builds common-config paths beneath it.
 */
#include "host/program_paths.h"

#include <windows.h>

namespace program_paths {

std::string ProgramDirectory() {
  char path[MAX_PATH] = "";
  DWORD n = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string full(path, n < MAX_PATH ? n : MAX_PATH - 1);
  std::string::size_type slash = full.find_last_of("\\/");
  // A path with no slash or backslash gives "." as the directory.
  return slash == std::string::npos ? std::string(".") : full.substr(0, slash);
}

std::string CommonConfig(const std::string& programDir, const char* file) {
  return programDir + "\\Config\\Common\\" + file;
}

}  // namespace program_paths
