// One request to the trading back end: the holder that builds a RequestRecord with its
// request lines (CRequestCommand), the reader of the reply chained to it
// (CReplyReader), and the hub-memory helpers that free records, blocks and rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bus/bus_types.h"
#include "requests/request_record.h"

class ParamList;

namespace requests {

// A zero-filled block from the hub's global memory, or null.
void* allocBlock(BusEntry bus, std::size_t bytes);
// Gives a block back to the hub; null is ignored.
void freeBlock(BusEntry bus, void* block);
// Frees every block of a chain, following the next links.
void freeLineChain(BusEntry bus, LineBlock* head);
void freeRows(BusEntry bus, FieldRow* head);
// A chain of rows holding these texts, slot k of a row its k-th text (cut to the slot).
// True with *head (null for no rows); false when a block could not be had, with nothing
// left allocated and *head null.
bool makeRows(BusEntry bus, const std::vector<std::vector<std::string>>& rows, FieldRow** head);
// Frees the request chain, then the reply chain, then the record itself.
void freeRecord(BusEntry bus, RequestRecord* record);

class CRequestCommand {
 public:
  explicit CRequestCommand(BusEntry bus) : bus_(bus) {}
  ~CRequestCommand();
  CRequestCommand(const CRequestCommand&) = delete;
  CRequestCommand& operator=(const CRequestCommand&) = delete;

  // Frees any record still held and allocates a new, zero-filled one with these values.
  // The two texts are copied up to 63 bytes. False when the allocation fails.
  bool create(int32_t mode, int32_t category, const char* replyModule, const char* replyCommand,
              int32_t replyValue, int32_t callerValue);

  // Appends one request block whose line is built from the list (item 1 = function
  // number). Returns the request number, 0 on failure (nothing appended).
  int32_t add(const ParamList& items, bool expectsSingleLine);

  // Hands the record over; the holder is empty afterwards.
  RequestRecord* take();

  // The attached record's request name ("" without a record).
  std::string requestName() const;

  RequestRecord* record() const { return record_; }

 private:
  BusEntry bus_;
  RequestRecord* record_ = nullptr;
};

// Builds the request line "R|mac|number|item1|...|itemN|" into line (1024 bytes), cut to
// 1023 bytes. A "|" inside a text is written as 0x01, as the line format carries it.
void buildRequestLine(const char* macAddress, int32_t number, const ParamList& items, char* line);

// Fills the slots of one row from fields firstField .. firstField + slotCount - 1 of the
// line in a single pass: trimmed, 0x01 restored to "|", at most 1023 bytes each. Slots
// past the line's last field are left as they are.
void fillRow(FieldRow* row, const char* line, int firstField, int slotCount);

// A view on one record's reply; owns nothing.
class CReplyReader {
 public:
  explicit CReplyReader(BusEntry bus) : bus_(bus) {}

  // Points the record's reply cursor at the head of its reply chain.
  void attach(RequestRecord* record);

  // Both checks return true when they FAILED (the text is then in err).
  // Arrival: no reply block -> "<name>时，没有返回！"; transport error -> its text.
  bool checkArrived(char* err, int errLen) const;
  // Status: no reply block -> "<name>时，没有返回。"; field 4 not "Y"/"y" ->
  // "<name>时未成功：<field 6>".
  bool checkStatus(char* err, int errLen) const;

  // Unpacks fields firstField .. firstField + slotCount - 1 of the cursor block's rows
  // (or of its status line when the block is not multi-row) into a FieldRow chain.
  // No rows -> *rowsOut null and true. Allocation failure -> rows made so far freed,
  // *rowsOut null, false. The caller frees the chain.
  bool unpack(int firstField, int slotCount, FieldRow** rowsOut) const;

  // The cursor block's status line ("" with no block or a block without lines).
  const char* statusLine() const;
  // Number of row lines of the cursor block (lines 1 .. lineCount - 1 of a multi-row block).
  int rowLineCount() const;
  // Row line i (0-based, i < rowLineCount()).
  const char* rowLine(int i) const;

  // The attached record's request name ("" without a record).
  std::string requestName() const;

  RequestRecord* record() const { return record_; }
  const LineBlock* cursor() const { return record_ ? record_->replyCursor : nullptr; }

 private:
  BusEntry bus_;
  RequestRecord* record_ = nullptr;
};

}  // namespace requests
