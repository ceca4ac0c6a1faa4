// Dlls\GlobalData.dll: the module's one GlobalData object behind the two bus entries.
#include "bus/module_bus.h"
#include "modules/global_data/core/global_data.h"

namespace {

gdata_core::GlobalData g_globalData;

}  // namespace

BUS_EXPORT_ENTRIES(g_globalData.Bus())
