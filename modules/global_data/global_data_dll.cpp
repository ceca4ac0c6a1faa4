// Dlls\GlobalData.dll: the module's one GlobalData object behind the two bus entries; the
// batch-relation table's lock is a critical section, as the host enters it.
#include <windows.h>

#include "bus/module_bus.h"
#include "modules/global_data/core/global_data.h"

namespace {

static_assert(sizeof(CRITICAL_SECTION) <= localdata::kTableLockSize, "the lock bytes hold a critical section");

gdata_core::SectionHooks CriticalSectionHooks() {
  gdata_core::SectionHooks hooks;
  hooks.make = [](void* section) { ::InitializeCriticalSection(static_cast<CRITICAL_SECTION*>(section)); };
  hooks.end = [](void* section) { ::DeleteCriticalSection(static_cast<CRITICAL_SECTION*>(section)); };
  return hooks;
}

gdata_core::GlobalData g_globalData(CriticalSectionHooks());

}  // namespace

BUS_EXPORT_ENTRIES(g_globalData.Bus())
