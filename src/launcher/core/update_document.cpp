#include "launcher/core/update_document.h"

#include <cstdio>
#include <cstdlib>

namespace launcher {

std::string ShortestText(float value) {
  char text[32] = {};
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
    if (std::strtof(text, nullptr) == value) break;
  }
  return text;
}

float ReadVersion(const std::string& text) {
  std::size_t at = text.find_first_not_of(" \t\r\n");
  if (at == std::string::npos) return 0.0f;
  std::size_t end = at;
  bool point = false;
  bool digit = false;
  for (; end < text.size(); ++end) {
    const char c = text[end];
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digit || text.find_first_not_of(" \t\r\n", end) != std::string::npos) return 0.0f;
  return std::strtof(text.substr(at, end - at).c_str(), nullptr);
}

std::string PageElement(int box) {
  return element::kPagePrefix + std::to_string(box) + element::kPageSuffix;
}

std::string LinkTitleElement(int link) {
  return element::kLinkPrefix + std::to_string(link) + element::kTitleSuffix;
}

std::string LinkAddressElement(int link) {
  return element::kLinkPrefix + std::to_string(link) + element::kAddressSuffix;
}

void UpdateDocument::Set(const std::string& name, const std::string& text) {
  texts_.emplace(name, text);
}

std::string UpdateDocument::Get(const std::string& name) const {
  const auto found = texts_.find(name);
  return found == texts_.end() ? std::string() : found->second;
}

}  // namespace launcher
