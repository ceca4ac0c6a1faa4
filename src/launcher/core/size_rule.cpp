#include "launcher/core/size_rule.h"

namespace launcher {
namespace {

int NotNegative(int value) { return value < 0 ? 0 : value; }

}  // namespace

void ApplySizeRule(MainLayout& layout, int w, int h) {
  layout.page1.width = NotNegative((w - 50) / 2);
  layout.page2.left = layout.page1.left + layout.page1.width + 10;
  layout.page2.width = NotNegative((w - 50) / 2);
  layout.page3.width = NotNegative(w - 30);
  layout.group.width = NotNegative(w - 30);
  layout.status.width = NotNegative(w - 38);
  layout.news.width = NotNegative(layout.group.width - 130);
  layout.page3.height = NotNegative(h - 30);
  layout.videoLink.width = NotNegative(w - 30);
}

}  // namespace launcher
