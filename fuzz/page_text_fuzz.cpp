// The page text a page view shows where no HTML engine is present, and the encoding a
// document declares.
// - The text holds at most the bytes asked for, and of a page that is well-formed GBK it
//   is well-formed GBK too: neither the cut nor taking out tags splits a double-byte
//   character.
// - The declared encoding is in lower case and is a text of the document (found in it,
//   ignoring case).
// - The same page read twice gives the same text.
//
// Input: the page's bytes; the first byte (when there is one) picks the limit.
#include <cctype>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "launcher/core/page_text.h"

namespace {

// True when text is well-formed GBK: ASCII bytes, and pairs of a lead byte 0x81-0xFE
// and a trail byte 0x40-0xFE other than 0x7F.
bool wellFormedGbk(const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
      ++at;
      continue;
    }
    if (lead == 0x80 || lead == 0xFF || at + 1 == text.size()) return false;
    const unsigned char trail = static_cast<unsigned char>(text[at + 1]);
    if (trail < 0x40 || trail == 0x7F || trail == 0xFF) return false;
    at += 2;
  }
  return true;
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t limit = data[0] < 0x80 ? 4000 : data[0] - 0x80 + 1;  // 1 .. 128, or 4000
  const std::string page(reinterpret_cast<const char*>(data + 1), size - 1);
  const launcher::PageText text = launcher::ExtractPageText(page, limit);
  FUZZ_CHECK(text.text.size() <= limit, "more text than asked for");
  if (wellFormedGbk(page)) {
    FUZZ_CHECK(wellFormedGbk(text.text), "a character of the page was split: " + fuzz::shown(text.text));
  }
  const launcher::PageText again = launcher::ExtractPageText(page, limit);
  FUZZ_CHECK(again.text == text.text && again.title == text.title, "the same page read differently");

  const std::string encoding = launcher::DeclaredEncoding(page);
  FUZZ_CHECK(encoding == lower(encoding), "the declared encoding is not in lower case");
  FUZZ_CHECK(encoding.empty() || lower(page).find(encoding) != std::string::npos,
             "the declared encoding is no text of the document");
  return 0;
}
