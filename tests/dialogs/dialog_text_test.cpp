// How the notice and announcement dialogs cut the back end's texts into rows: the row
// and piece widths, double-byte characters kept whole, and fields read no further than
// their width.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/dialog_text.h"

namespace {

using dialog_text::announcementPieces;
using dialog_text::noticeRows;

// One double-byte character, two bytes that a row or piece must keep together.
const std::string kWide = "\xD6\xD0";  // "中"

std::string Repeat(const std::string& piece, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += piece;
  return s;
}

// Only the row lengths, so a failure over long rows prints short numbers.
std::vector<std::size_t> Sizes(const std::vector<std::string>& rows) {
  std::vector<std::size_t> sizes;
  for (const auto& row : rows) sizes.push_back(row.size());
  return sizes;
}

// The text in a heap block of exactly `width` bytes with no terminator, so that a read
// past the field is caught by the sanitizer.
std::unique_ptr<char[]> Unterminated(const std::string& text) {
  // The block has no room for a terminator and ends exactly at the text.
  auto block = std::make_unique<char[]>(text.size());
  std::memcpy(block.get(), text.data(), text.size());
  return block;
}

TEST(NoticeRows, RowsEndAtLineFeedsAndAfterSixtyBytes) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> expected;
  } cases[] = {
      {"empty text: one empty row", "", {""}},
      {"150 single bytes", std::string(150, 'a'),
       {std::string(60, 'a'), std::string(60, 'a'), std::string(30, 'a')}},
      {"59 bytes and a double-byte character make 61", std::string(59, 'a') + kWide + "b",
       {std::string(59, 'a') + kWide, "b"}},
      {"line feeds end rows; a final one leaves an empty row", "ab\ncd\n", {"ab", "cd", ""}},
      {"a high byte before a plain byte stands alone", std::string(59, 'a') + "\xD6" + "b",
       {std::string(59, 'a') + "\xD6", "b"}},
      {"exactly 60 bytes then the terminator", std::string(60, 'z'), {std::string(60, 'z'), ""}},
      {"Chinese text: 30 characters a row", Repeat(kWide, 31), {Repeat(kWide, 30), kWide}},
  };
  // Rows hold 60 bytes, or 61 when the 60th byte begins a double-byte pair; a high byte followed
  // by a plain byte counts alone. A line feed ends a row and is dropped. Text ending with a line
  // feed, or exactly at a row's end, still yields a final empty row. Null and empty text give one
  // empty row.
  for (const Case& c : cases) EXPECT_EQ(noticeRows(c.text.c_str()), c.expected) << c.name;
  EXPECT_EQ(noticeRows(nullptr), std::vector<std::string>{""});
}

TEST(NoticeRows, AnUnterminatedFieldIsReadToItsWidthOnly) {
  auto plain = Unterminated(std::string(4096, 'a'));
  std::vector<std::size_t> expected(68, 60);
  expected.push_back(16);
  // 4096 bytes make 68 rows of 60 (4080 bytes) and a last row of 16.
  EXPECT_EQ(Sizes(noticeRows(plain.get(), 4096)), expected);

  // A high byte in the field's last place has no partner inside the field.
  auto wide = Unterminated(std::string(4095, 'a') + "\xD6");
  const auto rows = noticeRows(wide.get(), 4096);
  ASSERT_FALSE(rows.empty());
  // The width limit ends the last row at the unpaired high byte: 4080 bytes in full rows, then 15
  // plus that byte.
  EXPECT_EQ(rows.back(), std::string(15, 'a') + "\xD6");
}

TEST(AnnouncementPieces, FiftyBytesAPieceAndDoubleByteCharactersKeptWhole) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> expected;
  } cases[] = {
      {"120 single bytes", std::string(120, 'a'),
       {std::string(50, 'a'), std::string(50, 'a'), std::string(20, 'a')}},
      {"empty text: one empty piece", "", {""}},
      {"an odd count takes one more byte", std::string(49, 'a') + kWide + std::string(10, 'b'),
       {std::string(49, 'a') + kWide, std::string(10, 'b')}},
      {"Chinese text: 25 characters a piece", Repeat(kWide, 26), {Repeat(kWide, 25), kWide}},
      {"no byte beyond the text is taken", std::string(49, 'a') + "\xD6",
       {std::string(49, 'a') + "\xD6"}},
  };
  // Pieces hold 50 bytes, or 51 when the 50th byte begins a pair. A high byte at the text's end
  // takes no partner from the terminator.
  for (const Case& c : cases) EXPECT_EQ(announcementPieces(c.text.c_str()), c.expected) << c.name;
}

TEST(AnnouncementPieces, AnUnterminatedFieldIsReadToItsWidthOnly) {
  std::string text;
  while (text.size() < 4096) text += kWide;
  auto block = Unterminated(text);
  const auto pieces = announcementPieces(block.get(), 4096);
  std::string joined;
  for (const auto& piece : pieces) {
    // The text is all pairs, so no piece passes 51 bytes, and joining the pieces must give back
    // the whole field.
    EXPECT_LE(piece.size(), 51u);
    joined += piece;
  }
  EXPECT_EQ(joined, text);
}

TEST(ChannelNames, KnownCodesAndOthers) {
  const std::pair<const char*, const char*> cases[] = {
      {"1", "DOS嵌套"}, {"2", "电话委托"}, {"3", "网上交易"}, {"4", "WEB查询"}, {"5", "单帐户版"},
      {"6", "多帐户版"}, {"9", "Dorvane"}, {"7", "7"},         {"", ""},           {"33", "33"}};
  // Codes 1–6 and 9 have fixed names; any other code, the empty one included, is returned as it
  // is.
  for (const auto& [code, name] : cases) EXPECT_EQ(dialog_text::channelName(code), name) << code;
}

}  // namespace
