// Byte-counted limits on GBK texts that never split a double-byte character.
#pragma once

#include <cstddef>
#include <string>

namespace gbk {

// A lead byte (0x81..0xFE) starts a double-byte character: it and the byte after it
// belong together, whatever that byte is.
inline bool isLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

// The length of the longest start of text[0..length) that is at most maxBytes long and
// ends on a character boundary (a lead byte whose partner lies beyond the limit, or is
// missing, is left out).
std::size_t fittingLength(const char* text, std::size_t length, std::size_t maxBytes);

// text cut to at most maxBytes bytes on a character boundary; null reads as "".
std::string cut(const char* text, std::size_t maxBytes);

}  // namespace gbk
