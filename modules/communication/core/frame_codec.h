// The client's side of the back end's framing: a 12-byte header (body length, type,
// flags, a reserved word, a number; big-endian) and a body of lines each ended by a line
// feed. Frames are cut out of the byte stream as it arrives; a header that cannot be
// trusted (body too long, reserved word set) makes the stream unusable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace comm_core {

enum class FrameType : uint8_t {
  Login = 'L',
  Request = 'R',
  Answer = 'A',
  Push = 'P',
  Heartbeat = 'H',
};

inline constexpr std::size_t kFrameHeaderSize = 12;
inline constexpr uint8_t kFlagRows = 1;                   // answer: row lines follow
inline constexpr uint32_t kMaxServerBody = 4u << 20;      // the server never sends more
inline constexpr std::size_t kLineMax = 1023;             // a line slot holds 1023 bytes

struct FrameHeader {
  uint32_t length = 0;
  uint8_t type = 0;
  uint8_t flags = 0;
  uint16_t reserved = 0;
  uint32_t number = 0;
};

// A whole frame: header and body.
std::string EncodeFrame(FrameType type, uint32_t number, std::string_view body, uint8_t flags = 0);
FrameHeader DecodeHeader(const unsigned char* bytes);

class FrameSplitter {
 public:
  enum class Result { NeedMore, Frame, Broken };

  explicit FrameSplitter(uint32_t maxBody = kMaxServerBody) : maxBody_(maxBody) {}

  void Feed(const char* data, std::size_t size);
  // The next complete frame; Broken once a header is unacceptable (and from then on).
  Result Next(FrameHeader* header, std::string* body);
  void Reset();

 private:
  uint32_t maxBody_;
  std::string buffer_;
  std::size_t start_ = 0;
  bool broken_ = false;
};

// The lines of a body as the client keeps them: split at line feeds (a last line without
// one counts too), each cut to 1023 bytes, NUL and carriage return turned into blanks so
// that a line stays one C text.
std::vector<std::string> BodyLines(std::string_view body);

}  // namespace comm_core
