// Paths the host forms from its own program directory.
#pragma once

#include <string>

namespace program_paths {
// Directory of the running program, without a trailing backslash.
std::string ProgramDirectory();
// "<dir>\Config\Common\<file>"
std::string CommonConfig(const std::string& programDir, const char* file);
}  // namespace program_paths
