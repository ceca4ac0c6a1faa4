/*
 * Turns downloaded bytes into UTF-16, and converts between UTF-16 and the GBK code page, with the
 * Windows conversion calls. DecodeDocument picks a code page from a byte-order mark, else from the
 * declared encoding, else from the document kind. It then hands the bytes to Convert, which fails
 * on any sequence that is invalid in that code page.
 */
#include "launcher/win32/text_codec.h"

#include <windows.h>

#include "launcher/core/page_text.h"

namespace launcher {
namespace {

constexpr UINT kGbk = 936;
constexpr UINT kGb18030 = 54936;

std::optional<std::wstring> Convert(UINT codePage, const char* bytes, int size) {
  // Zero bytes give an empty text rather than nothing, since the conversion call reports a zero
  // length as failure.
  if (size == 0) return std::wstring();
  // The first call only measures; with MB_ERR_INVALID_CHARS an invalid sequence makes it return 0,
  // which becomes nothing.
  const int length = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, size, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring text(length, L'\0');
  ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, size, text.data(), length);
  return text;
}

}  // namespace

std::optional<std::wstring> DecodeDocument(const std::string& bytes, bool xml) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const int size = static_cast<int>(bytes.size());
  if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
    return Convert(CP_UTF8, bytes.data() + 3, size - 3);
  }
  if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
    // UTF-16LE bytes are used as wchar_t directly, which is 16-bit little-endian on Windows; an
    // odd byte count cannot be whole characters.
    if (size % 2 != 0) return std::nullopt;
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (size - 2) / 2);
  }
  if (size >= 2 && data[0] == 0xFE && data[1] == 0xFF) return std::nullopt;  // big-endian
  const std::string declared = DeclaredEncoding(bytes);
  UINT codePage;
  if (declared.empty()) {
    codePage = xml ? CP_UTF8 : kGbk;
  } else if (declared == "utf-8" || declared == "utf8") {
    codePage = CP_UTF8;
  } else if (declared == "gb2312" || declared == "gbk" || declared == "cp936" ||
             declared == "x-gbk" || declared == "us-ascii" || declared == "ascii") {
    codePage = kGbk;
  } else if (declared == "gb18030") {
    codePage = kGb18030;
  } else {
    return std::nullopt;
  }
  // Only this path refuses a NUL byte; texts marked by a UTF-8 or UTF-16 byte-order mark are not
  // checked for one.
  if (bytes.find('\0') != std::string::npos) return std::nullopt;
  return Convert(codePage, bytes.data(), size);
}

std::string ToGbk(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = ::WideCharToMultiByte(kGbk, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(length > 0 ? length : 0, '\0');
  if (length > 0) ::WideCharToMultiByte(kGbk, 0, text.data(), size, out.data(), length, nullptr, nullptr);
  return out;
}

std::wstring FromGbk(const std::string& text) {
  return Convert(kGbk, text.data(), static_cast<int>(text.size())).value_or(std::wstring());
}

}  // namespace launcher
