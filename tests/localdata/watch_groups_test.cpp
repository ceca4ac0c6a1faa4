// Exchange groups and user groups of the watch-list across a save and a reload, exchange
// lookups and the combined-order list.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bus/bus_value.h"
#include "bus/global_memory.h"
#include "localdata/global_table_set.h"
#include "localdata/table_files.h"
#include "tests/kit/fake_global_data.h"
#include "tests/kit/fake_hub.h"

namespace {

using localdata::GlobalTableSet;
using localdata::GroupTable;

// Each test gets a fresh fake hub and fake global data, reached through one bus entry. The
// watch-list file lives under a folder of its own, which the destructor deletes.
class WatchGroupsTest : public ::testing::Test {
 protected:
  WatchGroupsTest() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The test name plus a steady-clock count gives each test, and each run, its own folder, so a
    // file saved by one test is never loaded by another.
    root = (std::filesystem::path(::testing::TempDir()) /
            (std::string("watchgroups_") + info->name() + "_" +
             std::to_string(std::chrono::steady_clock::now().time_since_epoch().count())))
               .string();
    // LoadWatchList and SaveWatchList are given this subfolder of root, so removing root also
    // removes the saved watch-list.
    folder = root + "/config/Common";
  }

  ~WatchGroupsTest() override {
    // The error_code overload of remove_all does not throw, so a folder that was never created
    // causes no failure.
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }

  // Adds one exchange record and fails the test unless AddExchange returns 1. The texts are copied
  // with strcpy, so callers must pass texts that fit the record's fields.
  void Exchange(const char* code, const char* name, bool combined, const char* text3 = "",
                uint8_t flag94 = 0) {
    localdata::ExchangeRecord e{};
    std::strcpy(e.code, code);
    std::strcpy(e.name, name);
    std::strcpy(e.text3, text3);
    // A combinationMark of 1 makes AddExchangeGroups give this exchange a combination group as
    // well as a contract group.
    e.combinationMark = combined ? 1 : 0;
    e.flag94 = flag94;
    ASSERT_EQ(localdata::AddExchange(bus, e), 1);
  }

  // A null table gives an empty list, because the loop tests the pointer before it reads count.
  static std::vector<std::string> Names(const GroupTable* table) {
    std::vector<std::string> names;
    for (int i = 0; table != nullptr && i < table->count; ++i) {
      names.push_back(localdata::groupAt(table, i)->name);
    }
    return names;
  }

  FakeHub hub;
  kit::FakeGlobalData data{hub};
  BusEntry bus = FakeHub::Entry();
  std::string root;
  std::string folder;
};

TEST_F(WatchGroupsTest, ExchangeGroupsKeepTheirPlaceAfterReloadAndNewOnesGoBeforeUserGroups) {
  // First login, no file: one group per exchange, combination groups where marked.
  Exchange("X", "交易所X", false);
  Exchange("Y", "交易所Y", true);
  // There is no saved file on the first login, yet loading still returns 1.
  ASSERT_EQ(localdata::LoadWatchList(bus, folder.c_str(), -1), 1);
  localdata::AddExchangeGroups(bus);
  EXPECT_EQ(Names(data.set->watchList.contractGroups), (std::vector<std::string>{"交易所X", "交易所Y"}));
  EXPECT_EQ(Names(data.set->watchList.combinationGroups), std::vector<std::string>{"交易所Y"});
  char err[128];
  ASSERT_EQ(localdata::AddWatchGroup(bus, 0, "A", err, sizeof err), 1);
  ASSERT_EQ(localdata::AddWatchGroup(bus, 0, "B", err, sizeof err), 1);
  // A duplicate name returns 0 and writes kGroupExists into err.
  EXPECT_EQ(localdata::AddWatchGroup(bus, 0, "A", err, sizeof err), 0);
  EXPECT_STREQ(err, localdata::kGroupExists);
  ASSERT_EQ(localdata::SaveWatchList(bus), 1);

  // Next login: a third exchange Z; the saved exchange groups keep their positions.
  data.ResetSet();
  // After ResetSet the exchanges must be added again. Y is no longer marked combined, yet its
  // saved combination group is still expected below.
  Exchange("X", "交易所X", false);
  Exchange("Y", "交易所Y", false);
  Exchange("Z", "交易所Z", true);
  ASSERT_EQ(localdata::LoadWatchList(bus, folder.c_str(), -1), 1);
  localdata::AddExchangeGroups(bus);
  EXPECT_EQ(Names(data.set->watchList.contractGroups),
            (std::vector<std::string>{"交易所X", "交易所Y", "交易所Z", "A", "B"}));
  // The new group Z comes before the saved group Y.
  EXPECT_EQ(Names(data.set->watchList.combinationGroups),
            (std::vector<std::string>{"交易所Z", "交易所Y"}));
  // Groups 0 to 2 are X, Y and Z, and each is flagged as an exchange group.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(localdata::groupAt(data.set->watchList.contractGroups, i)->exchangeGroup, 1);
  // The user's groups were not claimed by an exchange.
  EXPECT_EQ(localdata::groupAt(data.set->watchList.contractGroups, 3)->exchangeGroup, 0);
}

// Both tables: a new one holds ten groups, the eleventh grows it (the sanitizer build
// catches a write past a block made too small).
TEST_F(WatchGroupsTest, GroupTableGrowsPastTenAndCutsLongNames) {
  // Both kinds run in one fixture. The contract groups are added first, and this does not change
  // the combination table's own growth.
  for (const int kind : {localdata::kContractGroups, localdata::kCombinationGroups}) {
    SCOPED_TRACE(kind);
    char err[128];
    for (int i = 0; i < 12; ++i) {
      // Each name is "G", then the index, then 40 'n'. For index 11 that makes 43 characters.
      const std::string name = "G" + std::to_string(i) + std::string(40, 'n');
      ASSERT_EQ(localdata::AddWatchGroup(bus, kind, name.c_str(), err, sizeof err), 1) << i;
    }
    const GroupTable* table = kind == localdata::kContractGroups ? data.set->watchList.contractGroups
                                                                 : data.set->watchList.combinationGroups;
    // A table starts with ten slots and grows to 20 when the eleventh group is added.
    EXPECT_EQ(table->capacity, 20);
    EXPECT_EQ(table->count, 12);
    // Only the first 30 characters are stored: "G11" followed by 27 'n'.
    EXPECT_EQ(std::string(localdata::groupAt(table, 11)->name), "G11" + std::string(27, 'n'));
    // The cut name is the one a second request with the long name finds.
    EXPECT_EQ(localdata::AddWatchGroup(bus, kind, ("G11" + std::string(40, 'n')).c_str(), err,
                                       sizeof err),
              0);
  }
}

TEST_F(WatchGroupsTest, ExchangeLookups) {
  Exchange("A", "大商所", false, "t3", 1);
  Exchange("B", "郑商所", false, "t3", 0);
  // The buffer starts with leftover text, so a miss can be seen clearing it.
  char name[8] = "junk";
  EXPECT_EQ(localdata::GetExchangeName(bus, "B", name, sizeof name), 1);
  EXPECT_STREQ(name, "郑商所");
  EXPECT_EQ(localdata::GetExchangeName(bus, "C", name, sizeof name), 0);
  EXPECT_STREQ(name, "");
  // The flag is returned only when text3 matches. Exchange A with "t4" gives 0, and exchange B's
  // stored flag is 0 itself.
  EXPECT_EQ(localdata::GetExchangeFlag(bus, "A", "t3"), 1);
  EXPECT_EQ(localdata::GetExchangeFlag(bus, "A", "t4"), 0);
  EXPECT_EQ(localdata::GetExchangeFlag(bus, "B", "t3"), 0);
}

TEST_F(WatchGroupsTest, CombinedOrdersAreKnownByThreeTexts) {
  // Puts the three key texts at byte offsets 0, 40 and 62. Bytes 100 to 199 get the fill value, so
  // a found record shows which call wrote it.
  auto order = [](const char* t0, const char* t40, const char* t62, unsigned char fill) {
    localdata::CombinedOrderRecord r{};
    std::memset(r.bytes + 100, fill, 100);
    std::strcpy(reinterpret_cast<char*>(r.bytes), t0);
    std::strcpy(reinterpret_cast<char*>(r.bytes + 40), t40);
    std::strcpy(reinterpret_cast<char*>(r.bytes + 62), t62);
    return r;
  };
  localdata::CombinedOrderRecord out;
  EXPECT_EQ(localdata::UpdateCombinedOrder(bus, order("o1", "A", "k1", 1)), 1);  // creates
  ASSERT_EQ(localdata::AddCombinedOrder(bus, order("o2", "A", "k2", 2)), 1);
  // The same order number under exchange B returns 0. The first update, made into an empty list,
  // returned 1 and created o1.
  EXPECT_EQ(localdata::UpdateCombinedOrder(bus, order("o2", "B", "k2", 3)), 0);
  EXPECT_EQ(localdata::UpdateCombinedOrder(bus, order("o2", "A", "k2", 4)), 1);
  // The arguments come in a different order from the record layout: the text at 40, then the text
  // at 62, then the text at 0.
  ASSERT_EQ(localdata::FindCombinedOrder(bus, "A", "k2", "o2", &out), 1);
  // A value of 4 shows that the last update replaced the bytes stored by the add.
  EXPECT_EQ(out.bytes[150], 4);
  ASSERT_EQ(localdata::FindCombinedOrder(bus, "A", "k1", "o1", &out), 1);
  EXPECT_EQ(out.bytes[150], 1);
  // Filling out with 9 lets the test see a miss zero the whole record, from byte 0 through byte
  // 271.
  std::memset(&out, 9, sizeof out);
  EXPECT_EQ(localdata::FindCombinedOrder(bus, "A", "k1", "o2", &out), 0);
  EXPECT_EQ(out.bytes[0], 0);
  EXPECT_EQ(out.bytes[271], 0);
}

}  // namespace
