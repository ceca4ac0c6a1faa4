// The contract table and the combination-contract table with their cache files
// ContractTable.dat and CombineContractTable.dat: raw reply lines kept under the cache
// folder and used again while the back-end date and the server stay the same.
//
// File form (little-endian, no padding): back-end date (8 bytes, no terminator), server
// text (16 bytes as in the server-group record), server number (16-bit), line count N
// (signed 32-bit), then N lines, each the reply line's text followed by one line feed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "bus/bus_types.h"
#include "localdata/global_table_set.h"
#include "requests/request_record.h"

namespace localdata {

inline constexpr char kCacheFolder[] = ".\\Config\\Common";
inline constexpr char kContractCacheFile[] = "ContractTable.dat";
inline constexpr char kCombinedContractCacheFile[] = "CombineContractTable.dat";

namespace cache_text {
inline constexpr char kNoContracts[] = "没有查询到合约信息！";
}  // namespace cache_text

// Where the key comes from: the server-group record ("_GetServerGroup", 1252 bytes).
inline constexpr std::size_t kServerTextOffset = 68;
inline constexpr std::size_t kServerTextSize = 16;
inline constexpr std::size_t kServerNumberOffset = 324;

// Fields a row line of a cached reply has at the least: its three leading fields and the
// first column the tables take (both tables read their columns from field 4).
inline constexpr int kCachedRowFields = 4;

// The head of a cache file.
#pragma pack(push, 1)
struct CacheFileHeader {
  char backEndDate[8];
  char serverText[kServerTextSize];
  uint16_t serverNumber;
  int32_t lineCount;
};
#pragma pack(pop)
LAYOUT32_ASSERT(offsetof(CacheFileHeader, serverText) == 8, "server text at 8");
LAYOUT32_ASSERT(offsetof(CacheFileHeader, serverNumber) == 24, "server number at 24");
LAYOUT32_ASSERT(offsetof(CacheFileHeader, lineCount) == 26, "line count at 26");
LAYOUT32_ASSERT(sizeof(CacheFileHeader) == 30, "first line at 30");
static_assert(sizeof(CacheFileHeader) == 30, "the cache head is packed everywhere");

// The trading day and server a cache belongs to.
struct CacheKey {
  char backEndDate[9] = {};                // the login record's date text (8 characters)
  char serverText[kServerTextSize] = {};   // as it stands in the server-group record
  uint16_t serverNumber = 0;
};

// Fetches the key through "_GetLoginInfo" and "_GetServerGroup"; false when either
// call fails (the key is then unknown and no cache is used or written).
bool fetchCacheKey(BusEntry bus, CacheKey* key);

// Result of reading a cache file.
enum class CacheRead {
  Loaded,    // *block holds the lines (hub memory, the caller frees it)
  Unusable,  // missing, unreadable, damaged or written for another key
  NoMemory,  // the file is current but the hub could not allocate the block
};

// Reads a cache file into a reply LineBlock (kind = lineCount = N, multi-row, each line
// with its line feed). A file whose head is short, whose count is negative or does not
// match the lines that follow, or whose lines are not reply lines (each ends in a field
// separator before its line feed; each row after the status line has at least
// kCachedRowFields fields; none is longer than a slot) is Unusable. No memory is sized by
// the count before the file has been checked.
CacheRead readCacheFile(BusEntry bus, const std::string& path, const CacheKey& key,
                        requests::LineBlock** block);

// Writes the block's lines under the key. The file is written beside the old one and
// put in its place only when complete, so a failed save leaves the old file intact.
// A block whose lines cannot be read back as they are (a line of 1023 bytes, or one
// holding a line feed) is not written. True when the file was replaced.
bool writeCacheFile(const std::string& path, const CacheKey& key, const requests::LineBlock* block);

// What the combination loader shows when its query fails (the host's waiting box and
// message box).
class LoaderPrompts {
 public:
  virtual ~LoaderPrompts() = default;
  virtual void clearWaitingText() = 0;
  virtual void showMessage(const char* text) = 0;
};

class ContractCache {
 public:
  // folder: where the cache files live (kCacheFolder in the host).
  explicit ContractCache(BusEntry bus, std::string folder = kCacheFolder,
                         LoaderPrompts* prompts = nullptr)
      : bus_(bus), folder_(std::move(folder)), prompts_(prompts) {}

  // The contract table, from the cache or the query "查询合约", handed to the table
  // reception ("_TableQueryVariety", 18 fields from field 4). A cache is only a cache:
  // one that cannot be read, allocated or received gives way to the query, which
  // rewrites it. 1, or 0 with err.
  int LoadContracts(char* err, int errLen);

  // The combination contracts, from the cache or the query "查询组合合约", into the
  // combined-contract list of the global table set with the exchanges' combination
  // marks. A cache that cannot be read, allocated or unpacked gives way to the query.
  // 1 whenever a reply was obtained; 0 with err otherwise.
  int LoadCombinedContracts(char* err, int errLen);

  void SaveContractCache(const requests::LineBlock* block);
  void SaveCombinedContractCache(const requests::LineBlock* block);

 private:
  // Makes the folder and reads the file: the block, or nullptr when the cache cannot
  // serve (whatever the reason, the caller then queries).
  requests::LineBlock* loadCache(const char* fileName);
  void save(const char* fileName, const requests::LineBlock* block);
  void reportCombinedFailure(const char* text);
  // Unpacks the reply's rows into the combined-contract list with the exchange marks;
  // false when the rows could not be unpacked (nothing is changed then).
  bool storeCombinedContracts(requests::RequestRecord* record);

  BusEntry bus_;
  std::string folder_;
  LoaderPrompts* prompts_;
};

// The 168-byte record of one unpacked combination row (13 slots; missing slots read as
// empty).
void buildCombinedContract(const requests::FieldRow* row, CombinedContractRecord* record);

}  // namespace localdata
