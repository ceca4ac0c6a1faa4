// The client's framing against the back end's: what one side writes the other reads,
// split anywhere, and both refuse the same broken headers.
#include <gtest/gtest.h>

#include <string>

#include "backend/core/wire.h"
#include "modules/communication/core/frame_codec.h"

namespace {

// The server side frames this body with its rows flag; the client must read back its own rows-flag
// constant, which ties the two flag definitions together.
TEST(WireCrossCheck, FramesOfEitherSideReadOnTheOther) {
  const std::string body = "A|5008|7|Y|2|\n5008|1|2|cu2507|\n5008|2|2|al2507|\n";
  const std::string fromServer = backend::frame(backend::FrameType::Answer, 7, body, backend::kFlagRows);
  // Fed one byte at a time, the client's splitter yields exactly that frame.
  comm_core::FrameSplitter splitter;
  comm_core::FrameHeader header;
  std::string read;
  int frames = 0;
  // Two copies back to back, fed one byte at a time: each frame is completed only by its last
  // byte, the second must start cleanly after the first, and the inner loop drains every frame a
  // feed completes.
  for (char byte : fromServer + fromServer) {
    splitter.Feed(&byte, 1);
    while (splitter.Next(&header, &read) == comm_core::FrameSplitter::Result::Frame) {
      ++frames;
      EXPECT_EQ(header.type, 'A');
      EXPECT_EQ(header.number, 7u);
      EXPECT_EQ(header.flags, comm_core::kFlagRows);
      EXPECT_EQ(read, body);
    }
  }
  EXPECT_EQ(frames, 2);

  const std::string fromClient = comm_core::EncodeFrame(comm_core::FrameType::Request, 4711, "R|mac|1|5122|");
  // The client's encoding must equal the server's byte for byte, not merely decode to the same
  // thing.
  EXPECT_EQ(fromClient, backend::frame(backend::FrameType::Request, 4711, "R|mac|1|5122|"));
  // The reader is given the server's limit on client bodies, so the short request must fall within
  // it.
  backend::FrameReader reader(backend::kMaxClientBody);
  reader.feed(fromClient.data(), fromClient.size());
  backend::FrameHeader serverHeader;
  std::string serverBody;
  ASSERT_EQ(reader.next(&serverHeader, &serverBody), backend::FrameReader::Result::Frame);
  EXPECT_EQ(serverHeader.number, 4711u);
  EXPECT_EQ(serverBody, "R|mac|1|5122|");
}

TEST(WireCrossCheck, BrokenHeadersAreRefusedAndStayRefused) {
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"longer than the server may send", std::string("\x00\x40\x00\x01P\x00\x00\x00\x00\x00\x00\x01", 12)},
      {"reserved word set", std::string("\x00\x00\x00\x00H\x00\x00\x01\x00\x00\x00\x00", 12)},
  };
  for (const Case& c : cases) {
    comm_core::FrameSplitter splitter;
    splitter.Feed(c.bytes.data(), c.bytes.size());
    comm_core::FrameHeader header;
    std::string body;
    EXPECT_EQ(splitter.Next(&header, &body), comm_core::FrameSplitter::Result::Broken) << c.what;
    const std::string good = comm_core::EncodeFrame(comm_core::FrameType::Heartbeat, 0, "");
    // A well-formed heartbeat fed after the broken header must still read as Broken: once refused,
    // the splitter stays refused.
    splitter.Feed(good.data(), good.size());
    EXPECT_EQ(splitter.Next(&header, &body), comm_core::FrameSplitter::Result::Broken) << c.what;
  }
}

TEST(WireCrossCheck, BodyLinesAreCutToASlotAndKeepNoNul) {
  // The first line holds a NUL and a carriage return, the second 1500 bytes, and the third ends
  // without a newline.
  const std::string body = std::string("a\0b\r", 4) + "\n" + std::string(1500, 'x') + "\nlast";
  const auto lines = comm_core::BodyLines(body);
  ASSERT_EQ(lines.size(), 3u);
  // The NUL and the carriage return each come back as a space.
  EXPECT_EQ(lines[0], "a b ");
  // The 1500-byte line is cut to 1023 bytes, and the unterminated last line still counts as a
  // line.
  EXPECT_EQ(lines[1], std::string(1023, 'x'));
  EXPECT_EQ(lines[2], "last");
}

}  // namespace
