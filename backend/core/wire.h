// The back end's side of the wire: frames (a 12-byte header and a body of lines) and the
// lines themselves, written in the client's line format ("|" after every field, 0x01 for a
// "|" inside a field) and read with the client's own field splitting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "requests/line_format.h"

namespace backend {

// ---- frames ----

enum class FrameType : uint8_t {
  Login = 'L',
  Request = 'R',
  Answer = 'A',
  Push = 'P',
  Heartbeat = 'H',
  Command = 'C',
};

inline constexpr std::size_t kFrameHeaderSize = 12;
inline constexpr uint8_t kFlagRows = 1;             // answer: row lines follow the status line
inline constexpr uint32_t kMaxClientBody = 65536;   // a larger body from a client closes it
inline constexpr uint32_t kMaxServerBody = 4u << 20;

struct FrameHeader {
  uint32_t length = 0;
  FrameType type = FrameType::Heartbeat;
  uint8_t flags = 0;
  uint16_t reserved = 0;
  uint32_t number = 0;
};

// Appends a whole frame (header and body) to out.
void appendFrame(std::string& out, FrameType type, uint32_t number, std::string_view body,
                 uint8_t flags = 0);
std::string frame(FrameType type, uint32_t number, std::string_view body, uint8_t flags = 0);

FrameHeader decodeHeader(const unsigned char* bytes);

// Cuts frames out of a byte stream as it arrives.
class FrameReader {
 public:
  enum class Result { NeedMore, Frame, Error };

  explicit FrameReader(uint32_t maxBody) : maxBody_(maxBody) {}

  void feed(const char* data, std::size_t size) { buffer_.append(data, size); }
  // The next complete frame into header/body; Error when the header is not acceptable
  // (too long, reserved bits set) and the stream cannot be trusted any more.
  Result next(FrameHeader* header, std::string* body);
  std::size_t buffered() const { return buffer_.size() - start_; }

 private:
  uint32_t maxBody_;
  std::string buffer_;
  std::size_t start_ = 0;
};

// The lines of a body (each ended by "\n"; a last line without one counts too).
std::vector<std::string_view> splitLines(std::string_view body);

// ---- lines ----

inline constexpr std::size_t kLineMax = 1023;

// Builds one line field by field. Texts are cleaned (NUL, CR, LF and 0x01 become a blank)
// and "|" inside a field is written as 0x01, so a field never splits.
class LineWriter {
 public:
  LineWriter() { line_.reserve(256); }
  LineWriter& add(std::string_view text);
  LineWriter& add(const char* text) { return add(std::string_view(text ? text : "")); }
  LineWriter& add(const std::string& text) { return add(std::string_view(text)); }
  LineWriter& add(long long value);
  LineWriter& add(int value) { return add(static_cast<long long>(value)); }
  LineWriter& add(long value) { return add(static_cast<long long>(value)); }
  LineWriter& add(unsigned value) { return add(static_cast<long long>(value)); }
  LineWriter& addEmpty(int count = 1);
  // Sets field n (1-based) of the line being built, padding with empty fields.
  LineWriter& at(int n, std::string_view text);
  int fieldCount() const { return count_; }
  // The line, cut to 1023 bytes at a field boundary when it is longer.
  std::string str() const;

 private:
  void append(std::string_view text);
  std::string line_;               // every field followed by its separator
  std::vector<std::size_t> ends_;  // where each field's separator stands
  int count_ = 0;
};

// The fields of one line, read as the client reads them (at most 1023 bytes, at most 64
// fields). A field the line does not have reads as "".
class LineReader {
 public:
  explicit LineReader(std::string_view line);
  LineReader(const LineReader&) = delete;  // the fields point into the copy of the line
  LineReader& operator=(const LineReader&) = delete;
  int count() const { return fields_.count(); }
  std::string text(int n) const;     // 0x01 turned back into "|"
  std::string trimmed(int n) const;  // without leading and trailing blanks and tabs
  long long integer(int n) const;    // strtoll of the trimmed text; 0 when it is no number
  bool isInteger(int n) const;       // the whole trimmed text is an optional sign and digits

 private:
  std::string line_;  // terminated copy: the client's reader needs a NUL
  requests::LineFields fields_;
};

// Text helpers.
std::string trim(std::string_view text);
bool isDigits(std::string_view text);

}  // namespace backend
