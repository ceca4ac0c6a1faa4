// CxFieldTable: the in-memory table behind the grid. Named fields of fixed byte width
// laid side by side in fixed-size records, a growable index giving the records their
// display order, and an optional extra-data block per record whose layout belongs to
// the table's user. Every block comes zero-filled from the global allocator
// (bus/global_memory.h). Misuse and exhausted memory throw CxException; the table's
// state before such a call is kept.
#pragma once

#include <cstdint>

#include "controls/cx_exception.h"

// Field types the grid gives its columns.
constexpr std::int32_t kCxFieldCharacter = 33;
constexpr std::int32_t kCxFieldNumeric = 34;

// Growth step and first capacity of the record index. From kCxIndexLarge slots on the
// index grows by half its capacity instead (a multiple of the step), so that filling a
// table of a million rows copies the index a few dozen times, not a thousand.
constexpr std::int32_t kCxIndexStep = 1024;
constexpr std::int32_t kCxIndexLarge = 64 * kCxIndexStep;

// The capacity of the index that replaces a full one of the given capacity.
std::int64_t CxGrownIndexCapacity(std::int32_t capacity);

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

// A record block: chain links, extra data, then the data area (record size bytes and
// one more zero byte).
struct CxRecord {
  CxRecord* previous;
  CxRecord* next;
  void* extra;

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
  std::int32_t AddRecord(bool append = true);

  // Gives the record a new zero-filled extra-data block of size bytes (the previous one
  // is freed); null when there is no such record.
  void* SetRecordExtra(std::int32_t index, std::int32_t size);
  void* GetRecordExtra(std::int32_t index) const;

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
  const CxFieldDescriptor* GetField(std::int32_t key) const;
  const CxFieldDescriptor* GetFirstField() const { return fields_; }
  std::int32_t GetFieldCount() const { return fieldCount_; }
  // The running sum of field widths: where the next automatically placed field goes.
  std::int32_t GetRecordSize() const { return recordSize_; }

  CxRecord* GetRecord(std::int32_t index) const;
  std::int32_t GetRecordCount() const { return index_ ? index_->count : 0; }
  // The index itself, so that the grid's sorter can reorder the pointers in place.
  CxRecordIndex* GetRecordIndex() { return index_; }

  void RemoveAllRecords();
  void RemoveAll();

 private:
  CxFieldDescriptor* FindField(std::int32_t key) const;

  CxRecord* records_ = nullptr;        // newest first, used only for freeing
  CxFieldDescriptor* fields_ = nullptr;
  CxFieldDescriptor* lastField_ = nullptr;
  std::int32_t fieldCount_ = 0;
  CxRecordIndex* index_ = nullptr;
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
