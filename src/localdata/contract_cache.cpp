/*
 * Keeps the contract and combined-contract replies on disk between sessions. A cache file is a raw
 * CacheFileHeader holding the back-end date, server text and server number, followed by the
 * reply's lines, each ended by a line feed. readCacheFile accepts a file only when its header
 * matches the key read from the bus now, so a new back-end date or another server makes an old
 * file unusable. LoadContracts and LoadCombinedContracts try the cached lines first and fall back
 * to querying; a fresh reply is saved only after it has been taken in.
 */
#include "localdata/contract_cache.h"

#include <bit>
#include <climits>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "bus/contracts/global_data_commands.h"
#include "bus/contracts/hub_commands.h"
#include "bus/error_text.h"
#include "localdata/file_system.h"
#include "localdata/fixed_text.h"
#include "requests/login_info.h"
#include "requests/query_catalogue.h"
#include "requests/request_command.h"
#include "requests/table_query.h"

namespace localdata {

// The header is copied to and from the file byte for byte, so its integers are stored in native
// order.
static_assert(std::endian::native == std::endian::little, "the cache files are little-endian");

namespace {

using requests::FieldRow;
using requests::LineBlock;
using requests::RequestRecord;

// The most lines a block of N x 1024 + 24 bytes can hold when its size is an int.
constexpr int32_t kMaxCacheLines =
    static_cast<int32_t>((INT_MAX - requests::kLineBlockHeaderSize) / requests::kLineSize);
// A stored line with its line feed must fit one read of at most 1023 bytes.
constexpr std::size_t kMaxStoredLine = requests::kLineMax;

constexpr int kContractFirstField = 4;
constexpr int kContractFieldCount = 18;
constexpr int kCombinedFirstField = 4;
constexpr int kCombinedSlotCount = 13;
// splitLines checks each row for kCachedRowFields separators; this assertion keeps that count
// equal to the first field that both unpackings start from.
static_assert(kCachedRowFields == kContractFirstField && kCachedRowFields == kCombinedFirstField);

bool keyMatches(const CacheFileHeader& head, const CacheKey& key) {
  // The stored date is copied into a zeroed nine-byte buffer so it stays terminated even when it
  // fills its field.
  char date[9] = {};
  std::memcpy(date, head.backEndDate, sizeof head.backEndDate);
  if (std::strncmp(date, key.backEndDate, sizeof key.backEndDate) != 0) return false;
  const std::size_t fileLength = strnlen(head.serverText, kServerTextSize);
  const std::size_t keyLength = strnlen(key.serverText, kServerTextSize);
  // Server texts are compared by their length within the field, so bytes after a terminator do not
  // count.
  if (fileLength != keyLength || std::memcmp(head.serverText, key.serverText, keyLength) != 0) {
    return false;
  }
  return head.serverNumber == key.serverNumber;
}

// Offsets of the N lines in body, each line ending in a line feed within kMaxStoredLine
// bytes and the last one ending exactly at the end, each a reply line: its last field
// closed by a separator, and every row after the status line with at least
// kCachedRowFields fields. False for any other shape.
bool splitLines(std::string_view body, int32_t count, std::vector<std::size_t>* starts) {
  starts->reserve(static_cast<std::size_t>(count));
  std::size_t at = 0;
  for (int32_t i = 0; i < count; ++i) {
    // The feed must lie within kMaxStoredLine bytes of the line start; once at reaches the end,
    // the window is empty and any further line fails.
    const std::size_t window = std::min(kMaxStoredLine, body.size() - at);
    const void* feed = std::memchr(body.data() + at, '\n', window);
    if (feed == nullptr) return false;
    const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(feed) - body.data());
    const std::string_view line = body.substr(at, end - at);
    if (line.empty() || line.back() != '|') return false;
    // The first line, the status line, is exempt from the field count. With kCachedRowFields 4,
    // the body "0|\na|b|c|d|\n" with count 2 passes, while "0|\na|b|\n" fails on its second line.
    if (i > 0 && std::count(line.begin(), line.end(), '|') < kCachedRowFields) return false;
    starts->push_back(at);
    at = end + 1;
  }
  // Bytes after the last counted line make the file unusable.
  return at == body.size();
}

// Field n of the row (1-based), bounded to its slot; "" when the row lacks it.
std::string rowField(const FieldRow* row, int n) {
  if (row == nullptr || n < 1 || n > row->slotCount) return std::string();
  const char* slot = requests::SlotOf(row, n - 1);
  // strnlen keeps the read inside the slot even when the slot is not terminated.
  return std::string(slot, strnlen(slot, requests::kSlotSize - 1));
}

template <std::size_t N>
void copyText(char (&out)[N], const std::string& text) {
  const std::size_t n = std::min(text.size(), N - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

int32_t toInt32(const std::string& text) {
  return clampToInt32(std::strtoll(text.c_str(), nullptr, 10));
}

}  // namespace

bool fetchCacheKey(BusEntry bus, CacheKey* key) {
  *key = CacheKey{};
  requests::LoginInfo info;
  if (!requests::readLoginInfo(bus, &info)) return false;
  std::vector<unsigned char> group(gdata::kServerGroupSize, 0);
  if (!gdata::GetServerGroup(bus, group.data())) return false;
  copyText(key->backEndDate, requests::loginText(info.backEndDate));
  std::memcpy(key->serverText, group.data() + kServerTextOffset, kServerTextSize);
  std::memcpy(&key->serverNumber, group.data() + kServerNumberOffset, sizeof key->serverNumber);
  return true;
}

CacheRead readCacheFile(BusEntry bus, const std::string& path, const CacheKey& key,
                        LineBlock** block) {
  *block = nullptr;
  std::string bytes;
  CacheFileHeader head;
  if (!readWholeFile(path, &bytes) || bytes.size() < sizeof head) return CacheRead::Unusable;
  std::memcpy(&head, bytes.data(), sizeof head);
  if (!keyMatches(head, key)) return CacheRead::Unusable;
  const int32_t count = head.lineCount;
  if (count < 0 || count > kMaxCacheLines) return CacheRead::Unusable;

  // Between 2 and 1023 bytes per line, then each line checked, before anything is
  // allocated for the count.
  const std::string_view body(bytes.data() + sizeof head, bytes.size() - sizeof head);
  // Each line needs at least its separator and its feed, and at most kMaxStoredLine bytes; for a
  // count of 1000, the body must lie between 2000 and 1000 × kMaxStoredLine bytes.
  if (body.size() < 2ULL * static_cast<unsigned long long>(count) ||
      body.size() > static_cast<unsigned long long>(count) * kMaxStoredLine) {
    return CacheRead::Unusable;
  }
  std::vector<std::size_t> starts;
  if (!splitLines(body, count, &starts)) return CacheRead::Unusable;

  auto* lines = static_cast<LineBlock*>(requests::allocBlock(bus, requests::LineBlockSize(count)));
  if (lines == nullptr) return CacheRead::NoMemory;  // zero-filled
  lines->kind = count;
  lines->lineCount = count;
  for (int32_t i = 0; i < count; ++i) {
    const std::size_t end = i + 1 < count ? starts[i + 1] : body.size();
    // Each copy includes the line's feed, at most kMaxStoredLine bytes in all; the rest of the
    // slot keeps the block's zero fill.
    std::memcpy(requests::LineOf(lines, i), body.data() + starts[i], end - starts[i]);
  }
  lines->multiRow = 1;
  *block = lines;
  return CacheRead::Loaded;
}

bool writeCacheFile(const std::string& path, const CacheKey& key, const LineBlock* block) {
  if (block == nullptr || block->lineCount < 0) return false;
  const int32_t count = block->lineCount;
  for (int32_t i = 0; i < count; ++i) {
    const char* line = requests::LineOf(block, i);
    const std::size_t length = strnlen(line, requests::kLineSize);
    // Every line is checked before anything is written: it must leave room for its feed within
    // kMaxStoredLine bytes and hold no feed of its own, or readCacheFile would later split or
    // refuse it.
    if (length >= kMaxStoredLine || std::memchr(line, '\n', length) != nullptr) return false;
  }

  CacheFileHeader head;
  std::memcpy(head.backEndDate, key.backEndDate, sizeof head.backEndDate);
  std::memcpy(head.serverText, key.serverText, sizeof head.serverText);
  head.serverNumber = key.serverNumber;
  head.lineCount = count;

  std::string bytes(reinterpret_cast<const char*>(&head), sizeof head);
  for (int32_t i = 0; i < count; ++i) {
    const char* line = requests::LineOf(block, i);
    bytes.append(line, strnlen(line, requests::kLineSize));
    bytes += '\n';
  }
  return writeFileReplacing(path, bytes);
}

void buildCombinedContract(const FieldRow* row, CombinedContractRecord* record) {
  // The record is zeroed first, so fields a short row lacks stay empty or 0; text fields are cut
  // to their size, and numbers that do not parse read as 0.
  std::memset(record, 0, sizeof *record);
  copyText(record->exchangeCode, rowField(row, 1));
  copyText(record->text2, rowField(row, 2));
  copyText(record->text3, rowField(row, 3));
  copyText(record->text4, rowField(row, 4));
  copyText(record->text5, rowField(row, 5));
  copyText(record->text6, rowField(row, 6));
  copyText(record->text7, rowField(row, 7));
  copyText(record->text8, rowField(row, 8));
  copyText(record->text9, rowField(row, 9));
  record->number10 = toInt32(rowField(row, 10));
  copyText(record->text11, rowField(row, 11));
  record->value12 = std::strtod(rowField(row, 12).c_str(), nullptr);
  record->number13 = toInt32(rowField(row, 13));
}

LineBlock* ContractCache::loadCache(const char* fileName) {
  CacheKey key;
  const bool haveKey = fetchCacheKey(bus_, &key);
  // The folder is created even when no key could be read.
  makeDirectories(folder_);
  LineBlock* block = nullptr;
  // The CacheRead result is not looked at: an unusable file and a failed allocation both return
  // null and send the caller to the query.
  if (haveKey) readCacheFile(bus_, joinPath(folder_, fileName), key, &block);
  return block;
}

void ContractCache::save(const char* fileName, const LineBlock* block) {
  CacheKey key;
  // Without a key nothing is written; whether the write succeeded is not reported.
  if (!fetchCacheKey(bus_, &key)) return;
  writeCacheFile(joinPath(folder_, fileName), key, block);
}

void ContractCache::SaveContractCache(const LineBlock* block) { save(kContractCacheFile, block); }
void ContractCache::SaveCombinedContractCache(const LineBlock* block) {
  save(kCombinedContractCacheFile, block);
}

int ContractCache::LoadContracts(char* err, int errLen) {
  if (LineBlock* cached = loadCache(kContractCacheFile)) {
    RequestRecord record;
    std::memset(&record, 0, sizeof record);
    // The cached lines are handed over in a zeroed record of their own; this function frees the
    // block itself whether or not the table took them.
    record.replyHead = cached;
    const bool received =
        requests::receiveTableQuery(bus_, requests::table_name::kVariety, kContractFirstField,
                                    kContractFieldCount, &record, err, errLen);
    requests::freeBlock(bus_, cached);
    if (received) return 1;
    // Nothing was handed over: the query below fills the table and replaces the file.
  }

  RequestRecord* record = nullptr;
  if (requests::queryContracts(bus_, &record, err, errLen) == 0) return 0;
  const LineBlock* reply = record->replyHead;
  // A reply without lines counts as a failure, with the no-contracts text as the error.
  if (reply == nullptr || reply->lineCount <= 0) {
    CopyErrorText(cache_text::kNoContracts, err, errLen);
    requests::freeRecord(bus_, record);
    return 0;
  }
  const bool received =
      requests::receiveTableQuery(bus_, requests::table_name::kVariety, kContractFirstField,
                                  kContractFieldCount, record, err, errLen);
  // The reply is saved only after the table received it, and before the record that owns it is
  // freed.
  if (received) SaveContractCache(reply);
  requests::freeRecord(bus_, record);
  return received ? 1 : 0;
}

void ContractCache::reportCombinedFailure(const char* text) {
  if (prompts_ != nullptr) prompts_->clearWaitingText();
  // The error log is written even when there is no prompt object.
  hub::WriteErrorLog(bus_, 1, text);
  if (prompts_ != nullptr) prompts_->showMessage(text);
}

int ContractCache::LoadCombinedContracts(char* err, int errLen) {
  if (LineBlock* cached = loadCache(kCombinedContractCacheFile)) {
    RequestRecord cacheRecord;
    std::memset(&cacheRecord, 0, sizeof cacheRecord);
    cacheRecord.replyHead = cached;
    const bool stored = storeCombinedContracts(&cacheRecord);
    requests::freeBlock(bus_, cached);
    if (stored) return 1;
    // The rows could not be unpacked from the cache: the query below replaces it.
  }

  // The text is needed for the log and the box whatever buffer the caller gave.
  char text[hub::kErrBufferSize] = {0};
  RequestRecord* record = nullptr;
  requests::CReplyReader reader(bus_);
  // The reader is attached only after the query succeeded; a true answer from either check means
  // the reply is unusable.
  bool failed = requests::queryCombinedContracts(bus_, &record, text, sizeof text) == 0;
  if (!failed) {
    reader.attach(record);
    failed = reader.checkArrived(text, sizeof text) || reader.checkStatus(text, sizeof text);
  }
  if (failed) {
    requests::freeRecord(bus_, record);
    CopyErrorText(text, err, errLen);
    reportCombinedFailure(text);
    return 0;
  }
  // Once the reply has passed both checks, this returns 1 even if its rows cannot be unpacked; the
  // cache file is then left as it was.
  if (storeCombinedContracts(record)) SaveCombinedContractCache(record->replyHead);
  requests::freeRecord(bus_, record);
  return 1;
}

bool ContractCache::storeCombinedContracts(RequestRecord* record) {
  requests::CReplyReader reader(bus_);
  reader.attach(record);
  FieldRow* rows = nullptr;
  // Rows are unpacked from field 4 with 13 slots each; only a successful unpack clears the
  // combination marks, so a failed one leaves the existing marks untouched.
  const bool unpacked = reader.unpack(kCombinedFirstField, kCombinedSlotCount, &rows);
  if (unpacked) {
    ClearCombinationMarks(bus_);
    for (const FieldRow* row = rows; row != nullptr; row = row->next) {
      CombinedContractRecord contract;
      buildCombinedContract(row, &contract);
      AddCombinedContract(bus_, contract);
      MarkCombinationExchange(bus_, contract.exchangeCode);
    }
  }
  requests::freeRows(bus_, rows);
  return unpacked;
}

}  // namespace localdata
