#include "host_commands/gbk_text.h"

#include <cstring>

namespace gbk {

std::size_t fittingLength(const char* text, std::size_t length, std::size_t maxBytes) {
  const std::size_t limit = length < maxBytes ? length : maxBytes;
  std::size_t at = 0;
  while (at < limit) {
    const std::size_t width = isLeadByte(static_cast<unsigned char>(text[at])) ? 2 : 1;
    if (at + width > limit) break;
    at += width;
  }
  return at;
}

std::string cut(const char* text, std::size_t maxBytes) {
  if (text == nullptr) return {};
  const std::size_t length = std::strlen(text);
  return std::string(text, fittingLength(text, length, maxBytes));
}

}  // namespace gbk
