/*
 * Tests CopyErrorText, which copies a message into a caller's buffer of errLen bytes: at most
 * errLen minus one characters and then a NUL, nothing written past errLen, and nothing at all when
 * the buffer is null or errLen is zero or negative.
 */
#include "bus/error_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(CopyErrorText, CutsAtErrLenMinusOne) {
  std::string message(40, 'm');
  // The buffer is two bytes longer than the errLen passed and is prefilled with '#', so any write
  // past errLen would show at err[10].
  char err[12];
  std::memset(err, '#', sizeof err);
  CopyErrorText(message.c_str(), err, 10);
  EXPECT_EQ(std::string(err), std::string(9, 'm'));
  EXPECT_EQ(err[9], '\0');
  EXPECT_EQ(err[10], '#') << "nothing written past errLen";
}

TEST(CopyErrorText, ShortTextFitsWhole) {
  char err[16];
  CopyErrorText("abc", err, sizeof err);
  EXPECT_STREQ(err, "abc");
}

TEST(CopyErrorText, NullBufferOrNonPositiveLengthWritesNothing) {
  char err[4] = {'x', 'y', 'z', '\0'};
  for (int len : {0, -1, -100}) {
    CopyErrorText("text", err, len);
    EXPECT_STREQ(err, "xyz") << len;
  }
  CopyErrorText("text", nullptr, 10);  // must not crash
}

TEST(CopyErrorText, OneByteBufferGetsOnlyTheNul) {
  char err[2] = {'q', 'q'};
  CopyErrorText("text", err, 1);
  EXPECT_EQ(err[0], '\0');
  EXPECT_EQ(err[1], 'q');
}
