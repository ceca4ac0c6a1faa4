#include "controls/cx_field_table.h"

#include <cstddef>
#include <cstring>
#include <limits>

#include "bus/global_memory.h"

namespace {

[[noreturn]] void Throw(const char* text) { throw CxException(0, text); }

// Bytes of an index block with the given number of slots, or 0 when it cannot exist.
std::size_t IndexBytes(std::int64_t capacity) {
  const std::int64_t bytes =
      static_cast<std::int64_t>(sizeof(CxRecordIndex)) + capacity * static_cast<std::int64_t>(sizeof(CxRecord*));
  if (capacity <= 0 || capacity > std::numeric_limits<std::int32_t>::max() ||
      static_cast<std::uint64_t>(bytes) > std::numeric_limits<std::size_t>::max())
    return 0;
  return static_cast<std::size_t>(bytes);
}

}  // namespace

std::int64_t CxGrownIndexCapacity(std::int32_t capacity) {
  const std::int64_t step =
      capacity < kCxIndexLarge ? kCxIndexStep : capacity / 2 / kCxIndexStep * kCxIndexStep;
  return static_cast<std::int64_t>(capacity) + step;
}

std::int64_t CxIndexRoom(std::int64_t capacity) {
  if (capacity < kCxIndexLarge) return capacity;
  constexpr std::int64_t kMost = std::numeric_limits<std::int32_t>::max();
  std::int64_t room = capacity;
  for (int growth = 0; growth < 2 && room < kMost; ++growth)
    room = CxGrownIndexCapacity(static_cast<std::int32_t>(room));
  return room < kMost ? room : kMost;
}

CxFieldTable::~CxFieldTable() { RemoveAll(); }

CxFieldDescriptor* CxFieldTable::FindFieldInList(std::int32_t key) const {
  for (CxFieldDescriptor* field = fields_; field; field = field->next)
    if (field->key == key) return field;
  return nullptr;
}

std::int32_t CxFieldTable::AddField(const char* name, std::int32_t type, std::int32_t width,
                                    std::int32_t decimals, std::int32_t key, std::int32_t offset) {
  if (index_ && index_->count >= 1) Throw(cx_texts::kAddFieldHasRecords);
  if (!name) name = "";
  if (std::strlen(name) >= sizeof(CxFieldDescriptor::name)) Throw(cx_texts::kAddFieldNameTooLong);

  const std::int64_t start = offset >= 0 ? offset : recordSize_;
  const std::int64_t end = start + static_cast<std::int64_t>(width);
  // A negative width or a record beyond 2 GB could never be allocated.
  if (width < 0 || end > std::numeric_limits<std::int32_t>::max() - 1)
    Throw(cx_texts::kAddFieldNoMemory);

  auto* field = static_cast<CxFieldDescriptor*>(GlobalZeroAlloc(sizeof(CxFieldDescriptor)));
  if (!field) Throw(cx_texts::kAddFieldNoMemory);

  std::memcpy(field->name, name, std::strlen(name) + 1);
  field->offset = static_cast<std::int32_t>(start);
  field->width = width;
  field->type = type;
  field->decimals = decimals;
  field->key = key == -1 ? fieldCount_ : key;

  field->previous = lastField_;
  if (lastField_)
    lastField_->next = field;
  else
    fields_ = field;
  lastField_ = field;
  ++fieldCount_;
  if (field->key >= 0 && field->key < kDirectKeys && byKey_[field->key] == nullptr) byKey_[field->key] = field;

  recordSize_ = static_cast<std::int32_t>(end);
  if (recordSize_ > dataExtent_) dataExtent_ = recordSize_;
  return field->key;
}

// A block of records: this header, then capacity bytes of which the first used are taken
// by records, each with its extra-data block when it came with one. The bytes after them
// were never written: they are still the block's zeros.
struct CxFieldTable::RecordBlock {
  RecordBlock* next;
  std::size_t capacity;
  std::size_t used;
  CxRecord* last;  // the record taken last, whose room ends at used
};

namespace {

// Rooms, data areas and extra-data blocks are aligned for any integer, pointer or double
// (not more: every byte of padding is paid a million times in a large grid).
constexpr std::size_t kRoomAlign = alignof(double) > alignof(void*) ? alignof(double) : alignof(void*);
static_assert(kRoomAlign >= 2, "the lowest bit of an extra-data address is free");
constexpr std::size_t RoundUp(std::size_t bytes) { return (bytes + kRoomAlign - 1) / kRoomAlign * kRoomAlign; }
}  // namespace

std::size_t CxFieldTable::DataBytes() const {
  return static_cast<std::size_t>(dataExtent_ > recordSize_ ? dataExtent_ : recordSize_) + 1;
}

std::size_t CxFieldTable::InlineExtraOffset() const { return RoundUp(sizeof(CxRecord) + DataBytes()); }

void CxFieldTable::FreeExtra(CxRecord* record) const {
  if (!record->ExtraInRoom()) GlobalZeroFree(record->Extra());
}

CxFieldTable::RecordBlock* CxFieldTable::BlockWithRoom(std::size_t bytes, bool* fresh) {
  *fresh = false;
  RecordBlock* block = blocks_;
  if (block != nullptr && block->capacity - block->used >= bytes) return block;
  // As large as the blocks before it together, from kCxRecordBlockFirst records up to
  // kCxRecordBlockBytes (a record larger than that gets a block of its own).
  std::size_t capacity = kCxRecordBlockBytes;
  if (bytes >= kCxRecordBlockBytes) {
    capacity = bytes;
  } else if (blockBytes_ < kCxRecordBlockBytes) {
    capacity = blockBytes_ > kCxRecordBlockFirst * bytes ? blockBytes_ : kCxRecordBlockFirst * bytes;
    if (capacity > kCxRecordBlockBytes) capacity = kCxRecordBlockBytes;
  }
  const std::size_t header = RoundUp(sizeof(RecordBlock));
  if (capacity > std::numeric_limits<std::size_t>::max() - header) return nullptr;
  block = static_cast<RecordBlock*>(GlobalZeroAlloc(header + capacity));
  if (block == nullptr) return nullptr;
  block->next = blocks_;
  block->capacity = capacity;
  blocks_ = block;
  blockBytes_ += capacity;
  *fresh = true;
  return block;
}

std::int32_t CxFieldTable::AddRecord(bool append, std::int32_t extraSize) {
  // The record's room comes first: when the index cannot be made or grown afterwards a
  // block made for it is freed again and the table is as it was.
  const std::size_t extraBytes = extraSize > 0 ? RoundUp(static_cast<std::size_t>(extraSize)) : 0;
  if (extraBytes > std::numeric_limits<std::size_t>::max() - InlineExtraOffset())  // a 32-bit size_t
    Throw(cx_texts::kAddRecordNoMemory);
  const std::size_t roomBytes = InlineExtraOffset() + extraBytes;
  bool fresh = false;
  RecordBlock* const block = BlockWithRoom(roomBytes, &fresh);
  if (!block) Throw(cx_texts::kAddRecordNoMemory);
  char* const room = reinterpret_cast<char*>(block) + RoundUp(sizeof(RecordBlock)) + block->used;
  auto dropBlock = [&] {
    if (!fresh) return;
    blocks_ = block->next;
    blockBytes_ -= block->capacity;
    GlobalZeroFree(block);
  };

  if (!index_) {
    auto* first = static_cast<CxRecordIndex*>(GlobalZeroAlloc(IndexBytes(kCxIndexStep)));
    if (!first) {
      dropBlock();
      Throw(cx_texts::kAddRecordNoMemory);
    }
    first->capacity = kCxIndexStep;
    first->count = 0;
    index_ = first;
    indexRoom_ = kCxIndexStep;
  } else if (index_->count >= index_->capacity) {
    const std::int64_t capacity = CxGrownIndexCapacity(index_->capacity);
    if (capacity <= indexRoom_) {
      index_->capacity = static_cast<std::int32_t>(capacity);  // into the room made ahead
    } else {
      // The block with room ahead, or (when that cannot be had) with just the capacity.
      std::int64_t slots = CxIndexRoom(capacity);
      std::size_t bytes = IndexBytes(slots);
      auto* grown = bytes ? static_cast<CxRecordIndex*>(GlobalZeroAlloc(bytes)) : nullptr;
      if (!grown && slots > capacity) {
        slots = capacity;
        bytes = IndexBytes(slots);
        grown = bytes ? static_cast<CxRecordIndex*>(GlobalZeroAlloc(bytes)) : nullptr;
      }
      if (!grown) {
        dropBlock();
        Throw(cx_texts::kAddRecordNoMemory);
      }
      grown->capacity = static_cast<std::int32_t>(capacity);
      grown->count = index_->count;
      std::memcpy(grown->Slots(), index_->Slots(),
                  static_cast<std::size_t>(index_->count) * sizeof(CxRecord*));
      GlobalZeroFree(index_);
      index_ = grown;
      indexRoom_ = slots;
    }
  }

  block->used += roomBytes;
  auto* record = reinterpret_cast<CxRecord*>(room);
  block->last = record;
  if (extraSize > 0) record->SetExtra(room + InlineExtraOffset(), true);

  CxRecord** slots = index_->Slots();
  const std::int32_t count = index_->count;
  std::int32_t position;
  if (append) {
    slots[count] = record;
    position = count;
  } else {
    std::memmove(slots + 1, slots, static_cast<std::size_t>(count) * sizeof(CxRecord*));
    slots[0] = record;
    position = 0;
  }
  ++index_->count;
  return position;
}

void* CxFieldTable::SetRecordExtra(std::int32_t index, std::int32_t size) {
  CxRecord* record = GetRecord(index);
  if (!record) return nullptr;
  // The new block is made before the old one goes, so a failure keeps the old block.
  // A block of size 0 still gets one byte, so that only a missing block reads as null.
  void* block = size >= 0 ? GlobalZeroAlloc(static_cast<std::size_t>(size > 0 ? size : 1)) : nullptr;
  if (!block) Throw(cx_texts::kSetExtraNoMemory);
  FreeExtra(record);
  record->SetExtra(block, false);
  return block;
}

bool CxFieldTable::ExtendRecordExtraInPlace(std::int32_t index, std::int32_t size) {
  CxRecord* record = GetRecord(index);
  RecordBlock* block = blocks_;
  if (record == nullptr || size < 0 || block == nullptr || block->last != record || !record->ExtraInRoom())
    return false;
  // The record's room ends where the newest block's taken bytes end.
  char* const end = reinterpret_cast<char*>(block) + RoundUp(sizeof(RecordBlock)) + block->used;
  const std::size_t has = static_cast<std::size_t>(end - static_cast<char*>(record->Extra()));
  const std::size_t wanted = RoundUp(static_cast<std::size_t>(size));
  if (wanted <= has) return true;
  if (wanted - has > block->capacity - block->used) return false;
  block->used += wanted - has;  // never written: zero
  return true;
}

bool CxFieldTable::SetData(std::int32_t index, std::int32_t key, const void* source) {
  CxFieldDescriptor* field = FindField(key);
  if (!field) Throw(cx_texts::kSetDataNoField);
  CxRecord* record = GetRecord(index);
  if (!record) Throw(cx_texts::kSetDataNoRecord);
  if (!source) return false;
  std::memcpy(record->Data() + field->offset, source, static_cast<std::size_t>(field->width));
  return true;
}

bool CxFieldTable::GetData(std::int32_t index, std::int32_t key, void* destination,
                           std::int32_t destinationLength) const {
  const CxFieldDescriptor* field = FindField(key);
  const CxRecord* record = GetRecord(index);
  if (!field || !record || !destination || destinationLength < field->width) return false;
  std::memcpy(destination, record->Data() + field->offset, static_cast<std::size_t>(field->width));
  return true;
}

char* CxFieldTable::GetFieldData(std::int32_t index, std::int32_t key) {
  const CxFieldDescriptor* field = FindField(key);
  CxRecord* record = GetRecord(index);
  if (!field || !record) return nullptr;
  return record->Data() + field->offset;
}

const char* CxFieldTable::GetFieldData(std::int32_t index, std::int32_t key) const {
  return const_cast<CxFieldTable*>(this)->GetFieldData(index, key);
}

std::int32_t CxFieldTable::GetFieldWidth(std::int32_t key) const {
  const CxFieldDescriptor* field = FindField(key);
  return field ? field->width : 0;
}

const char* CxFieldTable::GetFieldName(std::int32_t key) const {
  const CxFieldDescriptor* field = FindField(key);
  return field ? field->name : nullptr;
}


void CxFieldTable::RemoveAllRecords() {
  if (index_) {
    for (std::int32_t i = 0; i < index_->count; ++i) FreeExtra(index_->Slots()[i]);
  }
  while (blocks_) {
    RecordBlock* next = blocks_->next;
    GlobalZeroFree(blocks_);
    blocks_ = next;
  }
  blockBytes_ = 0;
  GlobalZeroFree(index_);
  index_ = nullptr;
  indexRoom_ = 0;
}

void CxFieldTable::RemoveAll() {
  RemoveAllRecords();
  while (fields_) {
    CxFieldDescriptor* next = fields_->next;
    GlobalZeroFree(fields_);
    fields_ = next;
  }
  lastField_ = nullptr;
  for (CxFieldDescriptor*& field : byKey_) field = nullptr;
  fieldCount_ = 0;
  recordSize_ = 0;
  dataExtent_ = 0;
}
