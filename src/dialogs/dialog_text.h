// How the host's dialogs cut the back end's texts into rows. Texts are GBK; every rule
// reads at most the width of the text's field.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace dialog_text {

// The notice dialog's rows: a line feed or the terminator ends a row; a byte with the
// high bit set followed by another such byte is kept with it; a row that reaches 60
// bytes ends there. The walk stops after the row the terminator ended (an empty text
// gives one empty row, a text ending in a line feed a last empty row) or after `width`
// bytes, whichever comes first.
inline constexpr std::size_t kNoticeRowBytes = 60;
inline constexpr std::size_t kNoticeTextSize = 4096;
std::vector<std::string> noticeRows(const char* text, std::size_t width = kNoticeTextSize);

// The announcement dialog's pieces of one announcement text: 50 bytes each, one more when
// the piece holds an odd number of bytes with the high bit set (so that a double-byte
// character is not cut). At least one piece, empty for an empty text. Reads at most
// `width` bytes.
inline constexpr std::size_t kAnnouncementPieceBytes = 50;
inline constexpr std::size_t kAnnouncementTextSize = 4096;
std::vector<std::string> announcementPieces(const char* text,
                                            std::size_t width = kAnnouncementTextSize);

// The name of a login channel code ("3" -> "网上交易"); unknown codes name themselves.
std::string channelName(const std::string& code);

}  // namespace dialog_text
