// The line wrapping of "_ShowMessageBox": single-byte texts wrap every 110 bytes, and a
// double-byte character never straddles a line break.
#include <gtest/gtest.h>

#include <string>

#include "host_commands/gbk_text.h"
#include "host_commands/message_wrap.h"

namespace {

using host_commands::wrapMessageText;

// "中" in GBK.
const std::string kWide = "\xD6\xD0";

std::string Repeat(const std::string& piece, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += piece;
  return s;
}

// Every line of the wrapped text is whole GBK: no lead byte at a line's end.
void ExpectWholeCharacters(const std::string& wrapped, const std::string& name) {
  std::size_t at = 0;
  while (at < wrapped.size()) {
    if (gbk::isLeadByte(static_cast<unsigned char>(wrapped[at]))) {
      ASSERT_LT(at + 1, wrapped.size()) << name << ": lead byte at the end";
      EXPECT_NE(wrapped[at + 1], '\n') << name << ": character split at " << at;
      at += 2;
    } else {
      ++at;
    }
  }
}

TEST(MessageWrap, SingleByteTextsWrapEvery110Bytes) {
  const std::string a110(110, 'a');
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  } cases[] = {
      {"empty", "", ""},
      {"110 bytes unchanged", a110, a110},
      {"111 bytes", a110 + "b", a110 + "\nb"},
      {"220 bytes end with a break", a110 + a110, a110 + "\n" + a110 + "\n"},
      {"a line feed inside counts as a byte", std::string(60, 'x') + "\n" + std::string(60, 'y'),
       std::string(60, 'x') + "\n" + std::string(49, 'y') + "\n" + std::string(11, 'y')},
      {"1023 bytes: nine breaks", std::string(1023, 'q'),
       Repeat(std::string(110, 'q') + "\n", 9) + std::string(33, 'q')},
      {"longer than 1023 bytes: cut first", std::string(1500, 'q'),
       Repeat(std::string(110, 'q') + "\n", 9) + std::string(33, 'q')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wrapMessageText(c.text.c_str()), c.expected) << c.name;
  }
  EXPECT_EQ(wrapMessageText(nullptr), "");
}

TEST(MessageWrap, DoubleByteCharactersStartTheNextLineInsteadOfBeingSplit) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  } cases[] = {
      // 109 single bytes, then a character on bytes 109 and 110: the first line has 109.
      {"straddling the first boundary", std::string(109, 'a') + kWide + "bc",
       std::string(109, 'a') + "\n" + kWide + "bc"},
      // Even alignment: every boundary falls between characters, lines of 110 bytes.
      {"aligned Chinese text", Repeat(kWide, 60),
       Repeat(kWide, 55) + "\n" + Repeat(kWide, 5)},
      // One leading byte shifts every character: each line ends one byte early.
      {"shifted Chinese text", "x" + Repeat(kWide, 120),
       "x" + Repeat(kWide, 54) + "\n" + Repeat(kWide, 55) + "\n" + Repeat(kWide, 11)},
      // GBK trail bytes may look like ASCII ("@" here): they stay with their lead byte.
      {"trail byte in the ASCII range", std::string(109, 'a') + "\x81\x40" + "z",
       std::string(109, 'a') + "\n\x81\x40z"},
      // 111 bytes whose last character straddles: 109, break, the last 2 bytes.
      {"111 bytes ending in a straddling character", std::string(109, 'a') + kWide,
       std::string(109, 'a') + "\n" + kWide},
  };
  for (const Case& c : cases) {
    const std::string wrapped = wrapMessageText(c.text.c_str());
    EXPECT_EQ(wrapped, c.expected) << c.name;
    ExpectWholeCharacters(wrapped, c.name);
  }
}

TEST(MessageWrap, LongChineseTextStaysWithinTheBoxLimits) {
  // 1023 bytes of shifted Chinese text: lines of at most 110 bytes, at most nine breaks,
  // every character whole, nothing lost but what lies beyond 1023 bytes.
  const std::string text = "x" + Repeat(kWide, 600);
  const std::string wrapped = wrapMessageText(text.c_str());
  ExpectWholeCharacters(wrapped, "long");
  int breaks = 0;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i <= wrapped.size(); ++i) {
    if (i == wrapped.size() || wrapped[i] == '\n') {
      EXPECT_LE(i - lineStart, 110u);
      if (i < wrapped.size()) ++breaks;
      lineStart = i + 1;
    }
  }
  EXPECT_LE(breaks, 9);
  std::string joined;
  for (char ch : wrapped)
    if (ch != '\n') joined += ch;
  EXPECT_EQ(joined, text.substr(0, 1023)) << "the cut at 1023 bytes falls between characters";
}

TEST(GbkText, CutNeverLeavesALoneLeadByte) {
  EXPECT_EQ(gbk::cut("ab\xD6\xD0", 3), "ab");
  EXPECT_EQ(gbk::cut("ab\xD6\xD0", 4), "ab\xD6\xD0");
  EXPECT_EQ(gbk::cut("ab\xD6", 10), "ab") << "a lead byte without its partner";
  EXPECT_EQ(gbk::cut(nullptr, 10), "");
}

}  // namespace
