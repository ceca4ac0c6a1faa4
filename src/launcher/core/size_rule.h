// The main window's size rule: the page boxes, the group box, the status line, the news
// text and the instruction link follow the window's size.
#pragma once

namespace launcher {

struct Box {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// The controls the rule changes, as they stand.
struct MainLayout {
  Box page1, page2, page3;
  Box group;
  Box status;
  Box news;
  Box videoLink;
};

// Applies the rule for client width w and outer window height h, row by row in the
// rule's order; fractions are dropped. A size that would come out negative is 0.
void ApplySizeRule(MainLayout& layout, int clientWidth, int outerHeight);

}  // namespace launcher
