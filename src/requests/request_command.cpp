#include "requests/request_command.h"

#include <cstdio>
#include <cstring>

#include "bus/contracts/communication_commands.h"
#include "bus/contracts/hub_commands.h"
#include "bus/error_text.h"
#include "bus/param_list.h"
#include "requests/line_format.h"
#include "requests/request_texts.h"

namespace requests {

void* allocBlock(BusEntry bus, std::size_t bytes) {
  void* block = nullptr;
  // AllocGlobalMemory takes an int size, so anything larger would wrap when cast and is refused
  // instead.
  if (bytes > 0x7FFFFFFFu) return nullptr;
  hub::AllocGlobalMemory(bus, &block, static_cast<int>(bytes));
  // Zeroing matters: the chain code relies on next and previous links starting null and counts
  // starting at 0, and slots rely on it for their terminators.
  if (block != nullptr) std::memset(block, 0, bytes);
  return block;
}

void freeBlock(BusEntry bus, void* block) {
  if (block == nullptr) return;
  hub::FreeGlobalMemory(bus, &block);
}

void freeLineChain(BusEntry bus, LineBlock* head) {
  while (head != nullptr) {
    // The link is read before the node is freed, because the node's memory is gone after
    // freeBlock.
    LineBlock* next = head->next;
    freeBlock(bus, head);
    head = next;
  }
}

void freeRows(BusEntry bus, FieldRow* head) {
  while (head != nullptr) {
    FieldRow* next = head->next;
    freeBlock(bus, head);
    head = next;
  }
}

// Builds a doubly linked chain with one row per inner vector, each with as many slots as it has
// texts. An empty rows vector gives a null head and true; a failed allocation frees the partial
// chain and leaves *head null.
bool makeRows(BusEntry bus, const std::vector<std::vector<std::string>>& rows, FieldRow** head) {
  *head = nullptr;
  FieldRow* tail = nullptr;
  for (const std::vector<std::string>& texts : rows) {
    const int slots = static_cast<int>(texts.size());
    auto* row = static_cast<FieldRow*>(allocBlock(bus, FieldRowSize(slots)));
    if (row == nullptr) {
      freeRows(bus, *head);
      *head = nullptr;
      return false;
    }
    row->slotCount = slots;
    row->filledCount = slots;
    for (int k = 0; k < slots; ++k) {
      const std::string& text = texts[static_cast<std::size_t>(k)];
      // The slot is already zeroed, so copying at most kSlotSize - 1 bytes keeps it terminated; a
      // text of kSlotSize bytes or more keeps only its first kSlotSize - 1.
      std::memcpy(SlotOf(row, k), text.data(), text.size() < kSlotSize ? text.size() : kSlotSize - 1);
    }
    if (tail == nullptr) {
      *head = row;
    } else {
      tail->next = row;
      row->previous = tail;
    }
    tail = row;
  }
  return true;
}

void freeRecord(BusEntry bus, RequestRecord* record) {
  if (record == nullptr) return;
  // Both chains are freed first, because their heads live inside the record.
  freeLineChain(bus, record->requestHead);
  freeLineChain(bus, record->replyHead);
  freeBlock(bus, record);
}

namespace {

// Copies at most width - 1 bytes and always terminates; a null source counts as empty. width must
// be at least 1.
void copyBounded(char* to, int width, const char* from) {
  if (from == nullptr) from = "";
  std::size_t length = strnlen(from, static_cast<std::size_t>(width - 1));
  std::memcpy(to, from, length);
  to[length] = '\0';
}

// The request name of a record, never read beyond its 64 bytes.
int nameLength(const RequestRecord* record) {
  return static_cast<int>(strnlen(record->requestName, kRecordNameSize));
}

}  // namespace

// ---- CRequestCommand ----

CRequestCommand::~CRequestCommand() { freeRecord(bus_, record_); }

bool CRequestCommand::create(int32_t mode, int32_t category, const char* replyModule,
                             const char* replyCommand, int32_t replyValue, int32_t callerValue) {
  // Any earlier record is released first. If the allocation fails, record_ stays null, so every
  // later add returns 0.
  freeRecord(bus_, record_);
  record_ = static_cast<RequestRecord*>(allocBlock(bus_, sizeof(RequestRecord)));
  if (record_ == nullptr) return false;
  record_->mode = mode;
  record_->category = category;
  copyBounded(record_->replyModule, kReplyTargetSize, replyModule);
  copyBounded(record_->replyCommand, kReplyTargetSize, replyCommand);
  record_->replyValue = replyValue;
  record_->callerValue = callerValue;
  return true;
}

// Builds "R|mac|number|item|...|", with every field followed by a separator. For example, number
// 42 with items {"3001", "x|y"} gives "R|<mac>|42|3001|x\x01y|". Text beyond kLineMax is dropped,
// and the terminator may land at index kLineMax, so line must hold kLineMax + 1 bytes.
void buildRequestLine(const char* macAddress, int32_t number, const ParamList& items, char* line) {
  int used = 0;
  // A text goes in as one field: a "|" inside it is written as 0x01, so that it cannot
  // end the field early and shift every field after it.
  auto appendField = [&](const char* text) {
    if (text != nullptr) {
      const std::size_t room = static_cast<std::size_t>(kLineMax - used);
      const std::size_t length = strnlen(text, room);
      for (std::size_t i = 0; i < length; ++i) {
        line[used + i] = text[i] == kSeparator ? kEscapedSeparator : text[i];
      }
      used += static_cast<int>(length);
    }
    if (used < kLineMax) line[used++] = kSeparator;
  };
  char numberText[16];
  std::snprintf(numberText, sizeof numberText, "%ld", static_cast<long>(number));
  appendField("R");
  appendField(macAddress);
  appendField(numberText);
  // A null item still emits its separator, so the fields after it keep their positions.
  for (int i = 0; i < items.Count(); ++i) appendField(items.Item(i));
  line[used] = '\0';
}

int32_t CRequestCommand::add(const ParamList& items, bool expectsSingleLine) {
  if (record_ == nullptr) return 0;
  auto* block = static_cast<LineBlock*>(allocBlock(bus_, LineBlockSize(1)));
  if (block == nullptr) return 0;
  int32_t number = 0;
  comm::MakeRequestNo(bus_, &number);
  // A zero request number means failure; the block is freed and the record is left unchanged.
  if (number == 0) {
    freeBlock(bus_, block);
    return 0;
  }
  char mac[kMacAddressSize] = {0};
  comm::GetLocalMacAddress(bus_, mac, kMacAddressSize);
  block->kind = 1;
  block->lineCount = 1;
  // The reader uses multiRow to decide whether the reply lines after the status line are rows.
  block->multiRow = expectsSingleLine ? 0 : 1;
  buildRequestLine(mac, number, items, LineOf(block, 0));

  if (record_->requestHead == nullptr) {
    record_->requestHead = block;
  } else {
    LineBlock* tail = record_->requestHead;
    while (tail->next != nullptr) tail = tail->next;
    tail->next = block;
    block->previous = tail;
  }
  ++record_->requestBlockCount;
  return number;
}

// Ownership passes to the caller, who must free the record with freeRecord.
RequestRecord* CRequestCommand::take() {
  RequestRecord* record = record_;
  record_ = nullptr;
  return record;
}

// ---- CReplyReader ----

void CReplyReader::attach(RequestRecord* record) {
  record_ = record;
  if (record_ != nullptr) record_->replyCursor = record_->replyHead;
}

std::string CReplyReader::requestName() const {
  return record_ ? std::string(record_->requestName, nameLength(record_)) : std::string();
}

// Returns true when there is an error to report, false when the reply arrived cleanly.
bool CReplyReader::checkArrived(char* err, int errLen) const {
  if (cursor() == nullptr) {
    char text[1024];
    std::snprintf(text, sizeof text, request_text::kNotArrived, requestName().c_str());
    CopyErrorText(text, err, errLen);
    return true;
  }
  if (record_->transportErrorFlag != 0) {
    char text[kTransportErrorSize];
    // The transport error is copied with a bound, because the field may lack a terminator.
    copyBounded(text, kTransportErrorSize, record_->transportError);
    CopyErrorText(text, err, errLen);
    return true;
  }
  return false;
}

bool CReplyReader::checkStatus(char* err, int errLen) const {
  const std::string name = requestName();
  if (cursor() == nullptr) {
    char text[1024];
    std::snprintf(text, sizeof text, request_text::kNoReply, name.c_str());
    CopyErrorText(text, err, errLen);
    return true;
  }
  const char* status = statusLine();
  const std::string state = field(status, 4);
  // Only "Y" or "y" in field 4 counts as success; the back end's reason is taken from field 6.
  if (state == "Y" || state == "y") return false;
  char text[2048];
  std::snprintf(text, sizeof text, request_text::kNotSuccessful, name.c_str(),
                field(status, 6).c_str());
  CopyErrorText(text, err, errLen);
  return true;
}

const char* CReplyReader::statusLine() const {
  const LineBlock* block = cursor();
  // An empty string is returned rather than null, so callers can parse it without a check.
  if (block == nullptr || block->lineCount < 1) return "";
  return LineOf(block, 0);
}

int CReplyReader::rowLineCount() const {
  const LineBlock* block = cursor();
  if (block == nullptr || block->multiRow == 0 || block->lineCount < 2) return 0;
  return block->lineCount - 1;
}

const char* CReplyReader::rowLine(int i) const {
  if (i < 0 || i >= rowLineCount()) return "";
  return LineOf(cursor(), i + 1);
}

// Fields are numbered from 1, and field n ends at the n-th separator. Slot k receives field
// firstField + k with spaces and tabs trimmed; a field without a closing separator stops the fill,
// and the remaining slots keep their zeroes. For example, "a|b|c|" with firstField 2 and slotCount
// 3 gives "b", "c" and an empty slot.
void fillRow(FieldRow* row, const char* line, int firstField, int slotCount) {
  const int length = lineLength(line);
  int pos = 0;
  int fieldNo = 1;
  // Skip to the start of field firstField (fields below 1 do not exist).
  const int skipTo = firstField < 1 ? 1 : firstField;
  while (fieldNo < skipTo) {
    const void* sep = std::memchr(line + pos, kSeparator, static_cast<std::size_t>(length - pos));
    if (sep == nullptr) return;
    pos = static_cast<int>(static_cast<const char*>(sep) - line) + 1;
    ++fieldNo;
  }
  for (int k = 0; k < slotCount; ++k) {
    // With firstField 0, slot 0 stays empty and pos is still at the line start, so slot 1 receives
    // field 1.
    if (firstField + k < 1) continue;  // no such field: slot stays empty
    const void* sep = std::memchr(line + pos, kSeparator, static_cast<std::size_t>(length - pos));
    if (sep == nullptr) return;
    const int end = static_cast<int>(static_cast<const char*>(sep) - line);
    int begin = pos;
    int stop = end;
    while (begin < stop && (line[begin] == ' ' || line[begin] == '\t')) ++begin;
    while (stop > begin && (line[stop - 1] == ' ' || line[stop - 1] == '\t')) --stop;
    copyField(line + begin, stop - begin, SlotOf(row, k), kSlotSize);
    pos = end + 1;
  }
}

bool CReplyReader::unpack(int firstField, int slotCount, FieldRow** rowsOut) const {
  if (rowsOut != nullptr) *rowsOut = nullptr;
  const LineBlock* block = cursor();
  if (block == nullptr || rowsOut == nullptr) return false;
  // A negative slot count is treated as 0, giving rows that have no slots.
  if (slotCount < 0) slotCount = 0;

  int first = 0;
  int count = 0;
  if (block->multiRow == 0) {
    count = block->lineCount >= 1 ? 1 : 0;
  } else {
    first = 1;
    count = rowLineCount();
  }

  FieldRow* head = nullptr;
  FieldRow* tail = nullptr;
  for (int i = 0; i < count; ++i) {
    auto* row = static_cast<FieldRow*>(allocBlock(bus_, FieldRowSize(slotCount)));
    if (row == nullptr) {
      freeRows(bus_, head);
      return false;
    }
    row->slotCount = slotCount;
    row->filledCount = slotCount;
    fillRow(row, LineOf(block, first + i), firstField, slotCount);
    if (tail == nullptr) {
      head = row;
    } else {
      tail->next = row;
      row->previous = tail;
    }
    tail = row;
  }
  *rowsOut = head;
  return true;
}

}  // namespace requests
