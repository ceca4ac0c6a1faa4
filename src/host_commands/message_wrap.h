// The line wrapping of "_ShowMessageBox": the external message box takes a text of at
// most 1023 bytes whose lines are at most 110 bytes long.
#pragma once

#include <string>

namespace host_commands {

inline constexpr std::size_t kWrapWidth = 110;
inline constexpr std::size_t kWrapTextLimit = 1023;

// Texts of up to 110 bytes stay as they are. Longer ones are cut into pieces of 110
// bytes, each followed by "\n", while at least 110 bytes remain; the rest follows
// without a line break (a text of a multiple of 110 bytes ends with "\n"). A double-byte
// character that would straddle a boundary starts the next piece, so that piece before
// it has 109 bytes. The text is first cut to 1023 bytes, also on a character boundary.
std::string wrapMessageText(const char* text);

}  // namespace host_commands
