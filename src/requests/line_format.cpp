#include "requests/line_format.h"

#include <cstdlib>
#include <cstring>

#include "bus/error_text.h"
#include "requests/request_record.h"

namespace requests {

int lineLength(const char* line) {
  if (line == nullptr) return 0;
  const void* end = std::memchr(line, '\0', kLineMax);
  return end ? static_cast<int>(static_cast<const char*>(end) - line) : kLineMax;
}

bool locateField(const char* line, int n, int* start, int* length) {
  *start = 0;
  *length = 0;
  if (line == nullptr || n <= 0) return false;
  const int len = lineLength(line);
  int begin = 0;
  for (int k = 1; k < n; ++k) {
    const void* sep = std::memchr(line + begin, kSeparator, static_cast<std::size_t>(len - begin));
    if (sep == nullptr) return false;
    begin = static_cast<int>(static_cast<const char*>(sep) - line) + 1;
  }
  const void* sep = std::memchr(line + begin, kSeparator, static_cast<std::size_t>(len - begin));
  if (sep == nullptr) return false;
  *start = begin;
  *length = static_cast<int>(static_cast<const char*>(sep) - line) - begin;
  return true;
}

namespace {

// Copies [text, text+length) into out with 0x01 restored to "|".
void copyField(const char* text, int length, char* out, int outLen) {
  if (out == nullptr || outLen <= 0) return;
  if (length > outLen - 1) length = outLen - 1;
  for (int i = 0; i < length; ++i) {
    out[i] = text[i] == kEscapedSeparator ? kSeparator : text[i];
  }
  out[length < 0 ? 0 : length] = '\0';
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

bool field(const char* line, int n, char* out, int outLen) {
  int start = 0;
  int length = 0;
  const bool found = locateField(line, n, &start, &length);
  copyField(found ? line + start : "", length, out, outLen);
  return found;
}

std::string field(const char* line, int n) {
  int start = 0;
  int length = 0;
  if (!locateField(line, n, &start, &length)) return std::string();
  std::string text(line + start, static_cast<std::size_t>(length));
  for (char& c : text) {
    if (c == kEscapedSeparator) c = kSeparator;
  }
  return text;
}

bool trimmedField(const char* line, int n, char* out, int outLen) {
  int start = 0;
  int length = 0;
  const bool found = locateField(line, n, &start, &length);
  while (length > 0 && isBlank(line[start])) {
    ++start;
    --length;
  }
  while (length > 0 && isBlank(line[start + length - 1])) --length;
  copyField(found ? line + start : "", length, out, outLen);
  return found;
}

bool statusOk(const char* line, char* err, int errLen, int messageField) {
  const std::string status = field(line, 4);
  if (status == "Y" || status == "y") return true;
  CopyErrorText(field(line, messageField).c_str(), err, errLen);
  return false;
}

long rowCount(const char* line) { return std::atol(field(line, 5).c_str()); }

long functionNumber(const char* line) { return std::atol(field(line, 4).c_str()); }

}  // namespace requests
