/*
 * Cuts GBK texts read from fixed-size fields into display rows for the notice and announcement
 * dialogs, and maps login channel codes to names.
 */
#include "dialogs/dialog_text.h"

#include <cstring>

namespace dialog_text {

namespace {

bool HighBit(char byte) { return (static_cast<unsigned char>(byte) & 0x80) != 0; }

}  // namespace

std::vector<std::string> noticeRows(const char* text, std::size_t width) {
  std::vector<std::string> rows;
  if (text == nullptr) text = "";
  std::string row;
  std::size_t at = 0;
  while (true) {
    if (at >= width) {
      // No terminator inside the field: what was read so far is the last row.
      if (!row.empty() || rows.empty()) rows.push_back(row);
      break;
    }
    const char byte = text[at];
    if (byte == '\0' || byte == '\n') {
      rows.push_back(row);
      row.clear();
      ++at;
      if (byte == '\0') break;
      continue;
    }
    // A high byte pairs only with a second high byte inside the field; a lone high byte at the
    // field's end is taken alone.
    if (HighBit(byte) && at + 1 < width && HighBit(text[at + 1])) {
      row.append(text + at, 2);
      at += 2;
    } else {
      row.push_back(byte);
      ++at;
    }
    // A pair can bring a row to 61 bytes: a row of 59 bytes plus a pair is pushed at 61.
    if (row.size() >= kNoticeRowBytes) {
      rows.push_back(row);
      row.clear();
    }
  }
  return rows;
}

std::vector<std::string> announcementPieces(const char* text, std::size_t width) {
  const std::size_t length = text != nullptr ? strnlen(text, width) : 0;
  std::vector<std::string> pieces;
  std::size_t at = 0;
  do {
    // Example: 120 bytes give pieces of 50, 50 and 20; a piece with an odd count of high bytes
    // takes 51 and shifts the next start.
    std::size_t piece = length - at < kAnnouncementPieceBytes ? length - at : kAnnouncementPieceBytes;
    int high = 0;
    for (std::size_t i = 0; i < piece; ++i) high += HighBit(text[at + i]);
    // The extra byte is added only when text remains after the piece.
    if ((high % 2) != 0 && at + piece < length) ++piece;
    // Length 0 keeps text from being read, so a null or empty text gives one empty piece.
    pieces.emplace_back(length != 0 ? std::string(text + at, piece) : std::string());
    at += piece;
  } while (at < length);
  return pieces;
}

std::string channelName(const std::string& code) {
  static const struct {
    const char* code;
    const char* name;
  } kNames[] = {{"1", "DOS嵌套"},  {"2", "电话委托"}, {"3", "网上交易"}, {"4", "WEB查询"},
                {"5", "单帐户版"}, {"6", "多帐户版"}, {"9", "Dorvane"}};
  for (const auto& entry : kNames)
    if (code == entry.code) return entry.name;
  return code;
}

}  // namespace dialog_text
