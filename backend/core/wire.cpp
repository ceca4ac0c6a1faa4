/*
 * Encodes and decodes the back end's frames, and builds and reads the lines in their bodies. A
 * frame is a 12-byte header followed by the body; the header holds the body length, type, flags,
 * two reserved zero bytes and a number, with multi-byte values big-endian. appendFrame writes a
 * frame, and FrameReader::next cuts frames back out of the bytes fed so far. LineWriter keeps each
 * field's separator position in ends_, so at can replace a field in place and str can cut at a
 * field boundary. LineReader hands a NUL-terminated copy of the line to the client's field
 * splitter and undoes the separator escaping.
 */
#include "backend/core/wire.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace backend {

namespace {

// Writes v most significant byte first; getU32 reads the same order back.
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
  // The two reserved bytes are written as zero, which FrameReader::next demands of every incoming
  // header.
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
  // Nothing is consumed until a whole frame is buffered, so a partial header or body waits for
  // more feed calls.
  if (buffered() < kFrameHeaderSize) return Result::NeedMore;
  const auto* bytes = reinterpret_cast<const unsigned char*>(buffer_.data() + start_);
  const FrameHeader h = decodeHeader(bytes);
  // The length is checked before waiting for the body, so an oversized header fails at once
  // instead of buffering a body of up to four gigabytes.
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
  // "a\n\nb" gives "a", "" and "b". A trailing "\n" adds no empty line, and an empty body gives no
  // lines.
  while (begin < body.size()) {
    std::size_t end = body.find('\n', begin);
    if (end == std::string_view::npos) end = body.size();
    lines.push_back(body.substr(begin, end - begin));
    begin = end + 1;
  }
  return lines;
}

void LineWriter::append(std::string_view text) {
  for (char c : text) {
    // The escaped separator is blanked before "|" is turned into it, so on reading back every
    // escaped separator stands for a "|" in the text.
    if (c == '\0' || c == '\r' || c == '\n' || c == requests::kEscapedSeparator) c = ' ';
    if (c == requests::kSeparator) c = requests::kEscapedSeparator;
    line_.push_back(c);
  }
}

LineWriter& LineWriter::add(std::string_view text) {
  append(text);
  // ends_ records the separator's index before it is pushed, so count_ and ends_.size() stay
  // equal.
  ends_.push_back(line_.size());
  line_.push_back(requests::kSeparator);
  ++count_;
  return *this;
}

LineWriter& LineWriter::add(long long value) {
  // 24 bytes hold the longest %lld text, which is 20 characters, plus the NUL.
  char text[24];
  const int n = std::snprintf(text, sizeof text, "%lld", value);
  return add(std::string_view(text, static_cast<std::size_t>(n)));
}

LineWriter& LineWriter::addEmpty(int count) {
  for (int i = 0; i < count; ++i) add(std::string_view());
  return *this;
}

LineWriter& LineWriter::at(int n, std::string_view text) {
  while (count_ < n - 1) addEmpty();
  if (count_ == n - 1) return add(text);
  if (n >= 1) {
    // Replaces field n: the rest of the line moves.
    const std::size_t begin = n == 1 ? 0 : ends_[static_cast<std::size_t>(n - 2)] + 1;
    const std::size_t end = ends_[static_cast<std::size_t>(n - 1)];
    const std::string tail = line_.substr(end);
    line_.resize(begin);
    append(text);
    const std::ptrdiff_t shift = static_cast<std::ptrdiff_t>(line_.size()) - static_cast<std::ptrdiff_t>(end);
    line_ += tail;
    for (std::size_t k = static_cast<std::size_t>(n - 1); k < ends_.size(); ++k) {
      ends_[k] = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(ends_[k]) + shift);
    }
  }
  return *this;
}

std::string LineWriter::str() const {
  if (line_.size() <= kLineMax) return line_;
  // The longest run of whole fields that fits.
  std::size_t cut = 0;
  for (std::size_t end : ends_) {
    // Keeps the fields whose separator lies within the first 1023 bytes; if even the first field
    // is too long, cut stays 0 and the result is empty.
    if (end + 1 > kLineMax) break;
    cut = end + 1;
  }
  return line_.substr(0, cut);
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
  // At most 18 digits, so the value always fits in a long long for integer. A lone sign leaves an
  // empty text, which isDigits rejects.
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
