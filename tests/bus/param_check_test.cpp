/*
 * Tests RequireItems against a table: a null list is refused with the empty-list text even when
 * zero items are needed, a list with too few items gets the text naming the count needed, and a
 * list with enough or more is accepted and leaves err as it was.
 */
#include "bus/param_check.h"

#include <gtest/gtest.h>

#include <string>

#include "bus/bus_texts.h"
#include "bus/param_list.h"

TEST(RequireItems, RefusesMissingAndShortListsWithTheirTexts) {
  struct Case {
    bool withList;
    int items;
    int needed;
    bool accepted;
    std::string text;
  } cases[] = {
      {false, 0, 1, false, bus_text::kListEmpty},
      {false, 0, 0, false, bus_text::kListEmpty},
      {true, 0, 1, false, bus_text::kNeedOne},
      {true, 1, 2, false, bus_text::kNeedTwo},
      {true, 3, 4, false, bus_text::kNeedFour},
      {true, 5, 6, false, "参数表必须包含六个参数！"},
      {true, 4, 4, true, "untouched"},
      {true, 7, 4, true, "untouched"},
  };
  for (const Case& c : cases) {
    ParamList list(10);
    for (int i = 0; i < c.items; ++i) list.AddInt(i);
    // err starts as "untouched", so the accepted cases also prove that nothing is written on
    // success.
    char err[64] = "untouched";
    EXPECT_EQ(RequireItems(c.withList ? &list : nullptr, c.needed, err, sizeof err), c.accepted)
        << c.items << "/" << c.needed;
    EXPECT_EQ(std::string(err), c.text) << c.items << "/" << c.needed;
  }
}
