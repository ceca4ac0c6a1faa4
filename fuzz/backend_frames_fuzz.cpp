// The back end's frame reader and the line reading of the frames' bodies.
// - However the stream arrives (whole, byte by byte, in pieces of seven), the reader cuts
//   the same frames and stops at the same place: an error exactly where a header claims
//   a body above the limit or sets the reserved word, otherwise waiting for more.
// - Every frame written again is the bytes it was cut from.
// - A body's lines joined by line feeds give the body back.
// - A line's fields, written again with the line writer and read back, are the same
//   fields (the writer turns a CR into a blank, as it cleans every text it sends).
//
// Input: the byte stream of one connection.
#include <cstdint>
#include <string>
#include <vector>

#include "backend/core/wire.h"
#include "fuzz/fuzz_support.h"

namespace {

using backend::FrameHeader;
using backend::FrameReader;

struct Cut {
  std::vector<std::string> frames;  // each written again
  std::vector<std::string> bodies;
  bool error = false;
};

Cut cutFrames(const std::string& stream, std::size_t piece, uint32_t maxBody) {
  Cut cut;
  FrameReader reader(maxBody);
  std::size_t fed = 0;
  while (true) {
    FrameHeader header;
    std::string body;
    const FrameReader::Result result = reader.next(&header, &body);
    if (result == FrameReader::Result::Error) {
      cut.error = true;
      return cut;
    }
    if (result == FrameReader::Result::Frame) {
      FUZZ_CHECK(body.size() == header.length, "the body has the header's length");
      cut.frames.push_back(backend::frame(header.type, header.number, body, header.flags));
      cut.bodies.push_back(body);
      continue;
    }
    if (fed == stream.size()) return cut;
    const std::size_t n = std::min(piece, stream.size() - fed);
    reader.feed(stream.data() + fed, n);
    fed += n;
  }
}

void checkLine(std::string_view line) {
  const backend::LineReader read(line);
  FUZZ_CHECK(read.count() >= 0 && read.count() <= 64, "at most 64 fields");
  backend::LineWriter writer;
  for (int n = 1; n <= read.count(); ++n) writer.add(read.text(n));
  // Fields the reader never reads stay "" however the line ends.
  FUZZ_CHECK(read.text(read.count() + 1).empty() && read.text(0).empty(), "a missing field reads as empty");
  read.trimmed(1);
  read.integer(1);
  read.isInteger(1);
  if (line.find('\0') != std::string_view::npos || line.size() > backend::kLineMax) return;
  const std::string again = writer.str();
  const backend::LineReader reread(again);
  FUZZ_CHECK(reread.count() == read.count(),
             "written again, " + std::to_string(reread.count()) + " fields instead of " +
                 std::to_string(read.count()) + ": " + fuzz::shown(std::string(line)));
  for (int n = 1; n <= read.count(); ++n) {
    std::string expected = read.text(n);
    for (char& c : expected) {
      if (c == '\r') c = ' ';
    }
    FUZZ_CHECK(reread.text(n) == expected, "field " + std::to_string(n) + " written again reads " +
                                               fuzz::shown(reread.text(n)) + " instead of " + fuzz::shown(expected));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string stream(reinterpret_cast<const char*>(data), size);
  for (uint32_t maxBody : {backend::kMaxClientBody, uint32_t{64}}) {
    const Cut whole = cutFrames(stream, stream.size() + 1, maxBody);
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}}) {
      const Cut pieces = cutFrames(stream, piece, maxBody);
      FUZZ_CHECK(pieces.frames == whole.frames && pieces.error == whole.error,
                 "the stream cut differently in pieces of " + std::to_string(piece));
    }
    std::string joined;
    for (const std::string& f : whole.frames) joined += f;
    FUZZ_CHECK(stream.compare(0, joined.size(), joined) == 0, "frames written again differ from the stream");
    const std::string rest = stream.substr(joined.size());
    bool bad = false;
    if (rest.size() >= backend::kFrameHeaderSize) {
      const FrameHeader h = backend::decodeHeader(reinterpret_cast<const unsigned char*>(rest.data()));
      bad = h.length > maxBody || h.reserved != 0;
      FUZZ_CHECK(bad || rest.size() < backend::kFrameHeaderSize + h.length, "a whole frame left in the stream");
    }
    FUZZ_CHECK(whole.error == bad, whole.error ? "an acceptable header refused" : "a bad header accepted");
  }

  for (const std::string& body : cutFrames(stream, stream.size() + 1, backend::kMaxClientBody).bodies) {
    const std::vector<std::string_view> lines = backend::splitLines(body);
    std::string joined;
    for (std::string_view line : lines) {
      FUZZ_CHECK(line.find('\n') == std::string_view::npos, "a line holds no line feed");
      joined.append(line.data(), line.size());
      joined += '\n';
    }
    FUZZ_CHECK(joined == body || joined == body + "\n", "the lines joined differ from the body");
    for (std::string_view line : lines) checkLine(line);
  }
  return 0;
}
