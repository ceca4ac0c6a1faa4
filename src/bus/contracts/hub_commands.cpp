/*
 * Wraps each hub command as one function that turns its arguments into an Items list and hands it
 * to a contract_detail helper, which sends it to the hub and returns its result. Numbers go as
 * Number items, addresses as Address items and window-message fields as Bits32 items. Queries that
 * answer with an address go through SendOutAddress, which fills the caller's void**. Commands with
 * an error text, or whose result is a record or a block, pass their buffers directly.
 */
#include "bus/contracts/hub_commands.h"

#include <cstring>

#include "bus/bus_texts.h"
#include "bus/contracts/contract_call.h"

using contract_detail::Items;
using contract_detail::Send;
using contract_detail::SendErr1024;
using contract_detail::SendOutAddress;

namespace hub {
namespace {
constexpr const char* kTarget = bus_name::kHub;
}  // namespace

int Initialize(BusEntry bus, const char* modelDllIni, const char* frameIni, const char* menuIni,
               const char* colorrefIni, char* err, int errLen) {
  Items items;
  items.Text(modelDllIni).Text(frameIni).Text(menuIni).Text(colorrefIni);
  return SendErr1024(bus, kTarget, "_Initialize", &items, nullptr, 0, err, errLen);
}

int CreateFrameWindow(BusEntry bus, const void* application, void** loginForm, char* err,
                      int errLen) {
  Items items;
  items.Address(application);
  // Runs the main window until it closes, so this call returns only when the window is gone;
  // *loginForm then says whether to log in again.
  return SendOutAddress(bus, kTarget, "_CreateWindow", &items, loginForm, err, errLen, true);
}

int MonitorCenter(BusEntry bus, char* err, int errLen) {
  return SendErr1024(bus, kTarget, "_MonitorCenter", nullptr, nullptr, 0, err, errLen);
}

int SetConnectStatus(BusEntry bus, int gateway, int status) {
  Items items;
  items.Number(gateway).Number(status);
  return Send(bus, kTarget, "_SetConnectStatus", &items, nullptr, 0, nullptr, 0);
}

int SetHintText(BusEntry bus, int kind, const char* text) {
  Items items;
  items.Number(kind).Text(text);
  return Send(bus, kTarget, "_SetHintText", &items, nullptr, 0, nullptr, 0);
}

int SetScrollInfo(BusEntry bus, const char* text) {
  Items items;
  items.Text(text);
  return Send(bus, kTarget, "_SetScrollInfo", &items, nullptr, 0, nullptr, 0);
}

int WriteErrorLog(BusEntry bus, int level, const char* text) {
  Items items;
  items.Number(level).Text(text);
  return Send(bus, kTarget, "_WriteErrorLog", &items, nullptr, 0, nullptr, 0);
}

int GetMainWndHandle(BusEntry bus, void** handle) {
  return SendOutAddress(bus, kTarget, "_GetMainWndHandle", nullptr, handle, nullptr, 0, false);
}

int GetMainWndObject(BusEntry bus, void** object, const char* target) {
  // A null target sends the query to the hub, like the default.
  return SendOutAddress(bus, target ? target : kTarget, "_GetMainWndObject", nullptr, object,
                        nullptr, 0, false);
}

int GetWindowColor(BusEntry bus, void* colorRecord, void* errBytes) {
  // Local buffers ensure the module always gets its full 76-byte record and 4-byte err, even when
  // the caller passes null; their contents are then dropped.
  unsigned char ownRecord[kWindowColorSize] = {0};
  char ownErr[kWindowColorErrSize] = {0};
  void* record = colorRecord ? colorRecord : ownRecord;
  char* err = errBytes ? static_cast<char*>(errBytes) : ownErr;
  return Send(bus, kTarget, "_GetWindowColor", nullptr, record, kWindowColorSize, err,
              kWindowColorErrSize);
}

int AllocGlobalMemory(BusEntry bus, void** block, int bytes) {
  // A null block sends nothing and returns 0.
  if (block == nullptr) return 0;
  *block = nullptr;
  // out is the pointer variable itself and outLen the size, so the module writes the new block's
  // address into *block.
  return Send(bus, kTarget, "_AllocGlobalMemory", nullptr, block, bytes, nullptr, 0);
}

int FreeGlobalMemory(BusEntry bus, void** block) {
  if (block == nullptr) return 0;
  // outLen 0 marks a release; *block is passed as it is.
  return Send(bus, kTarget, "_FreeGlobalMemory", nullptr, block, 0, nullptr, 0);
}

int ReciveMessage(BusEntry bus, uint32_t message, uintptr_t wParam, intptr_t lParam,
                  const void* window) {
  Items items;
  // Each field keeps its low 32 bits. lParam goes through uintptr_t so a negative value keeps its
  // bits: -1 becomes 0xFFFFFFFF.
  items.Bits32(message)
      .Bits32(static_cast<uint32_t>(wParam))
      .Bits32(static_cast<uint32_t>(static_cast<uintptr_t>(lParam)))
      .Address(window);
  return Send(bus, kTarget, "_ReciveMessage", &items, nullptr, 0, nullptr, 0);
}

int glOrderDoCommit(BusEntry bus) {
  return Send(bus, kTarget, "_glOrderDoCommit", nullptr, nullptr, 0, nullptr, 0);
}

int glOrderOnRecvPushData(BusEntry bus, const char* text1, const char* text2, const char* text3,
                          const char* text4, const char* text5, const char* text6) {
  Items items;
  items.Text(text1).Text(text2).Text(text3).Text(text4).Text(text5).Text(text6);
  return Send(bus, kTarget, "_glOrderOnRecvPushData", &items, nullptr, 0, nullptr, 0);
}

int ShowTaskBarInfo(BusEntry bus, const char* text) {
  Items items;
  items.Text(text);
  return Send(bus, kTarget, "_ShowTaskBarInfo", &items, nullptr, 0, nullptr, 0);
}

int TradeStatusChanged(BusEntry bus, const char* first, const char* second) {
  Items items;
  items.Text(first).Text(second);
  return Send(bus, kTarget, "_TradeStatus_Changed", &items, nullptr, 0, nullptr, 0);
}

int Terminate(BusEntry bus) {
  // Sent with no list; the hub's own err and out are not requested.
  return Send(bus, kTarget, "_Terminate", nullptr, nullptr, 0, nullptr, 0);
}

}  // namespace hub
