// Host side of the hub's command set ("_FrameWindow"). Every function builds its
// parameter list (numbers and addresses as decimal text of their 32-bit value), sends it
// through the given bus entry, releases the list and returns the bus result (1/0), also
// for commands whose result the host ignores.
//
// Common behaviour of every contract function (hub::, comm::, gdata::):
//  - a null text argument travels as an empty item;
//  - a text that the list cannot hold (1024 bytes or more) or a list that cannot grow
//    stops the call before anything is sent: the result is 0 and, when the function
//    has an err buffer, contract_text::kItemRejected is written into it;
//  - a command shown with no parameters is sent with no parameter list (null);
//  - "err 1024" commands always hand the module a 1024-byte err buffer of their own and
//    copy its text into the caller's err/errLen (any size; null for none);
//  - "out 4" values are read as 32 bits and widened, so an address at or above
//    0x80000000 keeps its bits.
#pragma once

#include <cstdint>

#include "bus/bus_types.h"

namespace contract_text {
// The err text when an argument cannot travel as a list item.
inline constexpr const char kItemRejected[] = "参数太长或内存不足，参数表无法容纳该参数！";
}  // namespace contract_text

namespace hub {

inline constexpr int kErrBufferSize = 1024;      // "err 1024"
inline constexpr int kWindowColorSize = 76;      // "_GetWindowColor" colour record
inline constexpr int kWindowColorErrSize = 4;    // "_GetWindowColor" err

// "_Initialize": items = the four paths (ModelDll.ini, Frame.ini, Menu.ini, colorref.ini);
// err 1024.
int Initialize(BusEntry bus, const char* modelDllIni, const char* frameIni, const char* menuIni,
               const char* colorrefIni, char* err, int errLen);

// "_CreateWindow": item = the application object's address; out 4 = 0 or the address of
// a login form to relogin with (stored in *loginForm, null first); err 1024. Runs the
// main window until it closes. (Named so that Windows' CreateWindow macro cannot touch it.)
int CreateFrameWindow(BusEntry bus, const void* application, void** loginForm, char* err,
                      int errLen);

// "_MonitorCenter": no list; err 1024.
int MonitorCenter(BusEntry bus, char* err, int errLen);

// "_SetConnectStatus": items = gateway (0 trading, 1 quote), status.
int SetConnectStatus(BusEntry bus, int gateway, int status);

// "_SetHintText": items = kind, text.
int SetHintText(BusEntry bus, int kind, const char* text);

// "_SetScrollInfo": item = text.
int SetScrollInfo(BusEntry bus, const char* text);

// "_WriteErrorLog": items = level, text.
int WriteErrorLog(BusEntry bus, int level, const char* text);

// "_GetMainWndHandle": no list; out 4 = the main window handle or 0 (*handle, null first).
int GetMainWndHandle(BusEntry bus, void** handle);

// "_GetMainWndObject": no list; out 4 = the main window object address (*object, null
// first). `target` lets the same query go to another module ("_PopupOrder" answers it too).
int GetMainWndObject(BusEntry bus, void** object, const char* target = "_FrameWindow");

// "_GetWindowColor": no list; out = a 76-byte colour record; err = 4 bytes (errBytes may be
// null: a 4-byte buffer of the function's own is used).
int GetWindowColor(BusEntry bus, void* colorRecord, void* errBytes = nullptr);

// "_AllocGlobalMemory": no list; out = block (the address of the pointer variable),
// outLen = bytes; *block is set to null first and receives the new block or stays null.
int AllocGlobalMemory(BusEntry bus, void** block, int bytes);

// "_FreeGlobalMemory": no list; out = block (the pointer variable holding the block), outLen 0.
int FreeGlobalMemory(BusEntry bus, void** block);

// "_ReciveMessage": items = message, wParam, lParam, window handle (32-bit decimal each).
// 1 = consumed.
int ReciveMessage(BusEntry bus, uint32_t message, uintptr_t wParam, intptr_t lParam,
                  const void* window);

// "_glOrderDoCommit": no list.
int glOrderDoCommit(BusEntry bus);

// "_glOrderOnRecvPushData": six text items in the given order (the order-report columns
// 2, 27, 32, 5, 13, 17).
int glOrderOnRecvPushData(BusEntry bus, const char* text1, const char* text2, const char* text3,
                          const char* text4, const char* text5, const char* text6);

// "_ShowTaskBarInfo": item = text.
int ShowTaskBarInfo(BusEntry bus, const char* text);

// "_TradeStatus_Changed": items = first, second (e.g. f19, f20 of a trade-status push).
int TradeStatusChanged(BusEntry bus, const char* first, const char* second);

// "_Terminate": no list, no out, no err.
int Terminate(BusEntry bus);

}  // namespace hub
