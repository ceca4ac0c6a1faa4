// The records that carry a request to the trading back end and its reply between the
// host and the communication module: RequestRecord, its LineBlock chains, and the
// FieldRow chains that unpacked reply lines become. All of them are allocated and
// freed through the hub's global memory, so any module may free what another allocated.
// Offsets are a 32-bit contract; a 64-bit test build keeps the order of the fields and
// the natural alignment of its pointers (header sizes below follow sizeof).
#pragma once

#include <cstddef>
#include <cstdint>

#include "bus/bus_types.h"

namespace requests {

inline constexpr int kLineSize = 1024;     // one line slot: 1023 bytes and a NUL
inline constexpr int kLineMax = kLineSize - 1;
inline constexpr int kSlotSize = 1024;     // one field slot of a FieldRow
inline constexpr int kRecordNameSize = 64;
inline constexpr int kReplyTargetSize = 64;
inline constexpr int kTransportErrorSize = 1025;
inline constexpr int kMacAddressSize = 64;

// Header of a request or reply block; lineCount lines of 1024 bytes follow it.
struct LineBlock {
  int32_t kind;        // request blocks carry 1
  int32_t lineCount;   // request blocks carry 1
  int32_t reserved;
  int32_t multiRow;    // request: 1 = rows may come back; reply: status line followed by rows
  LineBlock* previous;
  LineBlock* next;
  // char lines[lineCount][1024] follow
};

inline constexpr std::size_t kLineBlockHeaderSize = sizeof(LineBlock);

LAYOUT32_ASSERT(offsetof(LineBlock, kind) == 0, "LineBlock kind at 0");
LAYOUT32_ASSERT(offsetof(LineBlock, lineCount) == 4, "LineBlock lineCount at 4");
LAYOUT32_ASSERT(offsetof(LineBlock, reserved) == 8, "LineBlock reserved at 8");
LAYOUT32_ASSERT(offsetof(LineBlock, multiRow) == 12, "LineBlock multi-row flag at 12");
LAYOUT32_ASSERT(offsetof(LineBlock, previous) == 16, "LineBlock previous at 16");
LAYOUT32_ASSERT(offsetof(LineBlock, next) == 20, "LineBlock next at 20");
LAYOUT32_ASSERT(sizeof(LineBlock) == 24, "LineBlock line 0 at 24");

// Byte size of a block of lineCount lines (0 for a negative count).
inline std::size_t LineBlockSize(int lineCount) {
  return kLineBlockHeaderSize +
         (lineCount > 0 ? static_cast<std::size_t>(lineCount) * kLineSize : 0u);
}
// Line k of a block (0 = request line or status line).
inline char* LineOf(LineBlock* block, int k) {
  return reinterpret_cast<char*>(block) + kLineBlockHeaderSize +
         static_cast<std::size_t>(k) * kLineSize;
}
inline const char* LineOf(const LineBlock* block, int k) {
  return reinterpret_cast<const char*>(block) + kLineBlockHeaderSize +
         static_cast<std::size_t>(k) * kLineSize;
}

struct RequestRecord {
  int32_t mode;      // 0 = the caller waits; 1 = the reply comes later through the push channel
  int32_t category;  // every host request sets 2
  char reserved1[6];
  uint8_t transportErrorFlag;
  char transportError[kTransportErrorSize];
  LineBlock* requestHead;
  LineBlock* replyHead;
  char reserved2[12];
  char replyModule[kReplyTargetSize];
  char replyCommand[kReplyTargetSize];
  int32_t replyValue;      // caller value at 1188
  LineBlock* replyCursor;  // host side only
  int32_t requestBlockCount;
  int32_t reserved3;
  int32_t callerValue;     // caller value at 1204
  char requestName[kRecordNameSize];
  char reserved4[256];
};

LAYOUT32_ASSERT(offsetof(RequestRecord, mode) == 0, "mode at 0");
LAYOUT32_ASSERT(offsetof(RequestRecord, category) == 4, "category at 4");
LAYOUT32_ASSERT(offsetof(RequestRecord, transportErrorFlag) == 14, "transport error flag at 14");
LAYOUT32_ASSERT(offsetof(RequestRecord, transportError) == 15, "transport error text at 15");
LAYOUT32_ASSERT(offsetof(RequestRecord, requestHead) == 1040, "request chain at 1040");
LAYOUT32_ASSERT(offsetof(RequestRecord, replyHead) == 1044, "reply chain at 1044");
LAYOUT32_ASSERT(offsetof(RequestRecord, replyModule) == 1060, "replyModule at 1060");
LAYOUT32_ASSERT(offsetof(RequestRecord, replyCommand) == 1124, "replyCommand at 1124");
LAYOUT32_ASSERT(offsetof(RequestRecord, replyValue) == 1188, "caller value at 1188");
LAYOUT32_ASSERT(offsetof(RequestRecord, replyCursor) == 1192, "reply cursor at 1192");
LAYOUT32_ASSERT(offsetof(RequestRecord, requestBlockCount) == 1196, "request block count at 1196");
LAYOUT32_ASSERT(offsetof(RequestRecord, callerValue) == 1204, "caller value at 1204");
LAYOUT32_ASSERT(offsetof(RequestRecord, requestName) == 1208, "request name at 1208");
LAYOUT32_ASSERT(offsetof(RequestRecord, reserved4) == 1272, "reserved tail at 1272");
LAYOUT32_ASSERT(sizeof(RequestRecord) == 1528, "RequestRecord is 1528 bytes");

// Header of one unpacked line; slotCount slots of 1024 bytes follow it.
struct FieldRow {
  int32_t slotCount;
  int32_t filledCount;
  int32_t reserved[2];
  FieldRow* previous;
  FieldRow* next;
  // char slots[slotCount][1024] follow
};

inline constexpr std::size_t kFieldRowHeaderSize = sizeof(FieldRow);

LAYOUT32_ASSERT(offsetof(FieldRow, slotCount) == 0, "FieldRow slotCount at 0");
LAYOUT32_ASSERT(offsetof(FieldRow, filledCount) == 4, "FieldRow filledCount at 4");
LAYOUT32_ASSERT(offsetof(FieldRow, previous) == 16, "FieldRow previous at 16");
LAYOUT32_ASSERT(offsetof(FieldRow, next) == 20, "FieldRow next at 20");
LAYOUT32_ASSERT(sizeof(FieldRow) == 24, "FieldRow slot 0 at 24");

inline std::size_t FieldRowSize(int slotCount) {
  return kFieldRowHeaderSize +
         (slotCount > 0 ? static_cast<std::size_t>(slotCount) * kSlotSize : 0u);
}
inline char* SlotOf(FieldRow* row, int k) {
  return reinterpret_cast<char*>(row) + kFieldRowHeaderSize + static_cast<std::size_t>(k) * kSlotSize;
}
inline const char* SlotOf(const FieldRow* row, int k) {
  return reinterpret_cast<const char*>(row) + kFieldRowHeaderSize +
         static_cast<std::size_t>(k) * kSlotSize;
}

}  // namespace requests
