// Replies and their reading: the line format's field rule in all its forms (the fast
// scanner LineFields, locateField, field, trimmedField, statusOk), the reply reader's
// arrival and status checks, the unpacking of rows into FieldRows, and the request line
// read back field by field.
//
// Input: lines separated by line feeds; the first is the status line, the others rows.
// A line of 1024 bytes or more fills its slot without a terminator.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bus/param_list.h"
#include "fuzz/fuzz_support.h"
#include "requests/line_format.h"
#include "requests/request_command.h"
#include "requests/request_record.h"
#include "tests/kit/fake_hub.h"

namespace {

using requests::FieldRow;
using requests::kLineMax;
using requests::kLineSize;
using requests::LineBlock;
using requests::RequestRecord;

// The request name is copied into the record with its terminator, and every expected status
// message begins with it.
constexpr char kName[] = "查询合约";

using fuzz::plainField;
using fuzz::plainFields;

// Strips only spaces and tabs from both ends; other whitespace stays. For example, " a\t" becomes
// "a". This is the reference for trimmedField and for unpacked slots.
std::string trimmed(std::string text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.erase(text.begin());
  while (!text.empty() && blank(text.back())) text.pop_back();
  return text;
}

// Every reader of one line agrees with the plain rule.
void checkLine(const char* slot) {
  const std::vector<std::string> fields = plainFields(slot);
  const int count = static_cast<int>(fields.size());
  // lineLength must count the bytes up to the first NUL, capped at kLineMax, so a 1024-byte line
  // filling its slot with no terminator counts as 1023.
  FUZZ_CHECK(requests::lineLength(slot) == static_cast<int>(strnlen(slot, kLineMax)), fuzz::shown(slot));

  const requests::LineFields fast(slot);
  // The fast scanner stops at kMaxFields, so its count is the plain count capped there.
  FUZZ_CHECK(fast.count() == std::min(count, requests::LineFields::kMaxFields),
             std::to_string(fast.count()) + " fields found in " + fuzz::shown(std::string(slot, strnlen(slot, kLineMax))));
  // Indexes run from -1 to two past the scanner's cap, covering indexes below 1 and those beyond
  // both the line's fields and LineFields' range.
  for (int n = -1; n <= requests::LineFields::kMaxFields + 2; ++n) {
    const std::string expected = plainField(fields, n);
    int start = 0;
    int length = 0;
    const bool located = requests::locateField(slot, n, &start, &length);
    FUZZ_CHECK(located == (n >= 1 && n <= count), "locateField " + std::to_string(n));
    std::string raw(slot + start, static_cast<std::size_t>(length));
    // The plain rule shows a 0x01 byte as '|', so the raw slice is mapped the same way before
    // comparing.
    std::replace(raw.begin(), raw.end(), '\x01', '|');
    FUZZ_CHECK(raw == expected, "locateField " + std::to_string(n));

    if (n >= 1 && n <= requests::LineFields::kMaxFields) {
      const requests::FieldSpan span = fast[n];
      // A located field must be the same span of the slot; an unlocated one within the cap must
      // only be empty.
      const bool same = located ? span.begin == slot + start && span.length == length : span.length == 0;
      FUZZ_CHECK(same, "LineFields and the field rule disagree on field " + std::to_string(n) +
                           " of " + fuzz::shown(std::string(slot, strnlen(slot, kLineMax))));
    }

    FUZZ_CHECK(requests::field(slot, n) == expected, "field " + std::to_string(n));
    char out[kLineSize];
    FUZZ_CHECK(requests::field(slot, n, out, sizeof out) == located, "field result");
    FUZZ_CHECK(out == expected, "field into a buffer " + std::to_string(n));
    FUZZ_CHECK(requests::trimmedField(slot, n, out, sizeof out) == located, "trimmedField result");
    FUZZ_CHECK(out == trimmed(expected), "trimmedField " + std::to_string(n));
    // Small buffers of their exact size: never written past, always terminated.
    for (int size : {1, 2, 7}) {
      std::vector<char> small(static_cast<std::size_t>(size), 'X');
      requests::field(slot, n, small.data(), size);
      FUZZ_CHECK(strnlen(small.data(), small.size()) < small.size() &&
                     small.data() == expected.substr(0, size - 1),
                 "field cut to " + std::to_string(size - 1) + " bytes");
    }
  }

  const std::string status = plainField(fields, 4);
  const bool ok = status == "Y" || status == "y";
  // errLen 0 passes a null buffer. For errLen 9, a failed status must leave the first 8 bytes of
  // field 6 in err.
  for (int errLen : {0, 1, 9, 1024}) {
    std::vector<char> err(static_cast<std::size_t>(std::max(errLen, 1)), 'X');
    FUZZ_CHECK(requests::statusOk(slot, errLen > 0 ? err.data() : nullptr, errLen) == ok, "statusOk");
    if (!ok && errLen > 0) {
      FUZZ_CHECK(err.data() == plainField(fields, 6).substr(0, errLen - 1), "statusOk message");
    }
  }
}

// A reply block of the lines, allocated through the hub as the communication module does.
LineBlock* makeBlock(FakeHub& hub, const std::vector<std::string>& lines, int multiRow) {
  const int count = static_cast<int>(lines.size());
  // The block comes from the hub, so freeRecord releases it and checkHubBlocks can see whether it
  // was freed exactly once.
  auto* block = static_cast<LineBlock*>(hub.Allocate(requests::LineBlockSize(count)));
  block->kind = 2;
  block->lineCount = count;
  block->multiRow = multiRow;
  for (int k = 0; k < count; ++k) fuzz::toSlot(lines[k], requests::LineOf(block, k));
  return block;
}

void checkReply(const std::vector<std::string>& lines, int multiRow, bool transportError) {
  FakeHub hub;
  const BusEntry bus = FakeHub::Entry();
  auto* record = static_cast<RequestRecord*>(hub.Allocate(sizeof(RequestRecord)));
  std::memcpy(record->requestName, kName, sizeof kName);
  record->replyHead = makeBlock(hub, lines, multiRow);
  if (transportError) {
    record->transportErrorFlag = 1;
    // A text that fills the field to its end, as a careless module could leave it.
    const std::string text = lines.empty() ? std::string() : lines[0];
    std::memset(record->transportError, 'T', sizeof record->transportError);
    std::memcpy(record->transportError, text.data(), std::min(text.size(), sizeof record->transportError));
  }

  requests::CReplyReader reader(bus);
  reader.attach(record);
  char err[1024];
  // checkArrived answers true when arrival failed, which here happens exactly when the transport
  // flag is set.
  const bool arrivalFailed = reader.checkArrived(err, sizeof err);
  FUZZ_CHECK(arrivalFailed == transportError, "arrival check");
  if (transportError) {
    FUZZ_CHECK(strnlen(err, sizeof err) < sizeof err, "transport error text terminated");
    FUZZ_CHECK(std::strncmp(err, record->transportError, strnlen(err, sizeof err)) == 0,
               "transport error text");
  }

  const char* statusSlot = lines.empty() ? "" : requests::LineOf(record->replyHead, 0);
  const std::vector<std::string> status = plainFields(statusSlot);
  const std::string state = plainField(status, 4);
  const bool ok = state == "Y" || state == "y";
  const bool statusFailed = reader.checkStatus(err, sizeof err);
  FUZZ_CHECK(statusFailed == !ok, "status check");
  if (!ok) {
    // The expected text is the request name, a fixed phrase and field 6. It is cut to 1023 bytes
    // because err holds 1024.
    const std::string message = std::string(kName) + "时未成功：" + plainField(status, 6);
    FUZZ_CHECK(err == message.substr(0, sizeof err - 1), "status message " + fuzz::shown(err));
  }

  // Rows: the status line alone for a single-line reply, the lines after it otherwise.
  std::vector<int> rowLines;
  // With multiRow 0 the status line is the only row. Otherwise every line after it is a row, and a
  // status line alone gives none.
  if (multiRow == 0) {
    if (!lines.empty()) rowLines.push_back(0);
  } else {
    for (int k = 1; k < static_cast<int>(lines.size()); ++k) rowLines.push_back(k);
  }
  const struct {
    int first, slots;
  } shapes[] = {{4, 18}, {1, 6}, {8, 11}, {-1, 4}, {9, 39}, {60, 8}};
  for (const auto& shape : shapes) {
    FieldRow* rows = nullptr;
    // unpack must succeed for every shape, even with no row lines, when rows must stay null at the
    // end of the walk.
    FUZZ_CHECK(reader.unpack(shape.first, shape.slots, &rows), "unpack");
    const FieldRow* row = rows;
    const FieldRow* previous = nullptr;
    for (int line : rowLines) {
      FUZZ_CHECK(row != nullptr, "a row line without its row");
      FUZZ_CHECK(row->slotCount == shape.slots && row->filledCount == shape.slots, "row header");
      // Rows form a doubly linked chain in line order: the first has a null previous, and each
      // later row points back at the one before.
      FUZZ_CHECK(row->previous == previous, "row chain links");
      const std::vector<std::string> fields = plainFields(requests::LineOf(record->replyHead, line));
      for (int k = 0; k < shape.slots; ++k) {
        const char* slot = requests::SlotOf(row, k);
        FUZZ_CHECK(strnlen(slot, requests::kSlotSize) < static_cast<std::size_t>(requests::kSlotSize),
                   "slot terminated");
        // A slot holds the trimmed field cut to kLineMax bytes.
        const std::string expected = trimmed(plainField(fields, shape.first + k)).substr(0, kLineMax);
        FUZZ_CHECK(slot == expected, "slot " + std::to_string(k) + " of fields from " +
                                         std::to_string(shape.first) + ": " + fuzz::shown(slot));
      }
      previous = row;
      row = row->next;
    }
    FUZZ_CHECK(row == nullptr, "more rows than row lines");
    // Rows are freed per shape, then the record with its block, and only after that is every hub
    // block checked.
    requests::freeRows(bus, rows);
  }

  requests::freeRecord(bus, record);
  fuzz::checkHubBlocks(hub);
}

// The request line built from the lines as items reads back item by item.
void checkRequestLine(const std::vector<std::string>& lines) {
  ParamList items(10);
  std::vector<std::string> added;
  for (const std::string& line : lines) {
    // Add takes a C string, so the item is the line up to its first NUL; only items Add accepts
    // are expected in the request line.
    const std::string text = line.substr(0, line.find('\0'));
    if (items.Add(text.c_str())) added.push_back(text);
  }
  const char kMac[] = "00-1A-2B-3C-4D-5E";
  char line[kLineSize];
  // Prefilling with 'X' means a missing terminator makes strnlen return the full 1024 and fail the
  // length check.
  std::memset(line, 'X', sizeof line);
  requests::buildRequestLine(kMac, 4711, items, line);
  const std::size_t length = strnlen(line, sizeof line);
  FUZZ_CHECK(length <= static_cast<std::size_t>(kLineMax), "request line cut to 1023 bytes");

  // Two items "a" and "b" give "R|00-1A-2B-3C-4D-5E|4711|a|b|".
  std::string whole = std::string("R|") + kMac + "|4711|";
  for (const std::string& item : added) whole += item + "|";
  // Once the whole line passes kLineMax, its tail is cut, so only the length bound above is
  // checked.
  if (whole.size() > static_cast<std::size_t>(kLineMax)) return;  // cut: the tail is lost
  FUZZ_CHECK(length == whole.size(), "request line length");
  FUZZ_CHECK(requests::field(line, 1) == "R" && requests::field(line, 2) == kMac &&
                 requests::field(line, 3) == "4711",
             "request line head");
  for (std::size_t k = 0; k < added.size(); ++k) {
    if (added[k].find('\x01') != std::string::npos) continue;  // reads back as "|"
    // Item k is field k+4, after the three head fields.
    FUZZ_CHECK(requests::field(line, static_cast<int>(k) + 4) == added[k],
               "item " + std::to_string(k + 1) + " of the request line reads back as " +
                   fuzz::shown(requests::field(line, static_cast<int>(k) + 4)) + ", sent " +
                   fuzz::shown(added[k]));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::vector<std::string> lines = fuzz::splitLines(data, size);
  // At most 64 lines are checked, each alone as a slot, then as one reply read three ways:
  // multi-row, single-row, and multi-row with a transport error.
  if (lines.size() > 64) lines.resize(64);
  for (const std::string& line : lines) {
    char slot[kLineSize];
    fuzz::toSlot(line, slot);
    checkLine(slot);
  }
  checkReply(lines, 1, false);
  checkReply(lines, 0, false);
  checkReply(lines, 1, true);
  checkRequestLine(lines);
  return 0;
}
