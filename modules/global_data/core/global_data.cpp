#include "modules/global_data/core/global_data.h"

#include <cstring>

#include "bus/bus_texts.h"
#include "bus/bus_value.h"
#include "bus/error_text.h"
#include "bus/param_check.h"
#include "bus/param_list.h"

namespace gdata_core {

namespace {

bool Is(const char* command, const char* name) { return std::strcmp(command, name) == 0; }

std::string Item(const ParamList* params, int index) {
  const char* text = ParamList::ItemOf(params, index);
  return text ? text : "";
}

// The menu items whose functions the back end serves: order types (18), combinations (19)
// and whole watch-list groups (22).
bool MenuItemAvailable(long item) { return item == 18 || item == 19 || item == 22; }

constexpr char kBadAddress[] = "缓冲区地址无效！";

}  // namespace

GlobalData::GlobalData() : bus_(bus_name::kGlobalData, &GlobalData::Dispatch, this) {}

int GlobalData::Dispatch(void* self, const char* command, ParamList* params, void* out, int outLen, char* err,
                         int errLen) {
  return static_cast<GlobalData*>(self)->Handle(command, params, out, outLen, err, errLen);
}

std::pair<std::string, std::string> GlobalData::SystemDate() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return {tradingDay_, serverTime_};
}

int GlobalData::Handle(const char* command, ParamList* params, void*, int, char* err, int errLen) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (Is(command, "_Initialize")) {
    if (!RequireItems(params, 1, err, errLen)) return 0;
    configFolder_ = Item(params, 0);
    return 1;
  }
  if (Is(command, "_SetLoginInfo")) {
    if (!RequireItems(params, 7, err, errLen)) return 0;
    login_.Set(LoginTexts{Item(params, 0), Item(params, 1), Item(params, 2), Item(params, 3), Item(params, 4),
                          Item(params, 5)},
               BusToPointer<const requests::FieldRow*>(params->Item(6)));
    return 1;
  }
  if (Is(command, "_GetLoginInfo")) {
    if (!RequireItems(params, 1, err, errLen)) return 0;
    void* buffer = BusToPointer<void*>(params->Item(0));
    if (buffer == nullptr) {
      CopyErrorText(kBadAddress, err, errLen);
      return 0;
    }
    std::memcpy(buffer, &login_.Info(), sizeof(requests::LoginInfo));
    return 1;
  }
  if (Is(command, "_SetServerGroup") || Is(command, "_GetServerGroup")) {
    if (!RequireItems(params, 2, err, errLen)) return 0;
    void* address = BusToPointer<void*>(params->Item(1));
    if (address == nullptr) {
      CopyErrorText(kBadAddress, err, errLen);
      return 0;
    }
    if (Is(command, "_SetServerGroup")) {
      login_core::ServerGroupRecord group;
      std::memcpy(&group, address, sizeof group);
      login_.SetServerGroup(group);
    } else {
      std::memcpy(address, &login_.ServerGroup(), sizeof(login_core::ServerGroupRecord));
    }
    return 1;
  }
  if (Is(command, "_GetQuotationStatus")) return quotationStatus_;
  if (Is(command, "_SetQuotationStatus")) {
    if (!RequireItems(params, 1, err, errLen)) return 0;
    quotationStatus_ = static_cast<int>(BusToLong(params->Item(0)));
    return 1;
  }
  if (Is(command, "_QueryAvailableMenuItem")) {
    if (!RequireItems(params, 1, err, errLen)) return 0;
    return MenuItemAvailable(BusToLong(params->Item(0))) ? 1 : 0;
  }
  if (Is(command, "_SetSystemDate")) {
    if (!RequireItems(params, 2, err, errLen)) return 0;
    tradingDay_ = Item(params, 0);
    serverTime_ = Item(params, 1);
    return 1;
  }
  if (Is(command, "_Terminate")) return 1;
  return 0;  // unknown command: no text
}

}  // namespace gdata_core
