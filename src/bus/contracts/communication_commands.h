// Host side of the communication module's command set ("_Communication"). Same rules as
// hub_commands.h (null texts empty, over-long items refused before sending, "err 1024"
// through an own 1024-byte buffer, "out 4" values widened from 32 bits).
#pragma once

#include <cstdint>

#include "bus/bus_types.h"
#include "bus/contracts/hub_commands.h"

namespace comm {

inline constexpr int kErrBufferSize = 1024;     // "err 1024"
inline constexpr int kReplyLineSize = 1024;     // "_LoginExch"/"_LoginQuo" reply line
inline constexpr int kMacAddressSize = 64;      // "_GetLocalMacAddress"
inline constexpr int kCertPolicySize = 2244;    // "_GetCertPolicy" buffer

// The two functions handed over in "_Initialize": two 32-bit arguments each.
using ConnectionStatusCallback = int(BUS_CALL*)(int32_t gateway, int32_t status);
using LineCallback = int(BUS_CALL*)(int32_t unused, const char* line);

// "_Initialize": items = "vantrel", "6.00", "3", the status callback's address, the line
// callback's address; err 1024.
int Initialize(BusEntry bus, ConnectionStatusCallback statusCallback, LineCallback lineCallback,
               char* err, int errLen);

// "_LoginExch": items = "", loginFormCode, accountId, tradePassword, clientVersion, entry4,
// entry5; out = reply (a 1024-byte buffer, outLen 1024); err/errLen as given.
int LoginExch(BusEntry bus, const char* loginFormCode, const char* accountId,
              const char* tradePassword, const char* clientVersion, const char* entry4,
              const char* entry5, char* reply, char* err, int errLen);

// "_LoginQuo": items = "", loginFormCode, clientVersion; out = reply (1024 bytes); err as given.
int LoginQuo(BusEntry bus, const char* loginFormCode, const char* clientVersion, char* reply,
             char* err, int errLen);

// "_DoFunction": item = the record's address; err/errLen as given.
int DoFunction(BusEntry bus, void* record, char* err, int errLen);

// "_SADoFunction": item = the record's address; err/errLen as given.
int SADoFunction(BusEntry bus, void* record, char* err, int errLen);

// "_MakeRequestNo": no list; out 4 = the new request number (*number, 0 first).
int MakeRequestNo(BusEntry bus, int32_t* number);

// "_GetLocalMacAddress": no list; out = text, outLen = textLen (callers pass 64). The text
// is always terminated within textLen.
int GetLocalMacAddress(BusEntry bus, char* text, int textLen);

// "_ReceiveComData": no list; out 4 = the address of the next received record or 0
// (*record, null first); err 1024.
int ReceiveComData(BusEntry bus, void** record, char* err, int errLen);

// "_GetCertPolicy": item = the address of a 2244-byte buffer.
int GetCertPolicy(BusEntry bus, void* buffer);

// "_Disconnect": item = gateway number.
int Disconnect(BusEntry bus, int gateway);

// "_Terminate": no list; err 1024.
int Terminate(BusEntry bus, char* err, int errLen);

}  // namespace comm
