/*
 * Formats printf-style in two passes: vsnprintf with a null buffer measures, then writes into a
 * string of that length; an empty or failed result gives an empty string.
 */
#include "modules/vendrix/text_format.h"

#include <cstdarg>
#include <cstdio>

namespace vendrix {

std::string FormatText(const char* pattern, ...) {
  va_list args;
  va_start(args, pattern);
  va_list measure;
  // The measuring call consumes its own copy of the arguments.
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, pattern, measure);
  va_end(measure);
  std::string text;
  if (length > 0) {
    text.resize(static_cast<std::size_t>(length));
    std::vsnprintf(text.data(), text.size() + 1, pattern, args);
  }
  va_end(args);
  return text;
}

}  // namespace vendrix
