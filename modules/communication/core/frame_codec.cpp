/*
 * Turns frames into bytes and back. EncodeFrame writes the 12-byte big-endian header in front of
 * the body, and DecodeHeader reads such a header. FrameSplitter gathers received bytes in one
 * buffer with a read offset and hands out one complete frame per Next call, until it meets a
 * header it rejects. BodyLines then splits an answer or push body into line texts of bounded size.
 */
#include "modules/communication/core/frame_codec.h"

#include <algorithm>

namespace comm_core {

namespace {

// Writes the most significant byte first. For example, 300 (0x0000012C) becomes the bytes 00 00 01
// 2C.
void PutU32(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v >> 24));
  out.push_back(static_cast<char>(v >> 16));
  out.push_back(static_cast<char>(v >> 8));
  out.push_back(static_cast<char>(v));
}

uint32_t GetU32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

}  // namespace

std::string EncodeFrame(FrameType type, uint32_t number, std::string_view body, uint8_t flags) {
  std::string out;
  out.reserve(kFrameHeaderSize + body.size());
  PutU32(out, static_cast<uint32_t>(body.size()));
  out.push_back(static_cast<char>(type));
  out.push_back(static_cast<char>(flags));
  // Bytes 6 and 7 are the reserved word and stay zero, because FrameSplitter::Next rejects any
  // frame whose reserved word is set.
  out.push_back('\0');
  out.push_back('\0');
  PutU32(out, number);
  out.append(body.data(), body.size());
  return out;
}

FrameHeader DecodeHeader(const unsigned char* bytes) {
  FrameHeader h;
  h.length = GetU32(bytes);
  h.type = bytes[4];
  h.flags = bytes[5];
  h.reserved = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
  h.number = GetU32(bytes + 8);
  return h;
}

void FrameSplitter::Feed(const char* data, std::size_t size) {
  if (!broken_) buffer_.append(data, size);
}

FrameSplitter::Result FrameSplitter::Next(FrameHeader* header, std::string* body) {
  if (broken_) return Result::Broken;
  const std::size_t buffered = buffer_.size() - start_;
  if (buffered < kFrameHeaderSize) return Result::NeedMore;
  const auto* bytes = reinterpret_cast<const unsigned char*>(buffer_.data() + start_);
  const FrameHeader h = DecodeHeader(bytes);
  // A rejected header clears the buffer and sets broken_. After that, Feed ignores new bytes and
  // every Next returns Broken until Reset is called.
  if (h.length > maxBody_ || h.reserved != 0) {
    broken_ = true;
    buffer_.clear();
    start_ = 0;
    return Result::Broken;
  }
  // Example: a 20-byte body needs 32 buffered bytes. With only 30 buffered, nothing is consumed
  // and the same header is decoded again on the next call.
  if (buffered < kFrameHeaderSize + h.length) return Result::NeedMore;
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

void FrameSplitter::Reset() {
  buffer_.clear();
  start_ = 0;
  broken_ = false;
}

std::vector<std::string> BodyLines(std::string_view body) {
  std::vector<std::string> lines;
  std::size_t begin = 0;
  while (begin < body.size()) {
    std::size_t end = body.find('\n', begin);
    if (end == std::string_view::npos) end = body.size();
    // The loop moves past each line feed, so a body ending in a line feed adds no trailing empty
    // line. An empty line between two feeds stays as an empty string.
    std::string line(body.substr(begin, std::min(end - begin, kLineMax)));
    for (char& c : line) {
      if (c == '\0' || c == '\r') c = ' ';
    }
    lines.push_back(std::move(line));
    begin = end + 1;
  }
  return lines;
}

}  // namespace comm_core
