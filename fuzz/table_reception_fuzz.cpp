// Table reception: a query reply handed to the global-data module as a table.
// - A reply whose status is not "Y"/"y" is refused with the status message and nothing
//   is delivered; otherwise the rows delivered are the reply's rows unpacked by the field
//   rule (trimmed, at most 1023 bytes a slot).
// - Trading-code rows ("_TableQueryMapNo") are the same rows, reordered so that every row
//   whose slot 3 is "1" comes before every other.
// - The delivered rows are freed afterwards, every hub block exactly once.
//
// Input: lines separated by line feeds; the first is the status line, the others rows.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bus/bus_value.h"
#include "fuzz/fuzz_support.h"
#include "requests/line_format.h"
#include "requests/request_command.h"
#include "requests/request_record.h"
#include "requests/table_query.h"
#include "tests/kit/fake_hub.h"

namespace {

using requests::FieldRow;
using requests::LineBlock;
using requests::RequestRecord;
using Rows = std::vector<std::vector<std::string>>;

constexpr char kName[] = "查询交易编码";

std::string expectedSlot(const char* line, int n) {
  std::string text = requests::field(line, n);
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.erase(text.begin());
  while (!text.empty() && blank(text.back())) text.pop_back();
  return text.substr(0, requests::kLineMax);
}

void checkTable(const std::vector<std::string>& lines, const char* table, int firstField, int fieldCount) {
  FakeHub hub;
  const BusEntry bus = FakeHub::Entry();
  Rows delivered;
  int deliveries = 0;
  std::string deliveredAddress;
  hub.Module("_GlobalData").On("_ReveiveTableQuery", Answer::Do([&](const BusCall& c) {
    ++deliveries;
    FUZZ_CHECK(c.Item(0) == table, "the table name travels with the rows");
    deliveredAddress = c.Item(1);
    for (const auto* row = BusToPointer<const FieldRow*>(c.Item(1).c_str()); row != nullptr; row = row->next) {
      std::vector<std::string> slots;
      for (int k = 0; k < row->slotCount; ++k) slots.emplace_back(requests::SlotOf(row, k));
      delivered.push_back(slots);
    }
    return 1;
  }));

  const int count = static_cast<int>(lines.size());
  auto* record = static_cast<RequestRecord*>(hub.Allocate(sizeof(RequestRecord)));
  std::memcpy(record->requestName, kName, sizeof kName);
  auto* block = static_cast<LineBlock*>(hub.Allocate(requests::LineBlockSize(count)));
  block->kind = 2;
  block->lineCount = count;
  block->multiRow = 1;
  for (int k = 0; k < count; ++k) fuzz::toSlot(lines[k], requests::LineOf(block, k));
  record->replyHead = block;

  char err[1024] = "";
  const bool received = requests::receiveTableQuery(bus, table, firstField, fieldCount, record, err, sizeof err);
  const char* status = count > 0 ? requests::LineOf(block, 0) : "";
  const std::string state = requests::field(status, 4);
  const bool ok = state == "Y" || state == "y";
  FUZZ_CHECK(received == ok, "received " + std::to_string(received) + " for the status " + fuzz::shown(state));
  if (!ok) {
    FUZZ_CHECK(deliveries == 0, "a refused reply was delivered");
    const std::string message = std::string(kName) + "时未成功：" + requests::field(status, 6);
    FUZZ_CHECK(err == message.substr(0, sizeof err - 1), "refusal message " + fuzz::shown(err));
  } else {
    FUZZ_CHECK(deliveries == 1, "one delivery");
    Rows expected;
    for (int k = 1; k < count; ++k) {
      std::vector<std::string> slots;
      for (int f = 0; f < fieldCount; ++f) slots.push_back(expectedSlot(requests::LineOf(block, k), firstField + f));
      expected.push_back(slots);
    }
    FUZZ_CHECK(count > 1 || deliveredAddress == "0", "a reply without rows is delivered as address 0");
    if (std::strcmp(table, requests::table_name::kMapNo) == 0) {
      // The same rows, the marked ones first.
      const auto marked = [](const std::vector<std::string>& row) { return row.size() > 3 && row[3] == "1"; };
      FUZZ_CHECK(std::is_partitioned(delivered.begin(), delivered.end(), marked),
                 "a trading-code row marked \"1\" after an unmarked one");
      Rows sortedDelivered = delivered;
      Rows sortedExpected = expected;
      std::sort(sortedDelivered.begin(), sortedDelivered.end());
      std::sort(sortedExpected.begin(), sortedExpected.end());
      FUZZ_CHECK(sortedDelivered == sortedExpected, "the trading-code rows are not the reply's rows");
    } else {
      FUZZ_CHECK(delivered == expected, "the delivered rows are not the reply's rows");
    }
  }
  requests::freeRecord(bus, record);
  fuzz::checkHubBlocks(hub);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::vector<std::string> lines = fuzz::splitLines(data, size);
  if (lines.size() > 64) lines.resize(64);
  checkTable(lines, requests::table_name::kMapNo, 4, 6);
  checkTable(lines, requests::table_name::kVariety, 4, 18);
  checkTable(lines, requests::table_name::kMapNo, 1, 3);  // rows too short for a mark
  return 0;
}
