/*
 * Tests ParamList, a growable list of text items kept in one block: an 8-byte header holding
 * capacity and count, then a 1024-byte slot per item. The tests pin that layout and the object's
 * own layout, lazy allocation on the first Add, growth by the step, the item length limit, the
 * difference between Clear and Release, numbers and addresses stored as decimal text, and that a
 * failing allocator leaves the list as it was and leaks nothing.
 */
#include "bus/param_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "bus/bus_value.h"
#include "bus/global_memory.h"

namespace {

// Reads a 32-bit header field at a byte offset of the block through memcpy, so no alignment or
// aliasing rule is relied on.
int32_t headerField(const ParamList& list, int offset) {
  int32_t value;
  std::memcpy(&value, static_cast<const char*>(list.Block()) + offset, sizeof value);
  return value;
}

// The first pointer-sized field of the object must equal Block(), and the 32-bit step given to the
// constructor must follow it directly.
TEST(ParamList, ObjectIsBlockPointerThenStep) {
  ParamList list(7);
  ASSERT_TRUE(list.Add("x"));
  const void* fields[2];
  std::memcpy(fields, &list, sizeof fields);
  EXPECT_EQ(fields[0], list.Block());
  int32_t step;
  // The step follows the block pointer (offset 4 in the 32-bit build).
  std::memcpy(&step, reinterpret_cast<const char*>(&list) + sizeof(void*), 4);
  EXPECT_EQ(step, 7);
}

// With capacity 3, the header reads capacity 3 at offset 0 and count 2 at offset 4, and item i
// starts at 8 + i * 1024, so item 1 is at byte 1032.
TEST(ParamList, BlockLayoutCapacityCountAndSlots) {
  ParamList list(3);
  ASSERT_TRUE(list.Add("first"));
  ASSERT_TRUE(list.Add("second"));
  EXPECT_EQ(headerField(list, 0), 3);
  EXPECT_EQ(headerField(list, 4), 2);
  const char* block = static_cast<const char*>(list.Block());
  EXPECT_STREQ(block + 8, "first");
  EXPECT_STREQ(block + 8 + 1024, "second");
  EXPECT_EQ(list.Item(1), block + 8 + 1024);
}

// No block exists until the first Add, so Release has nothing to free and returns false; the
// static accessors also accept a null list.
TEST(ParamList, NeverFilledListIsEmpty) {
  ParamList list(10);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Item(0), nullptr);
  EXPECT_EQ(list.Block(), nullptr);
  EXPECT_FALSE(list.Release());
  EXPECT_EQ(ParamList::CountOf(nullptr), 0);
  EXPECT_EQ(ParamList::ItemOf(nullptr, 0), nullptr);
}

TEST(ParamList, ItemIndexOutsideRangeIsNull) {
  ParamList list(10);
  ASSERT_TRUE(list.Add("a"));
  ASSERT_TRUE(list.Add("b"));
  for (int index : {-1, 2, 3, 1000}) EXPECT_EQ(list.Item(index), nullptr) << index;
  EXPECT_STREQ(list.Item(0), "a");
  EXPECT_STREQ(list.Item(1), "b");
}

TEST(ParamList, EmptyTextIsAnItem) {
  ParamList list(10);
  ASSERT_TRUE(list.Add(""));
  EXPECT_EQ(list.Count(), 1);
  EXPECT_STREQ(list.Item(0), "");
}

// A slot is 1024 bytes including its NUL, so 1023 characters is the longest item; a longer one is
// refused and leaves the count unchanged.
TEST(ParamList, ItemLengthLimit) {
  struct Case {
    std::size_t length;
    bool accepted;
  } cases[] = {{1022, true}, {1023, true}, {1024, false}, {5000, false}};
  for (const Case& c : cases) {
    ParamList list(10);
    ASSERT_TRUE(list.Add("before"));
    std::string text(c.length, 'k');
    EXPECT_EQ(list.Add(text.c_str()), c.accepted) << c.length;
    EXPECT_EQ(list.Count(), c.accepted ? 2 : 1) << c.length;
    if (c.accepted) EXPECT_EQ(std::string(list.Item(1)), text);
  }
}

TEST(ParamList, NullTextIsRefused) {
  ParamList list(10);
  EXPECT_FALSE(list.Add(nullptr));
  EXPECT_EQ(list.Count(), 0);
}

// For step 2, items 0, 11 and 22 are added: the first block holds two, and the third Add grows the
// capacity to 4, which is 2 * step, in both the accessor and the header.
TEST(ParamList, GrowsByStepAndKeepsItems) {
  for (int step : {1, 2, 10}) {
    ParamList list(step);
    for (int i = 0; i <= step; ++i) ASSERT_TRUE(list.AddInt(i * 11));
    EXPECT_EQ(list.Capacity(), 2 * step);
    EXPECT_EQ(headerField(list, 0), 2 * step);
    EXPECT_EQ(list.Count(), step + 1);
    for (int i = 0; i <= step; ++i) EXPECT_EQ(std::atol(list.Item(i)), i * 11) << step;
  }
}

// Clear resets only the count, so a refill reuses the same block address.
TEST(ParamList, ClearKeepsBlockForRefill) {
  ParamList list(10);
  ASSERT_TRUE(list.Add("a"));
  ASSERT_TRUE(list.Add("b"));
  const void* block = list.Block();
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Item(0), nullptr);
  ASSERT_TRUE(list.Add("c"));
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Block(), block);
  EXPECT_STREQ(list.Item(0), "c");
}

// Release frees the block and returns true once; after that the list is empty but still usable,
// and the next Add allocates a new block.
TEST(ParamList, ReleaseFreesOnceAndListCanBeRefilled) {
  ParamList list(10);
  ASSERT_TRUE(list.Add("a"));
  EXPECT_TRUE(list.Release());
  EXPECT_FALSE(list.Release());
  EXPECT_EQ(list.Count(), 0);
  ASSERT_TRUE(list.Add("again"));
  EXPECT_STREQ(list.Item(0), "again");
}

// Numbers are stored as decimal text. An address above 0x7FFFFFFF is stored as a negative number,
// hence the leading '-', and BusToAddressBits must give back the same bits.
TEST(ParamList, NumbersAndAddressesRoundTrip) {
  ParamList list(10);
  ASSERT_TRUE(list.AddInt(-1));
  ASSERT_TRUE(list.AddInt(2147483647L));
  ASSERT_TRUE(list.AddInt(AddressToBus(reinterpret_cast<void*>(uintptr_t{0x80001234u}))));
  ASSERT_TRUE(list.AddInt(AddressToBus(reinterpret_cast<void*>(uintptr_t{0xFFFFFFFFu}))));
  EXPECT_STREQ(list.Item(0), "-1");
  EXPECT_STREQ(list.Item(1), "2147483647");
  EXPECT_EQ(list.Item(2)[0], '-');
  EXPECT_EQ(BusToAddressBits(list.Item(2)), uintptr_t{0x80001234u});
  EXPECT_EQ(BusToAddressBits(list.Item(3)), uintptr_t{0xFFFFFFFFu});
  int local = 0;
  ASSERT_TRUE(list.AddInt(AddressToBus(&local)));
  EXPECT_EQ(BusToPointer<int*>(list.Item(4)), &local);
}

// An allocator that fails on demand and counts live blocks.
struct FailingMemory {
  // Counts down on each allocation: 1 lets one allocation through and fails the next, and 0 fails
  // at once; live counts blocks not yet freed.
  static inline int failAfter = -1;  // allocations left before failing; -1 never
  static inline int live = 0;
  static void* Alloc(std::size_t bytes) {
    if (failAfter == 0) return nullptr;
    if (failAfter > 0) --failAfter;
    ++live;
    return platformGlobalMemory().alloc(bytes);
  }
  static void Free(void* block) {
    --live;
    platformGlobalMemory().free(block);
  }
};

TEST(ParamList, AllocationFailureLeavesListUnchanged) {
  // Routes the list's allocations through FailingMemory while scoped is alive.
  ScopedGlobalMemory scoped({&FailingMemory::Alloc, &FailingMemory::Free});
  FailingMemory::live = 0;
  {
    // The very first allocation fails, so the list must stay without a block.
    FailingMemory::failAfter = 0;
    ParamList list(2);
    EXPECT_FALSE(list.Add("first"));  // first block cannot be had
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Block(), nullptr);

    // With step 2, "a" and "b" fit in the first block; "c" needs growth, and the failed growth
    // must keep the old block and both items.
    FailingMemory::failAfter = 1;  // the first block, then growth fails
    ASSERT_TRUE(list.Add("a"));
    ASSERT_TRUE(list.Add("b"));
    const void* block = list.Block();
    EXPECT_FALSE(list.Add("c"));
    EXPECT_EQ(list.Block(), block);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_STREQ(list.Item(1), "b");

    // With failures off, the growth succeeds and the capacity goes from 2 to 4.
    FailingMemory::failAfter = -1;
    ASSERT_TRUE(list.Add("c"));
    EXPECT_EQ(list.Capacity(), 4);
  }
  // Zero live blocks at scope end shows that growth frees the old block and that the list's
  // destructor frees the last one.
  EXPECT_EQ(FailingMemory::live, 0) << "every block is freed exactly once";
}

// A step of zero would mean blocks with no slots; the list must still take two items.
TEST(ParamList, StepBelowOneStillGrows) {
  ParamList list(0);
  ASSERT_TRUE(list.Add("a"));
  ASSERT_TRUE(list.Add("b"));
  EXPECT_EQ(list.Count(), 2);
}

}  // namespace
