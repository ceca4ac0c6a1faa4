/*
 * Ends each push test by checking that every hub block was freed exactly once, and picks out the
 * single table row a test expects.
 */
#include "tests/push/push_fixture.h"

namespace push_test {

void PushFixture::TearDown() {
  // Queued records are released before the live-block count is read.
  FreeQueued();
  EXPECT_EQ(hub.LiveBlocks(), 0u) << "hub blocks left allocated";
  EXPECT_EQ(hub.BadFrees(), 0) << "blocks freed twice or never allocated by the hub";
}

std::vector<std::string> PushFixture::One(const std::string& table, const Fields& columns) {
  auto found = Find(table, columns);
  EXPECT_EQ(found.size(), 1u) << "rows of " << table;
  // With no match, 48 empty strings are returned so callers can still index columns after the
  // failure; with several matches, the first is used.
  return found.empty() ? std::vector<std::string>(48) : found.front();
}

}  // namespace push_test
