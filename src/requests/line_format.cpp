/*
 * Reads the "|"-separated line format. lineLength bounds every scan, and locateField walks the
 * separators one by one to find a single field. copyField, field and trimmedField turn that span
 * into text, with 0x01 turned back into "|". LineFields instead records every separator offset in
 * one pass, for callers that read many fields of one line; it uses SSE2 blocks, then eight-byte
 * words, then single bytes. statusOk, rowCount and functionNumber read fixed fields 4 and 5
 * through field.
 */
#include "requests/line_format.h"

#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "bus/error_text.h"
#include "requests/request_record.h"

namespace requests {

// memchr stops at the first zero byte within kLineMax bytes; a slot with no zero in that range
// counts as kLineMax long.
int lineLength(const char* line) {
  if (line == nullptr) return 0;
  const void* end = std::memchr(line, '\0', kLineMax);
  return end ? static_cast<int>(static_cast<const char*>(end) - line) : kLineMax;
}

// Every field, the last included, must be closed by a separator. In "A|BC|" field 2 is found at
// start 2, length 2, while "A|BC" has no field 2. Start and length are zeroed first, so a miss
// leaves both at 0.
bool locateField(const char* line, int n, int* start, int* length) {
  *start = 0;
  *length = 0;
  if (line == nullptr || n <= 0) return false;
  const int len = lineLength(line);
  int begin = 0;
  // Skips n - 1 separators, each search limited to the bytes left before lineLength.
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

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

void copyField(const char* text, int length, char* out, int outLen) {
  if (out == nullptr || outLen <= 0) return;
  // A negative length copies nothing and leaves out as an empty text.
  if (length > outLen - 1) length = outLen - 1;
  for (int i = 0; i < length; ++i) {
    out[i] = text[i] == kEscapedSeparator ? kSeparator : text[i];
  }
  out[length < 0 ? 0 : length] = '\0';
}

LineFields::LineFields(const char* line) {
  // ends_[0] is set before the null check, so a null line still gives count 0 and empty fields.
  ends_[0] = -1;
  if (line == nullptr) return;
  line_ = line;
  const int length = lineLength(line);
  // Quote lines are decoded by the thousand and this scan is much of it: the separators
  // are found sixteen bytes at a time (eight without SSE2), each one costs a single
  // store of its offset, and the count is checked once per block (the table has room
  // for the block that passes kMaxFields).
  int* const ends = ends_;
  int count = 0;
  int i = 0;
#if defined(__SSE2__)
  const __m128i separators = _mm_set1_epi8(kSeparator);
  // Thirty-two bytes a step while the line has them, then sixteen.
  for (; i + 32 <= length && count < kMaxFields; i += 32) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + i));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + i + 16));
    uint32_t hits = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, separators))) |
                    static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, separators))) << 16;
    // hits &= hits - 1 drops the lowest set bit, so each pass stores the next separator offset
    // from left to right. The upper half's mask sits in bits 16-31, so ctz gives its offset from i
    // directly.
    for (; hits != 0; hits &= hits - 1) ends[++count] = i + __builtin_ctz(hits);
  }
  for (; i + 16 <= length && count < kMaxFields; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + i));
    for (unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, separators)));
         hits != 0; hits &= hits - 1) {
      ends[++count] = i + __builtin_ctz(hits);
    }
  }
#endif
  // The high bit of each byte of the word that equals "|".
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  for (; i + 8 <= length && count < kMaxFields; i += 8) {
    uint64_t word;
    std::memcpy(&word, line + i, sizeof word);
    // XOR with the separator repeated in every byte turns each separator byte into zero. The next
    // line sets the top bit of exactly those zero bytes, and on a little-endian word ctzll >> 3
    // gives that byte's index.
    const uint64_t x = word ^ (kOnes * static_cast<unsigned char>(kSeparator));
    for (uint64_t hits = ~(((x & kLow7) + kLow7) | x) & ~kLow7; hits != 0; hits &= hits - 1) {
      ends[++count] = i + (__builtin_ctzll(hits) >> 3);
    }
  }
  // Bytes left over from the wider steps are checked one at a time, until the line ends or
  // kMaxFields separators are found.
  for (; i < length && count < kMaxFields; ++i) {
    if (line[i] == kSeparator) ends[++count] = i;
  }
  // A block may store offsets past kMaxFields; the count is cut back so operator[] never reaches
  // them.
  count_ = count < kMaxFields ? count : kMaxFields;
}

bool field(const char* line, int n, char* out, int outLen) {
  int start = 0;
  int length = 0;
  const bool found = locateField(line, n, &start, &length);
  // A missing field copies zero bytes from an empty text, so out becomes empty while the result
  // still reports the miss.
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
  // Trimming works on the located span before copying; when the field is missing, length is 0 and
  // both loops are skipped.
  while (length > 0 && isBlank(line[start])) {
    ++start;
    --length;
  }
  while (length > 0 && isBlank(line[start + length - 1])) --length;
  copyField(found ? line + start : "", length, out, outLen);
  return found;
}

bool statusOk(const char* line, char* err, int errLen, int messageField) {
  // Field 4 is compared whole, so texts such as " Y" or "YES" count as failure.
  const std::string status = field(line, 4);
  if (status == "Y" || status == "y") return true;
  CopyErrorText(field(line, messageField).c_str(), err, errLen);
  return false;
}

// An absent field reads as the empty text and gives 0; atol takes only the leading digits of a
// longer text.
long rowCount(const char* line) { return std::atol(field(line, 5).c_str()); }

long functionNumber(const char* line) { return std::atol(field(line, 4).c_str()); }

}  // namespace requests
