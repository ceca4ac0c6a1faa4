// CxFieldTable: the in-memory table behind the grid. Named fields of fixed byte width
// laid side by side in fixed-size records, a growable index giving the records their
// display order, and an optional extra-data block per record whose layout belongs to
// the table's user. Every block comes zero-filled from the global allocator
// (bus/global_memory.h); records are carved from larger blocks of many records (an
// allocation per record costs more than the rest of filling a row under Wine). Misuse
// and exhausted memory throw CxException; the table's state before such a call is kept.
#pragma once

#include <cstddef>
#include <cstdint>

#include "controls/cx_exception.h"

// Field types the grid gives its columns.
constexpr std::int32_t kCxFieldCharacter = 33;
constexpr std::int32_t kCxFieldNumeric = 34;

// Records are laid one after the other into blocks, each with its extra-data block when
// it comes with one (records of a table may differ in size). The first block has room for
// kCxRecordBlockFirst records; each further block is as large as the blocks before it
// together, up to kCxRecordBlockBytes. A block of that size is mapped fresh by the
// system's heap (zero pages, not cleared once more as a smaller block from the heap's own
// pages is), and a million rows of a grid take two hundred blocks instead of a thousand.
constexpr std::int32_t kCxRecordBlockFirst = 16;
constexpr std::size_t kCxRecordBlockBytes = std::size_t{1} << 20;

// Growth step and first capacity of the record index. From kCxIndexLarge slots on the
// index grows by half its capacity instead (a multiple of the step), so that filling a
// table of a million rows copies the index a few dozen times, not a thousand.
constexpr std::int32_t kCxIndexStep = 1024;
constexpr std::int32_t kCxIndexLarge = 64 * kCxIndexStep;

// The capacity of the index that replaces a full one of the given capacity.
std::int64_t CxGrownIndexCapacity(std::int32_t capacity);

// The slots an index block made for the given capacity has room for: from kCxIndexLarge
// on, the capacity two growths ahead, so that the index grows in place twice before it is
// copied again (a copy is fresh memory, which the first store to each page makes costly;
// the room beyond the slots in use is never touched).
std::int64_t CxIndexRoom(std::int64_t capacity);

struct CxFieldDescriptor {
  CxFieldDescriptor* previous;
  CxFieldDescriptor* next;
  char name[32];
  std::int32_t offset;
  std::int32_t width;
  std::int32_t type;
  std::int32_t decimals;
  std::int32_t key;
};

// A record: its extra data, then the data area (record size bytes and one more zero
// byte), and an extra-data block made with the record after that. A million rows are a
// million records: the header is one word, the address of the extra data with its
// lowest bit set when the block lives in the record's own room (every block is aligned
// to at least 8 bytes, so the bit is free).
struct CxRecord {
  std::uintptr_t extraBits;

  void* Extra() const { return reinterpret_cast<void*>(extraBits & ~std::uintptr_t{1}); }
  bool ExtraInRoom() const { return (extraBits & 1) != 0; }
  void SetExtra(void* extra, bool inRoom) {
    extraBits = reinterpret_cast<std::uintptr_t>(extra) | (inRoom ? 1u : 0u);
  }
  char* Data() { return reinterpret_cast<char*>(this + 1); }
  const char* Data() const { return reinterpret_cast<const char*>(this + 1); }
};

// The index block: capacity and count, then capacity record pointers; slot i holds
// record number i.
struct CxRecordIndex {
  std::int32_t capacity;
  std::int32_t count;

  CxRecord** Slots() { return reinterpret_cast<CxRecord**>(this + 1); }
  CxRecord* const* Slots() const { return reinterpret_cast<CxRecord* const*>(this + 1); }
};

class CxFieldTable {
 public:
  CxFieldTable() = default;
  ~CxFieldTable();
  CxFieldTable(const CxFieldTable&) = delete;
  CxFieldTable& operator=(const CxFieldTable&) = delete;

  // Adds a field; key -1 means the current field count, offset < 0 places the field at
  // the current record size. Returns the field's key.
  std::int32_t AddField(const char* name, std::int32_t type, std::int32_t width,
                        std::int32_t decimals, std::int32_t key = -1, std::int32_t offset = -1);
  // Adds a zero-filled record at the end (append) or at position 0; returns its position.
  // With extraSize > 0 the record comes with a zero-filled extra-data block of that size,
  // made in the record's own block (one allocation per record instead of two).
  std::int32_t AddRecord(bool append = true, std::int32_t extraSize = 0);

  // Gives the record a new zero-filled extra-data block of size bytes (the previous one
  // is freed unless it was made with the record); null when there is no such record.
  void* SetRecordExtra(std::int32_t index, std::int32_t size);
  // Makes the extra-data block the record was made with size bytes long where it is,
  // keeping its contents (the bytes added are zero): true when it already was as long,
  // or when it is the last thing in the newest block of records and the block has the
  // room. A grid gives the row it is filling room for one more cell this way.
  bool ExtendRecordExtraInPlace(std::int32_t index, std::int32_t size);
  void* GetRecordExtra(std::int32_t index) const {
    const CxRecord* record = GetRecord(index);
    return record ? record->Extra() : nullptr;
  }

  // Copies exactly the field's width from source into the record.
  bool SetData(std::int32_t index, std::int32_t key, const void* source);
  // Copies the field's width bytes out; false (nothing copied) when the field or the
  // record is missing or the destination is shorter than the width.
  bool GetData(std::int32_t index, std::int32_t key, void* destination,
               std::int32_t destinationLength) const;
  char* GetFieldData(std::int32_t index, std::int32_t key);
  const char* GetFieldData(std::int32_t index, std::int32_t key) const;

  std::int32_t GetFieldWidth(std::int32_t key) const;
  const char* GetFieldName(std::int32_t key) const;
  const CxFieldDescriptor* GetField(std::int32_t key) const { return FindField(key); }
  const CxFieldDescriptor* GetFirstField() const { return fields_; }
  std::int32_t GetFieldCount() const { return fieldCount_; }
  // The running sum of field widths: where the next automatically placed field goes.
  std::int32_t GetRecordSize() const { return recordSize_; }

  // Inline, as the lookups above: a grid asks for every cell it fills or paints.
  CxRecord* GetRecord(std::int32_t index) const {
    if (!index_ || index < 0 || index >= index_->count) return nullptr;
    return index_->Slots()[index];
  }
  std::int32_t GetRecordCount() const { return index_ ? index_->count : 0; }
  // The index itself, so that the grid's sorter can reorder the pointers in place.
  CxRecordIndex* GetRecordIndex() { return index_; }

  void RemoveAllRecords();
  void RemoveAll();

 private:
  CxFieldDescriptor* FindField(std::int32_t key) const {
    return key >= 0 && key < kDirectKeys ? byKey_[key] : FindFieldInList(key);
  }
  CxFieldDescriptor* FindFieldInList(std::int32_t key) const;
  struct RecordBlock;
  // Bytes of a record's data area, and where an extra-data block made with the record
  // starts in its room.
  std::size_t DataBytes() const;
  std::size_t InlineExtraOffset() const;
  // Frees the record's extra-data block unless it lives in the record's own room.
  void FreeExtra(CxRecord* record) const;
  // A block with room for a record of bytes bytes: the newest block, or a new block
  // (fresh true, first in the list) that the caller keeps by taking the room in it.
  RecordBlock* BlockWithRoom(std::size_t bytes, bool* fresh);

  // The fields of keys 0 to kDirectKeys - 1 (the first one of each key), so that a grid
  // filling a row's cells finds them without walking the list.
  static constexpr std::int32_t kDirectKeys = 64;
  CxFieldDescriptor* byKey_[kDirectKeys] = {};
  RecordBlock* blocks_ = nullptr;      // newest first
  std::size_t blockBytes_ = 0;         // the blocks' sizes together
  CxFieldDescriptor* fields_ = nullptr;
  CxFieldDescriptor* lastField_ = nullptr;
  std::int32_t fieldCount_ = 0;
  CxRecordIndex* index_ = nullptr;
  std::int64_t indexRoom_ = 0;  // slots the index block has room for (at least its capacity)
  std::int32_t recordSize_ = 0;
  // Largest end (offset + width) of any field: a field placed by offset may end beyond
  // the record size, and every record must hold every field.
  std::int32_t dataExtent_ = 0;
};

// The messages CxFieldTable throws.
namespace cx_texts {
inline constexpr const char kAddFieldHasRecords[] = "增加域表操作时，表中已经存在记录数据。";
inline constexpr const char kAddFieldNameTooLong[] = "增加域表操作时，域名超长。";
inline constexpr const char kAddFieldNoMemory[] = "增加域表操作时，分配内存出错。";
inline constexpr const char kAddRecordNoMemory[] = "增加一条空记录操作时，分配内存出错。";
inline constexpr const char kSetExtraNoMemory[] = "增加记录附加数据操作时，分配内存出错。";
inline constexpr const char kSetDataNoField[] = "设置数据操作时，指定的索引号不存在。";
inline constexpr const char kSetDataNoRecord[] = "设置数据操作时，指定的记录号不存在。";
}  // namespace cx_texts
