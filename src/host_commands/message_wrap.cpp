#include "host_commands/message_wrap.h"

#include <cstring>

#include "host_commands/gbk_text.h"

namespace host_commands {

std::string wrapMessageText(const char* text) {
  const std::string whole = gbk::cut(text, kWrapTextLimit);
  if (whole.size() <= kWrapWidth) return whole;
  std::string wrapped;
  wrapped.reserve(whole.size() + whole.size() / (kWrapWidth - 1) + 1);
  std::size_t at = 0;
  while (whole.size() - at >= kWrapWidth) {
    const std::size_t piece = gbk::fittingLength(whole.data() + at, whole.size() - at, kWrapWidth);
    wrapped.append(whole, at, piece);
    wrapped.push_back('\n');
    at += piece;
  }
  wrapped.append(whole, at, std::string::npos);
  return wrapped;
}

}  // namespace host_commands
