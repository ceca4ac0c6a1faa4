/*
 * Tests the growable list block kept in the global table set. It checks what the list asks the
 * global heap for as it grows, that a refused growth leaves the list as it was, and that a stored
 * count above the capacity or below zero is not believed. The fixture installs recording
 * allocation functions for the test's lifetime and frees the list at the end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bus/global_memory.h"
#include "localdata/global_table_set.h"

namespace {

using localdata::ListBlock;

// Records the sizes the list asks the global heap for; can refuse one request.
std::vector<std::size_t>& requested() {
  static std::vector<std::size_t> sizes;
  return sizes;
}
int& refuseAt() {
  static int n = -1;
  return n;
}
void* RecordingAlloc(std::size_t bytes) {
  requested().push_back(bytes);
  // refuseAt counts down with each request. The request at which it reaches zero gets null, and
  // later requests succeed.
  if (refuseAt()-- == 0) return nullptr;
  return platformGlobalMemory().alloc(bytes);
}
void RecordingFree(void* block) { platformGlobalMemory().free(block); }

class ListBlockTest : public ::testing::Test {
 protected:
  ListBlockTest() : scope_(GlobalMemory{&RecordingAlloc, &RecordingFree}) {
    requested().clear();
    refuseAt() = -1;
  }
  ~ListBlockTest() override {
    if (list != nullptr) GlobalZeroFree(list);
  }
  ScopedGlobalMemory scope_;
  ListBlock* list = nullptr;
};

TEST_F(ListBlockTest, ExchangeBlocksGrowByTenWithTheirSpareBytes) {
  for (int i = 0; i < 21; ++i) {
    localdata::ExchangeRecord record{};
    record.code[0] = static_cast<char>('A' + i);
    ASSERT_TRUE(localdata::appendListEntry(&list, &record, sizeof record, localdata::kExchangeSpareBytes));
  }
  // The list grows by ten records. Each request is capacity × 97 + 11 bytes, for capacities of 10,
  // 20 and 30.
  EXPECT_EQ(requested(), (std::vector<std::size_t>{981, 20 * 97 + 11, 30 * 97 + 11}));
  EXPECT_EQ(list->capacity, 30);
  EXPECT_EQ(list->count, 21);
  for (int i = 0; i < 21; ++i) {
    EXPECT_EQ(localdata::listEntry<localdata::ExchangeRecord>(list, i)->code[0], 'A' + i) << i;
  }
}

TEST_F(ListBlockTest, FailedGrowthLeavesTheListAsItWas) {
  localdata::CombinedContractRecord record{};
  for (int i = 0; i < 10; ++i) {
    record.number10 = i;
    ASSERT_TRUE(localdata::appendListEntry(&list, &record, sizeof record));
  }
  // The first request for this record type is 1688 bytes, room for ten records.
  EXPECT_EQ(requested().front(), 1688u);
  ListBlock* before = list;
  refuseAt() = 0;
  record.number10 = 10;
  EXPECT_FALSE(localdata::appendListEntry(&list, &record, sizeof record));
  EXPECT_EQ(list, before);
  EXPECT_EQ(list->count, 10);
  EXPECT_TRUE(localdata::appendListEntry(&list, &record, sizeof record));
  EXPECT_EQ(list->count, 11);
  EXPECT_EQ(localdata::listEntry<localdata::CombinedContractRecord>(list, 10)->number10, 10);
  EXPECT_EQ(localdata::listEntry<localdata::CombinedContractRecord>(list, 9)->number10, 9);
}

TEST_F(ListBlockTest, CountBeyondCapacityIsNotTrusted) {
  localdata::CombinedContractRecord record{};
  ASSERT_TRUE(localdata::appendListEntry(&list, &record, sizeof record));
  list->count = 1000;  // another module's damage
  // A count above the capacity is read as the capacity. The next append grows from there, so the
  // count becomes 11.
  EXPECT_EQ(localdata::listCount(list), 10);
  ASSERT_TRUE(localdata::appendListEntry(&list, &record, sizeof record));
  EXPECT_EQ(list->capacity, 20);
  EXPECT_EQ(list->count, 11);
  list->count = -5;
  EXPECT_EQ(localdata::listCount(list), 0);
}

}  // namespace
