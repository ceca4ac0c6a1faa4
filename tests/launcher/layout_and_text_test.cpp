// The size rule, the version texts, the update document's names and the page text that
// a page view shows without an HTML engine.
#include <gtest/gtest.h>

#include "launcher/core/page_text.h"
#include "launcher/core/size_rule.h"
#include "launcher/core/update_document.h"

namespace launcher {
namespace {

TEST(SizeRule, WidthsAndHeightsFollowTheWindow) {
  struct Case {
    int w, h;
    int page1, page2Left, page3, group, status, news, page3Height, video;
  };
  // page 1 starts at 20: page 2 starts 10 after its right edge.
  const Case cases[] = {
      {484, 500, 217, 247, 454, 454, 446, 324, 470, 454},
      {200, 300, 75, 105, 170, 170, 162, 40, 270, 170},
      {201, 31, 75, 105, 171, 171, 163, 41, 1, 171},  // odd width: the half drops
      {100, 30, 25, 55, 70, 70, 62, 0, 0, 70},        // news would be negative
      {20, 10, 0, 30, 0, 0, 0, 0, 0, 0},              // narrower than the margins
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "W=" << c.w << " H=" << c.h);
    MainLayout layout;
    layout.page1 = {20, 300, 1, 1};
    layout.page2 = {999, 300, 1, 1};
    layout.page3 = {15, 400, 1, 1};
    ApplySizeRule(layout, c.w, c.h);
    EXPECT_EQ(layout.page1.width, c.page1);
    EXPECT_EQ(layout.page2.width, c.page1);
    EXPECT_EQ(layout.page2.left, c.page2Left);
    EXPECT_EQ(layout.page3.width, c.page3);
    EXPECT_EQ(layout.group.width, c.group);
    EXPECT_EQ(layout.status.width, c.status);
    EXPECT_EQ(layout.news.width, c.news);
    EXPECT_EQ(layout.page3.height, c.page3Height);
    EXPECT_EQ(layout.videoLink.width, c.video);
    // Tops and the other heights are not the rule's business.
    EXPECT_EQ(layout.page1.top, 300);
    EXPECT_EQ(layout.page1.height, 1);
  }
}

TEST(Versions, ShortestTextReadsBackAndVersionsCompareInSinglePrecision) {
  EXPECT_EQ(ShortestText(6.1f), "6.1");
  EXPECT_EQ(ShortestText(6.0f), "6");
  EXPECT_EQ(ShortestText(0.1f), "0.1");
  struct Case {
    const char* text;
    float value;
  };
  const Case cases[] = {{"6.1", 6.1f},  {"6.10", 6.1f}, {" 6.2\r\n", 6.2f}, {"7", 7.0f},
                        {"", 0.0f},     {"  ", 0.0f},   {"abc", 0.0f},      {"6.1.2", 0.0f},
                        {"6.2x", 0.0f}, {"-7", 0.0f},   {".5", 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ReadVersion(c.text), c.value);
  }
  // 6.1 in double precision is more than 6.1f: read as the launcher reads, it is equal.
  EXPECT_FALSE(ReadVersion("6.1000000000001") > kLauncherVersion);
}

TEST(UpdateDocument, NamesTheNumberedElementsAndReadsMissingOnesAsEmpty) {
  EXPECT_EQ(PageElement(2), "网页2地址");
  EXPECT_EQ(LinkTitleElement(8), "友情链接8标题");
  EXPECT_EQ(LinkAddressElement(1), "友情链接1地址");
  UpdateDocument document;
  document.Set("最新版本", "6.2");
  document.Set("最新版本", "9.9");  // the first element of a name counts
  EXPECT_EQ(document.Get("最新版本"), "6.2");
  EXPECT_EQ(document.Get("最新消息内容"), "");
}

TEST(PageText, TitleAndBodyTextWithoutMarkup) {
  const std::string html =
      "<html><head><title> 模拟 &amp; 交易 </title><style>p{color:red}</style>"
      "<script>var a = '<p>not text</p>';</script></head>"
      "<body><h1>欢迎</h1><p>第一段&nbsp;文字 &lt;a&gt;</p><!-- <p>comment</p> -->"
      "<div>第二段\n\n   继续</div>&#65;&#x42;&unknown;</body></html>";
  const PageText page = ExtractPageText(html);
  EXPECT_EQ(page.title, "模拟 & 交易");
  EXPECT_EQ(page.text, "欢迎\n第一段 文字 <a>\n第二段 继续\nAB&unknown;");
}

TEST(PageText, PagesWithoutBodyOrTitleAndUnclosedMarkup) {
  EXPECT_EQ(ExtractPageText("只有文字").text, "只有文字");
  EXPECT_EQ(ExtractPageText("").title, "");
  EXPECT_EQ(ExtractPageText("<title>t</title>text").text, "text");
  // An unclosed tag ends the text; an unclosed script hides the rest.
  EXPECT_EQ(ExtractPageText("<body>before<p").text, "before");
  EXPECT_EQ(ExtractPageText("<body>a<script>b").text, "a");
}

TEST(PageText, LongTextIsCutAtACharacterBoundary) {
  std::string html = "<body>a";
  for (int i = 0; i < 10; ++i) html += "中";
  html += "</body>";
  const PageText page = ExtractPageText(html, 6);
  EXPECT_EQ(page.text, "a中中");  // 5 bytes: a sixth would split a character
}

TEST(DeclaredEncoding, XmlDeclarationsAndHtmlMetaElements) {
  struct Case {
    const char* bytes;
    const char* encoding;
  };
  const Case cases[] = {
      {"<?xml version=\"1.0\" encoding=\"GB2312\"?><a/>", "gb2312"},
      {"<?xml version='1.0' encoding='utf-8' ?><a/>", "utf-8"},
      {"<?xml version=\"1.0\"?><a encoding=\"gbk\"/>", ""},
      {"<a/>", ""},
      {"<html><head><meta charset=\"GBK\"></head></html>", "gbk"},
      {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">", "gb2312"},
      {"<meta name=\"x\"><meta charset=utf-8>", "utf-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(DeclaredEncoding(c.bytes), c.encoding);
  }
}

}  // namespace
}  // namespace launcher
