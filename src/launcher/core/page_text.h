// What a page view shows where no HTML engine is present: the page's title and its text.
#pragma once

#include <string>

namespace launcher {

struct PageText {
  std::string title;
  std::string text;  // blocks separated by line feeds, blanks collapsed
};

// Reads an HTML page (GBK): the title element's text and the text of the body, without
// tags, comments, scripts and style sheets; character references of ASCII characters
// and the common named ones are decoded. At most maxText bytes of text, cut at a
// character boundary.
PageText ExtractPageText(const std::string& html, std::size_t maxText = 4000);

// The encoding a document declares: the encoding of an XML declaration or the charset
// of an HTML meta element, in lower case; "" when it declares none.
std::string DeclaredEncoding(const std::string& bytes);

}  // namespace launcher
