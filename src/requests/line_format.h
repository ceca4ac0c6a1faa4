// The text format of request, reply and push lines: fields separated and ended by "|",
// numbered from 1, byte 0x01 standing for "|" inside a field. A line is read at most
// up to its 1023rd byte, so a line slot without a terminating zero is never overrun.
#pragma once

#include <cstdint>
#include <string>

namespace requests {

inline constexpr char kSeparator = '|';
inline constexpr char kEscapedSeparator = '\x01';

// Length of a line, at most 1023 (the rest of a 1024-byte slot is never looked at).
int lineLength(const char* line);

// Copies field n (1-based) of the line into out (at most outLen - 1 bytes, always
// terminated when outLen > 0), with every 0x01 turned back into "|". A field that the
// line does not have (fewer than n separators, n <= 0, null line) reads as empty and the
// result is false.
bool field(const char* line, int n, char* out, int outLen);
std::string field(const char* line, int n);

// As field, with leading and trailing blanks and tabs removed (the form unpacked slots get).
bool trimmedField(const char* line, int n, char* out, int outLen);

// Field 4 equal to "Y" or "y": true. Otherwise field messageField goes into err
// (CopyErrorText rules) and the result is false.
bool statusOk(const char* line, char* err, int errLen, int messageField = 6);

// Field 5 of a status line as a decimal integer (0 when absent).
long rowCount(const char* line);

// Field 4 of a pushed line as a decimal integer (0 when absent).
long functionNumber(const char* line);

// Copies length bytes of a field into out (at most outLen - 1 of them, always terminated
// when outLen > 0), with every 0x01 turned back into "|".
void copyField(const char* text, int length, char* out, int outLen);

// One field of a line: where it starts and how many bytes it has.
struct FieldSpan {
  const char* begin = "";
  int length = 0;
  const char* end() const { return begin + length; }
};

// The first kMaxFields fields of a line, located in one pass over it (bounded as
// lineLength), for readers that take many fields of the same line.
class LineFields {
 public:
  static constexpr int kMaxFields = 64;

  explicit LineFields(const char* line);

  int count() const { return count_; }
  // Field n (1-based); empty when the line does not have it.
  FieldSpan operator[](int n) const {
    if (n < 1 || n > count_) return FieldSpan();
    const int begin = ends_[n - 1] + 1;
    return FieldSpan{line_ + begin, ends_[n] - begin};
  }
  // Field n of a line known to have it (1 <= n <= count()).
  FieldSpan known(int n) const {
    const int begin = ends_[n - 1] + 1;
    return FieldSpan{line_ + begin, ends_[n] - begin};
  }

 private:
  // Only where each separator is (a table of offsets, not spans): the scan stores one
  // number per field. ends_[0] is -1, so that field n starts at ends_[n - 1] + 1. The
  // scan checks the count once per block of up to 32 bytes, so the table has room for
  // one block's separators past kMaxFields; count_ never counts them.
  static constexpr int kBlockRoom = 32;
  const char* line_ = "";
  int count_ = 0;
  int ends_[kMaxFields + 1 + kBlockRoom];
};

// Locates field n: start offset and length inside the line (bounded as lineLength).
// False when the line does not have the field.
bool locateField(const char* line, int n, int* start, int* length);

}  // namespace requests
