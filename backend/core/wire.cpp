#include "backend/core/wire.h"

#include <cstdlib>
#include <cstring>

namespace backend {

namespace {

void putU32(std::string& out, uint32_t v) {
  const char bytes[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                         static_cast<char>(v >> 8), static_cast<char>(v)};
  out.append(bytes, 4);
}

uint32_t getU32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

void appendFrame(std::string& out, FrameType type, uint32_t number, std::string_view body,
                 uint8_t flags) {
  putU32(out, static_cast<uint32_t>(body.size()));
  out.push_back(static_cast<char>(type));
  out.push_back(static_cast<char>(flags));
  out.push_back('\0');
  out.push_back('\0');
  putU32(out, number);
  out.append(body.data(), body.size());
}

std::string frame(FrameType type, uint32_t number, std::string_view body, uint8_t flags) {
  std::string out;
  out.reserve(kFrameHeaderSize + body.size());
  appendFrame(out, type, number, body, flags);
  return out;
}

FrameHeader decodeHeader(const unsigned char* bytes) {
  FrameHeader h;
  h.length = getU32(bytes);
  h.type = static_cast<FrameType>(bytes[4]);
  h.flags = bytes[5];
  h.reserved = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
  h.number = getU32(bytes + 8);
  return h;
}

FrameReader::Result FrameReader::next(FrameHeader* header, std::string* body) {
  if (buffered() < kFrameHeaderSize) return Result::NeedMore;
  const auto* bytes = reinterpret_cast<const unsigned char*>(buffer_.data() + start_);
  const FrameHeader h = decodeHeader(bytes);
  if (h.length > maxBody_ || h.reserved != 0) return Result::Error;
  if (buffered() < kFrameHeaderSize + h.length) return Result::NeedMore;
  *header = h;
  body->assign(buffer_.data() + start_ + kFrameHeaderSize, h.length);
  start_ += kFrameHeaderSize + h.length;
  // Drop what was consumed once it is most of the buffer (keeps the copying linear).
  if (start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  } else if (start_ > 65536 && start_ * 2 > buffer_.size()) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  return Result::Frame;
}

std::vector<std::string_view> splitLines(std::string_view body) {
  std::vector<std::string_view> lines;
  std::size_t begin = 0;
  while (begin < body.size()) {
    std::size_t end = body.find('\n', begin);
    if (end == std::string_view::npos) end = body.size();
    lines.push_back(body.substr(begin, end - begin));
    begin = end + 1;
  }
  return lines;
}

LineWriter& LineWriter::add(std::string_view text) {
  std::string field;
  field.reserve(text.size());
  for (char c : text) {
    if (c == '\0' || c == '\r' || c == '\n' || c == requests::kEscapedSeparator) c = ' ';
    if (c == requests::kSeparator) c = requests::kEscapedSeparator;
    field.push_back(c);
  }
  fields_.push_back(std::move(field));
  ++count_;
  return *this;
}

LineWriter& LineWriter::add(long long value) { return add(std::to_string(value)); }

LineWriter& LineWriter::addEmpty(int count) {
  for (int i = 0; i < count; ++i) add(std::string_view());
  return *this;
}

LineWriter& LineWriter::at(int n, std::string_view text) {
  while (count_ < n - 1) addEmpty();
  if (count_ == n - 1) return add(text);
  if (n >= 1) {
    LineWriter one;
    one.add(text);
    fields_[static_cast<std::size_t>(n - 1)] = std::move(one.fields_[0]);
  }
  return *this;
}

std::string LineWriter::str() const {
  std::string line;
  for (const std::string& f : fields_) {
    if (line.size() + f.size() + 1 > kLineMax) break;
    line += f;
    line += requests::kSeparator;
  }
  return line;
}

LineReader::LineReader(std::string_view line)
    : line_(line.substr(0, kLineMax)), fields_(line_.c_str()) {}

std::string LineReader::text(int n) const {
  const requests::FieldSpan f = fields_[n];
  std::string out(f.begin, static_cast<std::size_t>(f.length));
  for (char& c : out) {
    if (c == requests::kEscapedSeparator) c = requests::kSeparator;
  }
  return out;
}

std::string LineReader::trimmed(int n) const { return trim(text(n)); }

long long LineReader::integer(int n) const {
  const std::string t = trimmed(n);
  return std::strtoll(t.c_str(), nullptr, 10);
}

bool LineReader::isInteger(int n) const {
  std::string t = trimmed(n);
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) t.erase(0, 1);
  return isDigits(t) && t.size() <= 18;
}

std::string trim(std::string_view text) {
  std::size_t b = 0;
  std::size_t e = text.size();
  while (b < e && isBlank(text[b])) ++b;
  while (e > b && isBlank(text[e - 1])) --e;
  return std::string(text.substr(b, e - b));
}

bool isDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace backend
