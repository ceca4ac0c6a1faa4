#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "bus/global_memory.h"
#include "controls/cx_field_table.h"

namespace {

// Counts live blocks and fails the allocation numbered failAt (1-based, 0: never), or
// every allocation of failBytes bytes (0: none).
struct CountingMemory {
  static inline int live = 0;
  static inline int made = 0;
  static inline int failAt = 0;
  static inline std::size_t failBytes = 0;
  static inline int failed = 0;
  static inline std::size_t largest = 0;
  static void* Alloc(std::size_t bytes) {
    ++made;
    largest = std::max(largest, bytes);
    if ((failAt != 0 && made == failAt) || (failBytes != 0 && bytes == failBytes)) {
      ++failed;
      return nullptr;
    }
    void* block = platformGlobalMemory().alloc(bytes);
    if (block) ++live;
    return block;
  }
  static void Free(void* block) {
    if (block) --live;
    platformGlobalMemory().free(block);
  }
};

class FieldTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CountingMemory::live = CountingMemory::made = CountingMemory::failAt = CountingMemory::failed = 0;
    CountingMemory::failBytes = CountingMemory::largest = 0;
  }
  // Fails the next allocation (the n-th from now when n > 1).
  static void FailAllocation(int n = 1) { CountingMemory::failAt = CountingMemory::made + n; }

  ScopedGlobalMemory memory_{GlobalMemory{&CountingMemory::Alloc, &CountingMemory::Free}};
};

std::string ThrownText(const std::function<void()>& action, int* code = nullptr) {
  try {
    action();
  } catch (const CxException& e) {
    if (code) *code = e.code;
    return e.text;
  }
  return "(nothing thrown)";
}

void Put(CxFieldTable& table, int row, int key, const std::string& text) {
  std::vector<char> buffer(static_cast<std::size_t>(table.GetFieldWidth(key)), '\0');
  std::memcpy(buffer.data(), text.data(), std::min(text.size(), buffer.size()));
  ASSERT_TRUE(table.SetData(row, key, buffer.data()));
}

std::string Get(const CxFieldTable& table, int row, int key) {
  const char* data = table.GetFieldData(row, key);
  if (!data) return "(none)";
  const std::string field(data, static_cast<std::size_t>(table.GetFieldWidth(key)));
  return field.substr(0, field.find('\0'));
}

TEST_F(FieldTableTest, FieldsArePlacedByRunningSizeOrByGivenOffset) {
  CxFieldTable table;
  EXPECT_EQ(table.AddField("code", 33, 20, 0), 0);
  EXPECT_EQ(table.AddField("note", 33, 1024, 0), 1);
  EXPECT_EQ(table.GetField(0)->offset, 0);
  EXPECT_EQ(table.GetField(1)->offset, 20);
  EXPECT_EQ(table.GetRecordSize(), 1044);

  EXPECT_EQ(table.AddField("part", 34, 4, 2, -1, 10), 2);
  EXPECT_EQ(table.GetField(2)->offset, 10);
  EXPECT_EQ(table.GetRecordSize(), 14);
  EXPECT_EQ(table.GetFieldCount(), 3);

  // Fields keep their adding order and descriptors their attributes.
  const CxFieldDescriptor* f = table.GetFirstField();
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(f->name, "code");
  EXPECT_STREQ(f->next->name, "note");
  EXPECT_STREQ(f->next->next->name, "part");
  EXPECT_EQ(f->next->next->previous, f->next);
  EXPECT_EQ(f->next->next->type, 34);
  EXPECT_EQ(f->next->next->decimals, 2);
}

TEST_F(FieldTableTest, RecordsHoldFieldsThatEndBeyondTheRecordSize) {
  // The record size shrank to 14 above, yet the 1024-byte field at 20 must still fit.
  CxFieldTable table;
  table.AddField("code", 33, 20, 0);
  table.AddField("note", 33, 1024, 0);
  table.AddField("part", 33, 4, 0, -1, 10);
  ASSERT_EQ(table.AddRecord(), 0);
  std::vector<char> full(1024, 'x');
  ASSERT_TRUE(table.SetData(0, 1, full.data()));
  std::vector<char> out(1024, '\0');
  ASSERT_TRUE(table.GetData(0, 1, out.data(), 1024));
  EXPECT_EQ(out, full);
  // The overlapping field sees the same bytes.
  EXPECT_EQ(Get(table, 0, 2), "");
  Put(table, 0, 2, "abcd");
  EXPECT_EQ(std::string(table.GetFieldData(0, 0) + 10, 4), "abcd");
}

TEST_F(FieldTableTest, KeysDefaultToFieldCountAndFirstDuplicateWins) {
  CxFieldTable table;
  table.AddField("a", 33, 4, 0);
  table.AddField("b", 33, 4, 0);
  EXPECT_EQ(table.AddField("c", 33, 4, 0, 100), 100);
  EXPECT_EQ(table.AddField("d", 33, 6, 0), 3);
  EXPECT_EQ(table.AddField("e", 33, 8, 0, 100), 100);
  EXPECT_STREQ(table.GetFieldName(100), "c");
  EXPECT_EQ(table.GetFieldWidth(100), 4);
  EXPECT_EQ(table.GetFieldName(2), nullptr);
  EXPECT_EQ(table.GetFieldWidth(2), 0);
}

TEST_F(FieldTableTest, AddFieldRefusals) {
  const std::string name31(31, 'n'), name32(32, 'n');
  CxFieldTable table;
  EXPECT_EQ(table.AddField(name31.c_str(), 33, 4, 0), 0);
  EXPECT_STREQ(table.GetFieldName(0), name31.c_str());

  int code = -1;
  EXPECT_EQ(ThrownText([&] { table.AddField(name32.c_str(), 33, 4, 0); }, &code),
            "增加域表操作时，域名超长。");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(table.GetFieldCount(), 1);

  FailAllocation();
  EXPECT_EQ(ThrownText([&] { table.AddField("x", 33, 4, 0); }), "增加域表操作时，分配内存出错。");
  EXPECT_EQ(table.GetFieldCount(), 1);
  EXPECT_EQ(table.GetRecordSize(), 4);

  // A negative width could only make records too small for their fields.
  EXPECT_EQ(ThrownText([&] { table.AddField("neg", 33, -5, 0); }), "增加域表操作时，分配内存出错。");
  EXPECT_EQ(table.GetRecordSize(), 4);

  table.AddRecord();
  // Records present is tested first, even before a too long name.
  for (const std::string& name : {std::string("fits"), name32})
    EXPECT_EQ(ThrownText([&] { table.AddField(name.c_str(), 33, 4, 0); }),
              "增加域表操作时，表中已经存在记录数据。");
  EXPECT_EQ(table.GetFieldCount(), 1);

  table.RemoveAllRecords();
  EXPECT_EQ(table.GetRecordIndex(), nullptr);
  EXPECT_EQ(table.AddField("later", 33, 4, 0), 1);
}

TEST_F(FieldTableTest, AppendAndInsertAtFront) {
  CxFieldTable table;
  table.AddField("t", 33, 8, 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(table.AddRecord(true), i);
    Put(table, i, 0, "r" + std::to_string(i));
  }
  CxRecord* former0 = table.GetRecord(0);
  EXPECT_EQ(table.AddRecord(false), 0);
  EXPECT_EQ(table.GetRecordCount(), 4);
  EXPECT_EQ(table.GetRecord(1), former0);
  const std::vector<std::string> expected{"", "r0", "r1", "r2"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Get(table, i, 0), expected[static_cast<std::size_t>(i)]);
  // Records are zero-filled up to and including the byte after the data area.
  EXPECT_EQ(table.GetRecord(0)->Data()[8], '\0');
}

TEST_F(FieldTableTest, IndexGrowsBy1024AndKeepsRecords) {
  CxFieldTable table;
  table.AddField("t", 33, 4, 0);
  std::vector<CxRecord*> first;
  for (int i = 0; i < 1024; ++i) {
    table.AddRecord();
    first.push_back(table.GetRecord(i));
  }
  EXPECT_EQ(table.GetRecordIndex()->capacity, 1024);
  EXPECT_EQ(table.AddRecord(), 1024);
  EXPECT_EQ(table.GetRecordIndex()->capacity, 2048);
  EXPECT_EQ(table.GetRecordCount(), 1025);
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(table.GetRecord(i), first[static_cast<std::size_t>(i)]);
  EXPECT_NE(table.GetRecord(1024), nullptr);
}

// Up to 64 steps the index grows by 1024 slots; beyond, by half its capacity (in whole
// steps), so that a million rows copy it a few dozen times. Records keep their places.
// From 64 steps on a block has room for two growths more: it is copied every third one.
TEST_F(FieldTableTest, LargeIndexGrowsByHalfItsCapacity) {
  const struct {
    std::int32_t full;
    std::int64_t grown;
  } cases[] = {{1024, 2048}, {63 * 1024, 64 * 1024}, {64 * 1024, 96 * 1024},
               {96 * 1024, 144 * 1024}, {1000 * 1024, 1500 * 1024}, {1025 * 1024, 1537 * 1024}};
  for (const auto& c : cases) EXPECT_EQ(CxGrownIndexCapacity(c.full), c.grown) << c.full;

  CxFieldTable table;
  table.AddField("t", 33, 4, 0);
  std::vector<std::int32_t> capacities;
  std::vector<const CxRecordIndex*> blocks;  // the index block at each capacity
  for (int i = 0; i < 340000; ++i) {
    ASSERT_EQ(table.AddRecord(), i);
    table.SetData(i, 0, &i);
    if (capacities.empty() || capacities.back() != table.GetRecordIndex()->capacity) {
      capacities.push_back(table.GetRecordIndex()->capacity);
      blocks.push_back(table.GetRecordIndex());
    }
  }
  // 64 steps of 1024, then 96 Ki, 144 Ki, 216 Ki, 324 Ki and 486 Ki.
  ASSERT_EQ(capacities.size(), 69u);
  EXPECT_EQ(capacities[66], 216 * 1024);
  EXPECT_EQ(capacities.back(), 486 * 1024);
  EXPECT_NE(blocks[63], blocks[62]) << "64 Ki is a copy, with room up to 144 Ki";
  EXPECT_EQ(blocks[64], blocks[63]);
  EXPECT_EQ(blocks[65], blocks[63]);
  EXPECT_NE(blocks[66], blocks[65]) << "216 Ki is a copy, with room up to 486 Ki";
  EXPECT_EQ(blocks[67], blocks[66]);
  EXPECT_EQ(blocks[68], blocks[66]);
  EXPECT_EQ(CxIndexRoom(1024), 1024) << "no room ahead below 64 steps";
  EXPECT_EQ(CxIndexRoom(63 * 1024), 63 * 1024);
  EXPECT_EQ(CxIndexRoom(64 * 1024), 144 * 1024);
  EXPECT_EQ(CxIndexRoom(std::numeric_limits<std::int32_t>::max() / 2), std::numeric_limits<std::int32_t>::max());
  for (int i = 0; i < 340000; i += 997) {
    std::int32_t value = -1;
    ASSERT_TRUE(table.GetData(i, 0, &value, sizeof value));
    ASSERT_EQ(value, i);
  }
}

// Record blocks double up to the records that fill a megabyte, so that a large grid
// takes a few hundred blocks that the heap maps fresh, not thousands of smaller ones.
TEST_F(FieldTableTest, RecordBlocksGrowToAMegabyte) {
  CxFieldTable table;
  table.AddField("t", 33, 180, 0);
  const std::size_t room = 200;  // a record's room at most: the word header and 181 data bytes, aligned
  for (int i = 0; i < 60000; ++i) table.AddRecord();
  EXPECT_GE(CountingMemory::largest, kCxRecordBlockBytes);
  EXPECT_LT(CountingMemory::largest, kCxRecordBlockBytes + room + 64);
  // 16, 16, 32, ... 4096 (10 blocks, 8192 records), then ten blocks of some 5,500
  // records, and the index made once and grown 58 times by 1024 slots; one field.
  EXPECT_EQ(CountingMemory::made, 1 + 10 + 10 + 59);
  EXPECT_EQ(CountingMemory::live, 1 + 10 + 10 + 1);
  EXPECT_EQ(table.GetRecordCount(), 60000);
}

// The extra-data block of the record made last grows where it is while its block of
// records has the room; any other record's block stays as it is.
TEST_F(FieldTableTest, ExtraDataOfTheLastRecordGrowsInPlace) {
  CxFieldTable table;
  table.AddField("a", 33, 5, 0);
  ASSERT_EQ(table.AddRecord(true, 8), 0);
  ASSERT_EQ(table.AddRecord(true, 0), 1);  // no extra-data block
  ASSERT_EQ(table.AddRecord(true, 8), 2);
  auto* last = static_cast<char*>(table.GetRecordExtra(2));
  std::memcpy(last, "ABCDEFGH", 8);
  const int made = CountingMemory::made;

  const struct {
    const char* what;
    int record;
    int size;
    bool inPlace;
  } cases[] = {{"already as long", 2, 8, true},
               {"the last record grows", 2, 40, true},
               {"a record made before it", 0, 16, false},
               {"a record without a block", 1, 8, false},
               {"a missing record", 3, 8, false},
               {"beyond the block's room", 2, 1 << 20, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(table.ExtendRecordExtraInPlace(c.record, c.size), c.inPlace) << c.what;
  }
  EXPECT_EQ(CountingMemory::made, made) << "nothing allocated";
  EXPECT_EQ(table.GetRecordExtra(2), last) << "the block stayed where it was";
  EXPECT_EQ(std::string(last, 40), "ABCDEFGH" + std::string(32, '\0'));
  std::memset(last, 'x', 40);

  // The next record goes behind the grown block; then the grown record is no longer the
  // last one, and a replaced block is not the record's own room.
  ASSERT_EQ(table.AddRecord(true, 8), 3);
  auto* next = static_cast<char*>(table.GetRecordExtra(3));
  EXPECT_GE(next, last + 40);
  EXPECT_EQ(std::string(next, 8), std::string(8, '\0'));
  EXPECT_EQ(Get(table, 3, 0), "");
  EXPECT_FALSE(table.ExtendRecordExtraInPlace(2, 48));
  ASSERT_NE(table.SetRecordExtra(3, 8), nullptr);
  EXPECT_FALSE(table.ExtendRecordExtraInPlace(3, 16));
  EXPECT_EQ(std::string(last, 40), std::string(40, 'x'));
}

// When the room ahead cannot be had, the grown index is made with just its capacity.
TEST_F(FieldTableTest, IndexWithoutRoomAheadWhenOnlyItsCapacityCanBeHad) {
  CxFieldTable table;
  table.AddField("t", 33, 4, 0);
  const int full = kCxIndexLarge - kCxIndexStep;
  for (int i = 0; i < full; ++i) table.AddRecord();
  const CxRecordIndex* before = table.GetRecordIndex();
  ASSERT_EQ(before->capacity, full);
  // The index block with room up to 144 Ki slots is the only block of its size.
  CountingMemory::failBytes = sizeof(CxRecordIndex) + 144 * 1024 * sizeof(CxRecord*);
  ASSERT_EQ(table.AddRecord(), full);
  CountingMemory::failBytes = 0;
  EXPECT_EQ(CountingMemory::failed, 1) << "the room ahead was asked for once";
  const CxRecordIndex* grown = table.GetRecordIndex();
  EXPECT_NE(grown, before);
  EXPECT_EQ(grown->capacity, kCxIndexLarge);
  for (int i = full + 1; i <= kCxIndexLarge; ++i) ASSERT_EQ(table.AddRecord(), i);
  EXPECT_NE(table.GetRecordIndex(), grown) << "no room: 96 Ki is a copy";
  EXPECT_EQ(table.GetRecordIndex()->capacity, 96 * 1024);
  for (int i = 0; i <= kCxIndexLarge; i += 4099) {
    const std::int32_t value = i;
    ASSERT_TRUE(table.SetData(i, 0, &value));
    std::int32_t back = -1;
    ASSERT_TRUE(table.GetData(i, 0, &back, sizeof back));
    ASSERT_EQ(back, i);
  }
}

TEST_F(FieldTableTest, AddRecordFailuresKeepTheTable) {
  struct Case {
    const char* what;
    int records;  // records before the failing call
    int failAt;   // which allocation of AddRecord fails: 1 record, 2 index
  };
  const Case cases[] = {{"record of an empty table", 0, 1},
                        {"first index block", 0, 2},
                        {"record at the 1025th row", 1024, 1},
                        {"grown index block", 1024, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      CxFieldTable table;
      table.AddField("t", 33, 4, 0);
      for (int i = 0; i < c.records; ++i) table.AddRecord();
      CxRecordIndex* before = table.GetRecordIndex();
      FailAllocation(c.failAt);
      EXPECT_EQ(ThrownText([&] { table.AddRecord(); }), "增加一条空记录操作时，分配内存出错。");
      EXPECT_EQ(table.GetRecordCount(), c.records);
      EXPECT_EQ(table.GetRecordIndex(), before);
      if (before) {
        EXPECT_EQ(before->capacity, 1024);
      }
      // The table still works afterwards.
      EXPECT_EQ(table.AddRecord(), c.records);
    }
    EXPECT_EQ(CountingMemory::live, 0);
  }
}

TEST_F(FieldTableTest, MissingRecordsAndFields) {
  CxFieldTable table;
  table.AddField("t", 33, 4, 0);
  EXPECT_EQ(table.GetRecord(0), nullptr);  // no index yet
  EXPECT_EQ(table.GetRecordCount(), 0);
  table.AddRecord();
  table.AddRecord();
  const char value[4] = {'a', 'b', 'c', 'd'};
  for (int row : {-1, 2}) {
    SCOPED_TRACE(row);
    EXPECT_EQ(table.GetRecord(row), nullptr);
    EXPECT_EQ(table.GetFieldData(row, 0), nullptr);
    EXPECT_EQ(table.GetRecordExtra(row), nullptr);
    EXPECT_EQ(table.SetRecordExtra(row, 8), nullptr);
    EXPECT_EQ(ThrownText([&] { table.SetData(row, 0, value); }), "设置数据操作时，指定的记录号不存在。");
  }
  for (int row : {-1, 0, 2})
    EXPECT_EQ(ThrownText([&] { table.SetData(row, 9, value); }), "设置数据操作时，指定的索引号不存在。");
  char out[4] = {};
  EXPECT_FALSE(table.GetData(0, 9, out, 4));
  EXPECT_FALSE(table.GetData(2, 0, out, 4));
  EXPECT_EQ(table.GetFieldData(0, 9), nullptr);
}

TEST_F(FieldTableTest, GetDataCopiesWholeWidthOrNothing) {
  CxFieldTable table;
  table.AddField("a", 33, 4, 0);
  table.AddField("b", 33, 4, 0);
  table.AddRecord();
  const char fullA[4] = {'w', 'x', 'y', 'z'};
  ASSERT_TRUE(table.SetData(0, 0, fullA));
  Put(table, 0, 1, "b");

  char out[6] = {'-', '-', '-', '-', '-', '-'};
  EXPECT_FALSE(table.GetData(0, 0, out, 3));
  EXPECT_EQ(std::string(out, 6), "------");
  EXPECT_TRUE(table.GetData(0, 0, out, 6));
  EXPECT_EQ(std::string(out, 6), "wxyz--");  // exactly the width, no terminator added
  EXPECT_EQ(Get(table, 0, 0), "wxyz");       // a reader takes at most the width
  EXPECT_EQ(Get(table, 0, 1), "b");
}

TEST_F(FieldTableTest, ExtraDataIsReplacedAndFreed) {
  {
    CxFieldTable table;
    table.AddField("a", 33, 4, 0);
    table.AddRecord();
    EXPECT_EQ(table.GetRecordExtra(0), nullptr);
    auto* first = static_cast<char*>(table.SetRecordExtra(0, 16));
    ASSERT_NE(first, nullptr);
    std::memset(first, 0x5A, 16);
    const int liveWithFirst = CountingMemory::live;
    auto* second = static_cast<char*>(table.SetRecordExtra(0, 16));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(CountingMemory::live, liveWithFirst);  // the first block was freed
    EXPECT_EQ(table.GetRecordExtra(0), second);
    EXPECT_EQ(std::string(second, 16), std::string(16, '\0'));

    // A failed replacement keeps the block the record has.
    FailAllocation();
    EXPECT_EQ(ThrownText([&] { table.SetRecordExtra(0, 32); }), "增加记录附加数据操作时，分配内存出错。");
    EXPECT_EQ(table.GetRecordExtra(0), second);
  }
  EXPECT_EQ(CountingMemory::live, 0);
}

TEST_F(FieldTableTest, RemoveAllFreesEverything) {
  CxFieldTable table;
  table.AddField("a", 33, 4, 0);
  table.AddField("b", 34, 8, 2);
  for (int i = 0; i < 1500; ++i) {
    table.AddRecord(i % 2 == 0);
    if (i % 3 == 0) table.SetRecordExtra(0, 12);
  }
  table.RemoveAllRecords();
  EXPECT_EQ(table.GetRecordCount(), 0);
  EXPECT_EQ(table.GetFieldCount(), 2);
  EXPECT_EQ(CountingMemory::live, 2);
  table.AddRecord();
  table.RemoveAll();
  EXPECT_EQ(CountingMemory::live, 0);
  EXPECT_EQ(table.GetFieldCount(), 0);
  EXPECT_EQ(table.GetRecordSize(), 0);
  EXPECT_EQ(table.GetFirstField(), nullptr);
  EXPECT_EQ(table.AddField("new", 33, 2, 0), 0);
  EXPECT_EQ(table.GetField(0)->offset, 0);
}

// A record may come with its extra-data block in its own room: the block is zero-filled
// and distinct for every record whatever the mix of records with and without one, the
// record's data stays its own, a replaced block is a separate one, and removing the
// records frees every block (a block made in the record's room is never freed alone).
TEST_F(FieldTableTest, ExtraDataMadeWithTheRecord) {
  {
    CxFieldTable table;
    table.AddField("a", 33, 5, 0);  // an odd data size: the extra block is still aligned
    const int fieldsLive = CountingMemory::live;
    std::vector<char*> extras;
    for (int i = 0; i < 3000; ++i) {
      const bool withExtra = i % 3 != 1;
      ASSERT_EQ(table.AddRecord(true, withExtra ? 24 : 0), i);
      table.SetData(i, 0, std::to_string(10000 + i).c_str());
      auto* extra = static_cast<char*>(table.GetRecordExtra(i));
      if (!withExtra) {
        ASSERT_EQ(extra, nullptr) << i;
        continue;
      }
      ASSERT_NE(extra, nullptr) << i;
      ASSERT_EQ(reinterpret_cast<std::uintptr_t>(extra) % alignof(double), 0u) << i;
      ASSERT_EQ(std::string(extra, 24), std::string(24, '\0')) << i;
      std::memset(extra, 'A' + i % 26, 24);
      extras.push_back(extra);
    }
    // Records with and without a block share the blocks of records: a handful of
    // blocks, not one per change of kind.
    EXPECT_LE(CountingMemory::live - fieldsLive, 24) << "record blocks and the index";
    std::vector<char*> sorted = extras;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 1; i < sorted.size(); ++i) ASSERT_GE(sorted[i] - sorted[i - 1], 24);
    for (int i = 0; i < 3000; ++i) {
      ASSERT_EQ(Get(table, i, 0), std::to_string(10000 + i).substr(0, 5)) << i;
      if (i % 3 != 1) {
        ASSERT_EQ(std::string(static_cast<char*>(table.GetRecordExtra(i)), 24),
                  std::string(24, static_cast<char>('A' + i % 26)))
            << i;
      }
    }
    const int live = CountingMemory::live;
    auto* replaced = static_cast<char*>(table.SetRecordExtra(0, 100));
    EXPECT_EQ(CountingMemory::live, live + 1) << "the block in the record's room is not freed";
    EXPECT_EQ(std::string(replaced, 100), std::string(100, '\0'));
    EXPECT_EQ(Get(table, 0, 0), "10000");
    EXPECT_EQ(std::string(static_cast<char*>(table.GetRecordExtra(2)), 24), std::string(24, 'C'));
    table.RemoveAllRecords();
    EXPECT_EQ(CountingMemory::live, fieldsLive);
  }
  EXPECT_EQ(CountingMemory::live, 0);
}

}  // namespace
