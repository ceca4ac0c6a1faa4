// Dlls\GlobalData.dll as the hub and the host use it: loaded from Dlls\, linked with
// "_CreateDllLink"; the login information goes in and comes back, and the global table
// set it hands out carries a critical section the host can enter.
#include <windows.h>

#include <gtest/gtest.h>

#include "bus/contracts/global_data_commands.h"
#include "localdata/global_table_set.h"
#include "requests/login_info.h"
#include "tests/kit/fake_hub.h"

namespace {

TEST(GlobalDataDll, KeepsTheLoginAndHandsOutItsTableSet) {
  FakeHub hub;
  BusEntry bus = FakeHub::Entry();
  HMODULE module = ::LoadLibraryA("Dlls\\GlobalData.dll");
  ASSERT_NE(module, nullptr) << "run from the program directory";
  auto entry = reinterpret_cast<BusEntry>(reinterpret_cast<void*>(::GetProcAddress(module, "DoDataTransfer")));
  ASSERT_NE(entry, nullptr);
  ASSERT_NE(::GetProcAddress(module, "SADoDataTransfer"), nullptr);

  ASSERT_EQ(hub.LinkEntry(entry), "_GlobalData");
  char err[1024] = "";
  ASSERT_EQ(gdata::Initialize(bus, ".\\Config", err, sizeof err), 1) << err;
  EXPECT_EQ(gdata::SetLoginInfo(bus, "8001", "888888", "F1", "001", "0", "", nullptr), 1);
  requests::LoginInfo info;
  ASSERT_EQ(requests::readLoginInfo(bus, &info), 1);
  EXPECT_STREQ(info.accountId, "8001");
  EXPECT_STREQ(info.sessionCode, "001");

  void* address = nullptr;
  ASSERT_EQ(gdata::GetGlobalTableSet(bus, &address), 1);
  ASSERT_NE(address, nullptr);
  auto* set = static_cast<localdata::GlobalTableSet*>(address);
  auto* section = reinterpret_cast<CRITICAL_SECTION*>(set->batchRelations.lock);
  ASSERT_TRUE(::TryEnterCriticalSection(section)) << "an initialised, free critical section";
  ::LeaveCriticalSection(section);
  localdata::ExchangeRecord exchange{};
  exchange.code[0] = 'S';
  EXPECT_EQ(localdata::AddExchange(bus, exchange), 1);
  EXPECT_EQ(localdata::listCount(set->exchanges), 1);

  EXPECT_EQ(gdata::Terminate(bus, err, sizeof err), 1);
  EXPECT_TRUE(::FreeLibrary(module));
}

}  // namespace
