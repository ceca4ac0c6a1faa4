#include "launcher/core/page_text.h"

#include <cctype>
#include <cstdlib>

namespace launcher {
namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

bool IsLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// The value after name= inside text from at on (quoted or bare), "" when absent.
std::string ValueAfter(const std::string& lower, const std::string& original, std::size_t at,
                       std::size_t end, const std::string& name) {
  std::size_t found = lower.find(name, at);
  if (found == std::string::npos || found >= end) return {};
  std::size_t v = found + name.size();
  while (v < end && IsBlank(original[v])) ++v;
  if (v >= end || original[v] != '=') return {};
  ++v;
  while (v < end && IsBlank(original[v])) ++v;
  if (v >= end) return {};
  const char quote = original[v];
  std::size_t stop;
  if (quote == '"' || quote == '\'') {
    ++v;
    stop = original.find(quote, v);
  } else {
    stop = v;
    while (stop < end && !IsBlank(original[stop]) && original[stop] != '>' &&
           original[stop] != ';' && original[stop] != '/' && original[stop] != '"' &&
           original[stop] != '\'')
      ++stop;
  }
  if (stop == std::string::npos || stop > end) return {};
  return Lower(original.substr(v, stop - v));
}

// Decodes one character reference at text[at] == '&'; returns the bytes and advances at.
std::string Reference(const std::string& text, std::size_t& at) {
  static const struct {
    const char* name;
    const char* bytes;
  } kNamed[] = {{"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"},
                {"nbsp", " "}};
  const std::size_t semicolon = text.find(';', at);
  if (semicolon == std::string::npos || semicolon - at > 10) {
    ++at;
    return "&";
  }
  const std::string name = text.substr(at + 1, semicolon - at - 1);
  if (!name.empty() && name[0] == '#') {
    const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
    const long code = std::strtol(name.c_str() + (hex ? 2 : 1), nullptr, hex ? 16 : 10);
    at = semicolon + 1;
    if (code >= 32 && code < 127) return std::string(1, static_cast<char>(code));
    return code == 9 || code == 10 || code == 13 || code == 160 ? " " : "";
  }
  for (const auto& entry : kNamed) {
    if (name == entry.name) {
      at = semicolon + 1;
      return entry.bytes;
    }
  }
  ++at;
  return "&";
}

// The text between at and end with tags removed, references decoded, blanks collapsed;
// block tags start a new line.
std::string TextOf(const std::string& html, const std::string& lower, std::size_t at,
                   std::size_t end) {
  static const char* const kBlocks[] = {"p", "br", "div", "li", "tr", "h1", "h2", "h3",
                                        "h4", "h5", "h6", "table", "ul", "ol", "hr"};
  std::string out;
  bool blank = false;
  auto breakLine = [&] {
    while (!out.empty() && out.back() == ' ') out.pop_back();
    if (!out.empty() && out.back() != '\n') out += '\n';
    blank = false;
  };
  while (at < end) {
    const char c = html[at];
    if (c == '<') {
      if (lower.compare(at, 4, "<!--") == 0) {
        const std::size_t close = lower.find("-->", at + 4);
        at = close == std::string::npos ? end : close + 3;
        continue;
      }
      std::size_t nameEnd = at + 1;
      if (nameEnd < end && html[nameEnd] == '/') ++nameEnd;
      std::size_t nameStart = nameEnd;
      while (nameEnd < end && std::isalnum(static_cast<unsigned char>(html[nameEnd]))) ++nameEnd;
      const std::string tag = lower.substr(nameStart, nameEnd - nameStart);
      const std::size_t close = html.find('>', at);
      if (close == std::string::npos || close >= end) break;
      if ((tag == "script" || tag == "style") && html[at + 1] != '/') {
        const std::size_t closing = lower.find("</" + tag, close);
        at = closing == std::string::npos ? end : closing;
        continue;
      }
      for (const char* block : kBlocks) {
        if (tag == block) breakLine();
      }
      at = close + 1;
      continue;
    }
    if (IsBlank(c)) {
      blank = true;
      ++at;
      continue;
    }
    if (blank && !out.empty() && out.back() != '\n') out += ' ';
    blank = false;
    if (c == '&') {
      const std::string decoded = Reference(html, at);
      out += decoded == " " && !out.empty() && out.back() == ' ' ? "" : decoded;
      continue;
    }
    if (IsLeadByte(static_cast<unsigned char>(c)) && at + 1 < end) {
      out.append(html, at, 2);
      at += 2;
      continue;
    }
    out += c;
    ++at;
  }
  while (!out.empty() && (out.back() == ' ' || out.back() == '\n')) out.pop_back();
  return out;
}

// Cuts text to at most max bytes without splitting a double-byte character.
void CutAt(std::string& text, std::size_t max) {
  if (text.size() <= max) return;
  std::size_t at = 0;
  while (at < max) {
    const std::size_t step = IsLeadByte(static_cast<unsigned char>(text[at])) ? 2 : 1;
    if (at + step > max) break;
    at += step;
  }
  text.resize(at);
}

}  // namespace

PageText ExtractPageText(const std::string& html, std::size_t maxText) {
  const std::string lower = Lower(html);
  PageText page;
  const std::size_t title = lower.find("<title");
  if (title != std::string::npos) {
    const std::size_t open = lower.find('>', title);
    const std::size_t close = lower.find("</title", title);
    if (open != std::string::npos && close != std::string::npos && open < close) {
      page.title = TextOf(html, lower, open + 1, close);
      for (char& c : page.title)
        if (c == '\n') c = ' ';
    }
  }
  // The body, or without one what follows the head or the title.
  std::size_t bodyStart = lower.find("<body");
  if (bodyStart == std::string::npos) bodyStart = lower.find("</head");
  if (bodyStart == std::string::npos && title != std::string::npos) {
    const std::size_t close = lower.find("</title", title);
    if (close != std::string::npos) bodyStart = lower.find('>', close);
    if (bodyStart != std::string::npos) ++bodyStart;
  }
  if (bodyStart == std::string::npos) bodyStart = 0;
  std::size_t bodyEnd = lower.find("</body", bodyStart);
  if (bodyEnd == std::string::npos) bodyEnd = html.size();
  page.text = TextOf(html, lower, bodyStart, bodyEnd);
  CutAt(page.text, maxText);
  return page;
}

std::string DeclaredEncoding(const std::string& bytes) {
  const std::string head = bytes.substr(0, 2048);
  const std::string lower = Lower(head);
  if (lower.compare(0, 5, "<?xml") == 0) {
    const std::size_t end = lower.find("?>");
    if (end != std::string::npos) return ValueAfter(lower, head, 5, end, "encoding");
    return {};
  }
  for (std::size_t meta = lower.find("<meta"); meta != std::string::npos;
       meta = lower.find("<meta", meta + 5)) {
    const std::size_t end = lower.find('>', meta);
    if (end == std::string::npos) break;
    std::string charset = ValueAfter(lower, head, meta, end, "charset");
    if (!charset.empty()) return charset;
  }
  return {};
}

}  // namespace launcher
