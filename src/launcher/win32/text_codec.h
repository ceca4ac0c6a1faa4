// Documents from the web as the launcher's GBK text: the encoding comes from a byte-order
// mark or the document's own declaration; bytes that are not valid in it are refused.
#pragma once

#include <optional>
#include <string>

namespace launcher {

// The document as UTF-16, or nothing when its encoding is unknown or a byte sequence is
// not valid in it. Without a mark or a declaration, XML is UTF-8 and HTML is GBK.
std::optional<std::wstring> DecodeDocument(const std::string& bytes, bool xml);

// UTF-16 as GBK; characters GBK lacks become '?'.
std::string ToGbk(const std::wstring& text);
std::wstring FromGbk(const std::string& text);

}  // namespace launcher
