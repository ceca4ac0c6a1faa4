// The update document on the vendor's web server, and the launcher's version.
#pragma once

#include <map>
#include <string>

namespace launcher {

// The launcher's version, held as single precision as it always was.
inline constexpr float kLauncherVersion = 6.1f;

// The shortest decimal text that reads back as the same single-precision value ("6.1").
std::string ShortestText(float value);

// A version text read as single precision: leading blanks, digits with one point;
// anything else, or nothing, reads as 0.
float ReadVersion(const std::string& text);

// The element names the launcher reads, all children of the document's root element.
namespace element {
inline constexpr char kLatestVersion[] = "最新版本";
inline constexpr char kUpgradePage[] = "有最新版本弹出网页地址";
inline constexpr char kPromotionPage[] = "无最新版本弹出网页地址";
inline constexpr char kPagePrefix[] = "网页";         // "网页1地址" … "网页3地址"
inline constexpr char kPageSuffix[] = "地址";
inline constexpr char kNews[] = "最新消息内容";
inline constexpr char kLinkPrefix[] = "友情链接";     // "友情链接1标题", "友情链接1地址"
inline constexpr char kTitleSuffix[] = "标题";
inline constexpr char kAddressSuffix[] = "地址";
}  // namespace element

std::string PageElement(int box);          // "网页<box>地址"
std::string LinkTitleElement(int link);    // "友情链接<link>标题"
std::string LinkAddressElement(int link);  // "友情链接<link>地址"

// The texts of the root element's child elements, by name (GBK). The first element of a
// name counts; a missing element reads as an empty text.
class UpdateDocument {
 public:
  void Set(const std::string& name, const std::string& text);
  std::string Get(const std::string& name) const;

 private:
  std::map<std::string, std::string> texts_;
};

}  // namespace launcher
