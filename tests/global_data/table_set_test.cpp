// The global table set the global-data module owns: one zero-filled record behind
// "_GetGlobalTableSet" for the module's whole life, its relation table's critical section
// made and ended by the platform, and every block the host hung on it freed with it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstddef>
#include <cstring>
#include <set>

#include "bus/contracts/global_data_commands.h"
#include "bus/global_memory.h"
#include "localdata/global_table_set.h"
#include "modules/global_data/core/global_data.h"
#include "tests/kit/fake_hub.h"

namespace {

// Blocks of the zero-filling allocator still alive, and the critical sections made.
std::set<void*> g_live;
std::set<void*> g_sections;

GlobalMemory CountingMemory() {
  return GlobalMemory{[](std::size_t bytes) -> void* {
                        void* block = std::calloc(1, bytes ? bytes : 1);
                        g_live.insert(block);
                        return block;
                      },
                      [](void* block) {
                        g_live.erase(block);
                        std::free(block);
                      }};
}

TEST(GlobalTableSet, OneZeroFilledSetLivesAndGoesWithTheModule) {
  g_live.clear();
  g_sections.clear();
  ScopedGlobalMemory memory(CountingMemory());
  gdata_core::SectionHooks hooks;
  hooks.make = [](void* section) { g_sections.insert(section); };
  hooks.end = [](void* section) { g_sections.erase(section); };
  {
    FakeHub hub;
    BusEntry bus = FakeHub::Entry();
    gdata_core::GlobalData module(hooks);
    ASSERT_EQ(hub.Link(module.Bus()), 1);

    void* first = nullptr;
    void* again = nullptr;
    ASSERT_EQ(gdata::GetGlobalTableSet(bus, &first), 1);
    ASSERT_EQ(gdata::GetGlobalTableSet(bus, &again), 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, again) << "the same set on every call";
    auto* set = static_cast<localdata::GlobalTableSet*>(first);
    // Zero-filled but for the watch-list's operation table, which the module provides.
    EXPECT_NE(set->watchList.operations, nullptr);
    std::vector<unsigned char> bytes(sizeof *set);
    std::memcpy(bytes.data(), set, sizeof *set);
    std::memset(bytes.data() + offsetof(localdata::GlobalTableSet, watchList), 0,
                sizeof set->watchList.operations);
    const std::vector<unsigned char> zeros(sizeof *set, 0);
    EXPECT_EQ(bytes, zeros) << "zero-filled";
    EXPECT_EQ(g_sections, (std::set<void*>{set->batchRelations.lock}));

    // The host fills the set through its own list operations.
    localdata::ExchangeRecord exchange{};
    std::strcpy(exchange.code, "S");
    EXPECT_EQ(localdata::AddExchange(bus, exchange), 1);
    localdata::OrderTypeRecord orderType{};
    EXPECT_EQ(localdata::AddOrderType(bus, orderType), 1);
    char err[1024] = "";
    EXPECT_EQ(localdata::AddWatchGroup(bus, localdata::kContractGroups, "自选一", err, sizeof err), 1) << err;
    EXPECT_EQ(localdata::AddWatchGroup(bus, localdata::kCombinationGroups, "组合", err, sizeof err), 1) << err;
    localdata::CombinedOrderRecord combined{};
    EXPECT_EQ(localdata::AddCombinedOrder(bus, combined), 1);
    EXPECT_GE(g_live.size(), 6u);
  }
  EXPECT_TRUE(g_live.empty()) << g_live.size() << " blocks of the set left";
  EXPECT_TRUE(g_sections.empty()) << "the critical section is ended";
}

}  // namespace
