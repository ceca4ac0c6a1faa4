/*
 * Tests how the contract and combination-contract loads choose between the cache file and a live
 * query over the fake bus. A load fetches the cache key, made of date, server text and server
 * number. If the file under that key reads whole, its lines are unpacked as though they were the
 * reply and no query is sent. Otherwise the query is sent and its rows are unpacked; on success
 * the reply block is written to the file by way of a temporary file. Each test checks the query
 * count, the file bytes and the tables the global-data module received.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cache_fixture.h"
#include "localdata/file_system.h"

namespace localdata_test {
namespace {

using localdata::CacheRead;
namespace cache_text = localdata::cache_text;

// A status line saying two rows follow, then two contract rows from the fixture's helper. The file
// a query writes is built from exactly these lines.
const std::vector<std::string> kContractLines = {
    "A|B|C|Y|2|ok|", ContractRow("IF1601", "0.2"), ContractRow("cu1601", "10")};

class ContractCacheTest : public CacheTest {
 protected:
  // Every load that queries gets this reply unless a test scripts another.
  ContractCacheTest() { comm.Script(kContractQuery, Reply{.lines = kContractLines}); }

  std::string Path() const { return localdata::joinPath(folder, localdata::kContractCacheFile); }

  // One load; returns its result and how many queries it sent.
  std::pair<int, int> Load() {
    // Queried() counts all queries sent so far, so the difference is this load's alone. (1, 1)
    // means success through the query and (1, 0) means success from the cache.
    const std::size_t before = Queried();
    const int result = Cache().LoadContracts(err, sizeof err);
    return {result, static_cast<int>(Queried() - before)};
  }
};

TEST_F(ContractCacheTest, QueryWritesTheCacheByteForByteAndTheNextLoadUsesIt) {
  // With no file yet, the first load must query, and it writes the cache.
  EXPECT_EQ(Load(), std::make_pair(1, 1));
  ASSERT_EQ(data.received, std::vector<std::string>{"_TableQueryVariety"});
  const kit::Table fromQuery = data.Rows("_TableQueryVariety");
  ASSERT_EQ(fromQuery.size(), 2u);
  // Each unpacked row has 18 fields, and field 11 holds the tick the row was built with.
  EXPECT_EQ(fromQuery[0].size(), 18u);
  EXPECT_EQ(fromQuery[0][0], "NameIF1601");
  EXPECT_EQ(fromQuery[0][11], "0.2");
  EXPECT_EQ(fromQuery[1][17], "v21");
  EXPECT_EQ(ReadFile(Path()), ExpectedFile(kContractLines));
  // The temporary file used while writing is gone after a successful write.
  EXPECT_FALSE(std::filesystem::exists(Path() + ".tmp"));

  // Same key and a whole file: the cache serves with no query, and the module receives the table a
  // second time.
  EXPECT_EQ(Load(), std::make_pair(1, 0)) << err;
  ASSERT_EQ(data.received.size(), 2u);
  EXPECT_EQ(data.received[1], "_TableQueryVariety");
  EXPECT_EQ(data.Rows("_TableQueryVariety"), fromQuery) << "cache lines unpack like the live reply";
  EXPECT_EQ(ReadFile(Path()), ExpectedFile(kContractLines));
}

TEST_F(ContractCacheTest, CacheBlockIsTheReplyBlockWithItsLineFeeds) {
  // The block read back has the shape of a reply block. It holds all three lines, the status line
  // first and each still ending in its line feed, in one block with no successor.
  ASSERT_EQ(Load().first, 1);
  localdata::CacheKey key;
  ASSERT_TRUE(localdata::fetchCacheKey(bus, &key));
  LineBlock* block = nullptr;
  ASSERT_EQ(localdata::readCacheFile(bus, Path(), key, &block), CacheRead::Loaded);
  EXPECT_EQ(block->kind, 3);
  EXPECT_EQ(block->lineCount, 3);
  EXPECT_EQ(block->multiRow, 1);
  EXPECT_EQ(block->next, nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(std::string(requests::LineOf(block, i)), kContractLines[i] + "\n");
  // The test owns the block readCacheFile hands back and must free it.
  FreeBlock(block);
}

TEST_F(ContractCacheTest, KeySelectsQueryOrCache) {
  struct KeyCase {
    const char* what;
    std::string date;
    std::string server;
    uint16_t number;
    bool queries;
  };
  // The cases run in order, and each load rewrites the file under the key it used, so every case
  // is compared with the key of the case before it. That is why going back to server number 7
  // after 8 queries again. The server text must match whole, not as a prefix.
  const KeyCase cases[] = {
      {"same day and server", "20260105", "srvA", 7, false},
      {"previous day", "20260104", "srvA", 7, true},
      {"other server text", "20260105", "srvB", 7, true},
      {"server text prefix", "20260105", "srv", 7, true},
      {"other server number", "20260105", "srvA", 8, true},
      {"switching back queries again", "20260105", "srvA", 7, true},
  };
  ASSERT_EQ(Load().second, 1);
  for (const KeyCase& c : cases) {
    SetDate(c.date);
    SetServerText(c.server);
    SetServerNumber(c.number);
    EXPECT_EQ(Load(), std::make_pair(1, c.queries ? 1 : 0)) << c.what;
    EXPECT_EQ(ReadFile(Path()), ExpectedFile(kContractLines)) << c.what << ": rewritten for the key";
  }
  // Bytes after the server text's terminator are stored but not compared.
  ServerField()[10] = 'Q';
  EXPECT_EQ(Load(), std::make_pair(1, 0));
}

// Damaged files: each is built from a valid cache of the current key.
struct Damage {
  const char* what;
  // Builds the damaged bytes from a whole cache file written under the current key.
  std::string (*make)(const std::string& valid);
};

// Overwrites the stored line count, a 32-bit int in native byte order at byte 26, which ends the
// 30-byte header that follows the key.
std::string WithCount(const std::string& valid, int32_t count) {
  std::string bytes = valid;
  std::memcpy(&bytes[26], &count, 4);
  return bytes;
}

// Reads the same count back, so damages can claim one line more or fewer than the file holds.
int32_t StoredCount(const std::string& valid) {
  int32_t count = 0;
  std::memcpy(&count, &valid[26], 4);
  return count;
}

// Every entry must make the reader give up before it allocates anything. They cover cuts inside
// each header field and inside a line, counts that are wrong in sign, size or by one, extra bytes
// at the end, a line too long for a slot, and files whose count is right but whose lines are no
// reply lines.
const Damage kDamages[] = {
    {"empty file", [](const std::string&) { return std::string(); }},
    {"cut inside the date", [](const std::string& v) { return v.substr(0, 5); }},
    {"cut inside the server text", [](const std::string& v) { return v.substr(0, 20); }},
    {"cut inside the count", [](const std::string& v) { return v.substr(0, 28); }},
    {"header only", [](const std::string& v) { return v.substr(0, 30); }},
    {"cut inside a line", [](const std::string& v) { return v.substr(0, v.size() - 20); }},
    {"last line feed missing", [](const std::string& v) { return v.substr(0, v.size() - 1); }},
    {"negative count", [](const std::string& v) { return WithCount(v, -1); }},
    {"most negative count", [](const std::string& v) { return WithCount(v, INT_MIN); }},
    {"huge count", [](const std::string& v) { return WithCount(v, INT_MAX); }},
    {"count of a 3 GB block", [](const std::string& v) { return WithCount(v, 3000000); }},
    {"one line more than stored", [](const std::string& v) { return WithCount(v, StoredCount(v) + 1); }},
    {"one line fewer than stored", [](const std::string& v) { return WithCount(v, StoredCount(v) - 1); }},
    {"count of one line per byte", [](const std::string& v) {
       // A count equal to the number of body bytes, as if every line were a bare line feed.
       return WithCount(v, static_cast<int32_t>(v.size() - 30));
     }},
    {"trailing bytes", [](const std::string& v) { return v + "x"; }},
    {"line longer than a slot", [](const std::string& v) {
       // A 1023-character line plus its line feed: one character longer than the longest line that
       // round-trips.
       return WithCount(v.substr(0, 30) + std::string(1023, 'a') + "\n", 1);
     }},
    // Lines that are no reply lines would still cost a slot and a row each.
    {"20,000 empty lines", [](const std::string& v) {
       return WithCount(v.substr(0, 30) + std::string(20000, '\n'), 20000);
     }},
    {"20,000 lines of one separator", [](const std::string& v) {
       std::string bytes = v.substr(0, 30);
       for (int i = 0; i < 20000; ++i) bytes += "|\n";
       return WithCount(bytes, 20000);
     }},
    {"a line without its closing separator", [](const std::string& v) {
       std::string bytes = v;
       bytes.replace(bytes.size() - 2, 1, "x");  // the last row's final "|"
       return bytes;
     }},
    {"a row without the table's first column", [](const std::string& v) {
       // An extra short row that is also counted, so count and lines agree and only the row's
       // content is wrong.
       return WithCount(v + "r|r|r|\n", StoredCount(v) + 1);
     }},
};

TEST_F(ContractCacheTest, DamagedFilesAreReadAsAbsentWithoutAllocating) {
  ASSERT_EQ(Load().first, 1);
  const std::string valid = ReadFile(Path());
  // The reader is called directly, with the key of the valid file, so that only the damage can
  // make it refuse.
  localdata::CacheKey key;
  ASSERT_TRUE(localdata::fetchCacheKey(bus, &key));
  for (const Damage& d : kDamages) {
    WriteFile(Path(), d.make(valid));
    const int allocationsBefore = HubAllocations();
    // A non-null sentinel, so the test sees the reader set the pointer to null on refusal rather
    // than leave it alone.
    LineBlock* block = reinterpret_cast<LineBlock*>(1);
    EXPECT_EQ(localdata::readCacheFile(bus, Path(), key, &block),
              CacheRead::Unusable)
        << d.what;
    EXPECT_EQ(block, nullptr) << d.what;
    // A damaged file must be refused from its bytes alone, before any block is allocated for it.
    EXPECT_EQ(HubAllocations(), allocationsBefore) << d.what << ": allocated for a damaged file";

    // The same damage through a full load: the query serves, and the file returns to the valid
    // bytes, ready for the next case.
    EXPECT_EQ(Load(), std::make_pair(1, 1)) << d.what << ": queries instead";
    EXPECT_EQ(ReadFile(Path()), valid) << d.what << ": replaced by the query's cache";
  }
}

TEST_F(ContractCacheTest, MissingFolderIsMadeAndAFileInItsPlaceReplaced) {
  // The parent folder exists, but the cache folder's path holds a plain file. The load must
  // replace it with a folder and write the cache inside.
  std::filesystem::create_directories(root + "/Config");
  WriteFile(folder, "not a folder");
  EXPECT_EQ(Load(), std::make_pair(1, 1));
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_EQ(ReadFile(Path()), ExpectedFile(kContractLines));
}

// A cache is only a cache: whatever keeps it from serving, the query serves and replaces
// it, so a damaged file cannot fail every login of its day.
TEST_F(ContractCacheTest, ACacheThatCannotServeGivesWayToTheQuery) {
  struct Case {
    const char* what;
    std::string file;    // "" keeps the file the first load wrote
    int failAllocation;  // hub allocation of the load to fail, -1 none
  };
  // The first two files read whole but carry no usable reply. The last two keep the valid file and
  // fail the cache path's first allocation (its line block) or its second (the rows), counted from
  // the start of the load.
  const Case cases[] = {
      {"no lines, not even the status line", ExpectedFile({}), -1},
      {"refused status line", ExpectedFile({"A|B|C|N|0|old|", ContractRow("IF1601", "0.2")}), -1},
      {"the block for its lines", "", 0},
      {"the rows for the table", "", 1},
  };
  ASSERT_EQ(Load().first, 1);
  const std::string valid = ReadFile(Path());
  for (const Case& c : cases) {
    if (!c.file.empty()) WriteFile(Path(), c.file);
    // Cleared so the checks below count only what this load delivered.
    data.received.clear();
    data.tables.clear();
    if (c.failAllocation >= 0) hub.FailAllocationAt(c.failAllocation);
    EXPECT_EQ(Load(), std::make_pair(1, 1)) << c.what;
    // Received once: a cache that failed partway delivers nothing ahead of the query's table.
    ASSERT_EQ(data.received.size(), 1u) << c.what << ": the table is received once";
    EXPECT_EQ(data.Rows(data.received[0]).size(), 2u) << c.what;
    EXPECT_EQ(ReadFile(Path()), valid) << c.what << ": rewritten by the query";
  }
}

// When the query's rows cannot be unpacked either, the caller learns why.
TEST_F(ContractCacheTest, RowsThatCannotBeUnpackedFailWithAText) {
  // Hub allocations of the query path: the record, its request block, then the rows.
  hub.FailAllocationAt(2);
  // Without rows the contract load fails. It returns 0 after one query, puts the text in err,
  // delivers nothing and writes no cache.
  EXPECT_EQ(Load(), std::make_pair(0, 1));
  EXPECT_STREQ(err, "查询合约时，申请内存失败！");
  EXPECT_TRUE(data.received.empty());
  EXPECT_FALSE(std::filesystem::exists(Path()));
}

TEST_F(ContractCacheTest, QueryFailuresKeepTheOldFile) {
  struct FailCase {
    const char* what;
    Reply reply;
    std::string text;
  };
  // A failed bus call passes the bus's own text through. A reply with no lines or no block gives
  // the fixed no-contracts text. A refusal puts the message field of its status line after a fixed
  // lead.
  const FailCase cases[] = {
      {"bus failure", Reply{.result = 0, .busError = "网关断开"}, "网关断开"},
      {"no reply lines", Reply{.lines = {}}, cache_text::kNoContracts},
      {"no reply block", Reply{.attach = false}, cache_text::kNoContracts},
      {"refused", Reply{.lines = {"A|B|C|N|0|无权限|"}}, "查询合约时未成功：无权限"},
  };
  std::filesystem::create_directories(folder);
  // A file that is no valid cache, written before each case. A failed query must leave it
  // untouched.
  const std::string stale = "an old cache of another day";
  for (const FailCase& c : cases) {
    WriteFile(Path(), stale);
    comm.Script(kContractQuery, c.reply);
    std::memset(err, 0, sizeof err);
    EXPECT_EQ(Load(), std::make_pair(0, 1)) << c.what;
    EXPECT_EQ(std::string(err), c.text) << c.what;
    EXPECT_EQ(ReadFile(Path()), stale) << c.what;
  }
  EXPECT_TRUE(data.received.empty());
}

TEST_F(ContractCacheTest, UnknownKeyNeitherReadsNorWritesTheCache) {
  ASSERT_EQ(Load().first, 1);
  // A zero server-group result makes the key unknown. The changed date would otherwise force a
  // rewrite, so the file still beginning with the first load's date shows nothing was written.
  data.serverGroupResult = 0;
  SetDate("20260106");
  // With no key the cache is not read, so the load queries.
  EXPECT_EQ(Load(), std::make_pair(1, 1));
  EXPECT_EQ(ReadFile(Path()).substr(0, 8), "20260105") << "no file written under an unknown key";
}

TEST_F(ContractCacheTest, WriterKeepsTheOldFileWhenItCannotFinish) {
  std::filesystem::create_directories(folder);
  localdata::CacheKey key;
  ASSERT_TRUE(localdata::fetchCacheKey(bus, &key));
  const std::string old = ExpectedFile(kContractLines);
  WriteFile(Path(), old);

  // After a status line, the second line is one character longer than the 1022-character line that
  // LongestStorableLineRoundTrips reads back.
  LineBlock* longLine = MakeBlock({"A|B|C|Y|1|", std::string(1023, 'x')});
  EXPECT_FALSE(localdata::writeCacheFile(Path(), key, longLine)) << "a 1023-byte line cannot be read back";
  LineBlock* feed = MakeBlock({"A|B|C|Y|1|", "a|b\n|c|"});
  EXPECT_FALSE(localdata::writeCacheFile(Path(), key, feed)) << "a line feed would split the line";
  EXPECT_EQ(ReadFile(Path()), old);

  // The temporary file cannot be created: the old file stays.
  LineBlock* good = MakeBlock({"A|B|C|Y|0|"});
  // A folder at the temporary file's path makes creating that file fail before the old file is
  // touched.
  std::filesystem::create_directories(Path() + ".tmp");
  EXPECT_FALSE(localdata::writeCacheFile(Path(), key, good));
  EXPECT_EQ(ReadFile(Path()), old);
  std::filesystem::remove(Path() + ".tmp");

  // A folder that does not exist: nothing written, nothing reported.
  EXPECT_FALSE(localdata::writeCacheFile(root + "/nowhere/x.dat", key, good));

  // With the obstacle gone, the write succeeds, replaces the old file and leaves no temporary file
  // behind.
  EXPECT_TRUE(localdata::writeCacheFile(Path(), key, good));
  EXPECT_EQ(ReadFile(Path()), ExpectedFile({"A|B|C|Y|0|"}));
  EXPECT_FALSE(std::filesystem::exists(Path() + ".tmp"));
  // The blocks from MakeBlock belong to the test, whether they were written or not.
  for (LineBlock* block : {longLine, feed, good}) FreeBlock(block);
}

TEST_F(ContractCacheTest, LongestStorableLineRoundTrips) {
  std::filesystem::create_directories(folder);
  localdata::CacheKey key;
  ASSERT_TRUE(localdata::fetchCacheKey(bus, &key));
  std::string longest;
  // kCachedRowFields fields of "f|", padded at the front with 'y' to 1022 characters: the longest
  // line that is read back, where 1023 is refused.
  for (int f = 0; f < localdata::kCachedRowFields; ++f) longest += "f|";
  longest.insert(0, 1022 - longest.size(), 'y');
  LineBlock* block = MakeBlock({"A|B|C|Y|1|", longest});
  ASSERT_TRUE(localdata::writeCacheFile(Path(), key, block));
  LineBlock* read = nullptr;
  ASSERT_EQ(localdata::readCacheFile(bus, Path(), key, &read), CacheRead::Loaded);
  EXPECT_EQ(std::string(requests::LineOf(read, 1)), longest + "\n");
  for (LineBlock* b : {block, read}) FreeBlock(b);
}

// ---- combination contracts ----

const std::vector<std::string> kCombinedLines = {
    "A|B|C|Y|3|ok|",
    "r|r|r|A|SP IF01&IF02|first leg text|t4|t5|abcdefghijklm|t7|t8|t9|42|1|2.5|7|",
    "r|r|r|C|CMB2|x|y|z|a|b|c|d|-3|0|0.125|-9|",
    "r|r|r|Q|CMB3|||||||||||",
};

// Every test starts with three exchanges, each marked as having combinations, so the load's
// rebuilding of those marks can be seen.
class CombinedCacheTest : public CacheTest {
 protected:
  CombinedCacheTest() {
    comm.Script(kCombinedQuery, Reply{.lines = kCombinedLines});
    for (const char* code : {"A", "B", "C"}) {
      localdata::ExchangeRecord exchange{};
      std::strcpy(exchange.code, code);
      exchange.combinationMark = 1;
      EXPECT_EQ(localdata::AddExchange(bus, exchange), 1);
    }
  }

  std::string Path() const {
    return localdata::joinPath(folder, localdata::kCombinedContractCacheFile);
  }

  std::pair<int, int> Load() {
    const std::size_t before = Queried();
    const int result = Cache().LoadCombinedContracts(err, sizeof err);
    return {result, static_cast<int>(Queried() - before)};
  }

  // One character per exchange in list order: '1' where its combination mark is set.
  std::string Marks() const {
    std::string marks;
    for (int i = 0; i < localdata::listCount(data.set->exchanges); ++i) {
      marks += localdata::listEntry<localdata::ExchangeRecord>(data.set->exchanges, i)->combinationMark ? '1' : '0';
    }
    return marks;
  }

  // The i-th record of the combined-contract list that the loads appended to.
  const localdata::CombinedContractRecord& Contract(int i) const {
    return *localdata::listEntry<localdata::CombinedContractRecord>(data.set->combinedContracts, i);
  }
};

TEST_F(CombinedCacheTest, QueryFillsTheListMarksExchangesAndWritesTheCache) {
  EXPECT_EQ(Load(), std::make_pair(1, 1));
  // The rows name exchanges A and C and an unlisted Q, so only B loses its mark.
  EXPECT_EQ(Marks(), "101");
  ASSERT_EQ(localdata::listCount(data.set->combinedContracts), 3);
  const auto& first = Contract(0);
  EXPECT_STREQ(first.exchangeCode, "A");
  EXPECT_STREQ(first.text2, "SP IF01&I") << "cut to 9 characters";
  EXPECT_STREQ(first.text3, "first leg text");
  // Each text field is cut to its width less one for the terminator, which is 9 characters for
  // these fields.
  EXPECT_STREQ(first.text6, "abcdefghi");
  EXPECT_STREQ(first.text9, "t9");
  EXPECT_EQ(first.number10, 42);
  EXPECT_STREQ(first.text11, "1");
  EXPECT_DOUBLE_EQ(first.value12, 2.5);
  EXPECT_EQ(first.number13, 7);
  EXPECT_EQ(Contract(1).number10, -3);
  EXPECT_DOUBLE_EQ(Contract(1).value12, 0.125);
  EXPECT_EQ(Contract(1).number13, -9);
  EXPECT_STREQ(Contract(2).exchangeCode, "Q");
  EXPECT_EQ(ReadFile(Path()), ExpectedFile(kCombinedLines));

  // The next login of the day reads the file: the same records again, no query.
  EXPECT_EQ(Load(), std::make_pair(1, 0));
  // Records from the cache are appended after those from the query; they do not replace them.
  ASSERT_EQ(localdata::listCount(data.set->combinedContracts), 6);
  for (int i = 0; i < 3; ++i) {
    // The comparison is byte for byte, padding included, so the cache and the query build
    // identical records.
    EXPECT_EQ(std::memcmp(&Contract(i), &Contract(i + 3), sizeof(localdata::CombinedContractRecord)), 0) << i;
  }
  EXPECT_EQ(Marks(), "101");
  // A successful load shows no prompt.
  EXPECT_TRUE(prompts.empty());
}

TEST_F(CombinedCacheTest, RecordKeepsItsZeroBytesAndCutsEveryField) {
  // A row of 13 slots, each holding 40 'w's, longer than any field. Slots 9 and 11 are then set to
  // a number beyond 32 bits and to an exponent form.
  FieldRow* row = static_cast<FieldRow*>(hub.Allocate(requests::FieldRowSize(13)));
  row->slotCount = 13;
  const std::string longText(40, 'w');
  for (int k = 0; k < 13; ++k) std::strcpy(requests::SlotOf(row, k), longText.c_str());
  std::strcpy(requests::SlotOf(row, 9), "99999999999");  // does not fit 32 bits
  std::strcpy(requests::SlotOf(row, 11), "1e3");
  localdata::CombinedContractRecord record;
  // Filled with 0xAA so any byte the builder skips would show.
  std::memset(&record, 0xAA, sizeof record);
  localdata::buildCombinedContract(row, &record);
  const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
  struct Width {
    int offset, width;
  };
  // Each text field, given as its byte offset and width, holds width less one 'w's and its
  // terminator, so no field spills into the next.
  for (Width w : {Width{0, 2}, {2, 10}, {12, 30}, {42, 30}, {72, 30}, {102, 10}, {112, 10},
                  {122, 10}, {132, 10}, {148, 2}}) {
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + w.offset)),
              std::string(static_cast<std::size_t>(w.width - 1), 'w'))
        << "field at " << w.offset;
  }
  // The padding bytes between and after fields are written as zero, not left as they were.
  for (int zero : {142, 143, 150, 151, 164, 165, 166, 167}) EXPECT_EQ(bytes[zero], 0) << zero;
  // Integer text that overflows is clamped to the largest 32-bit value, and "1e3" is read as 1000.
  EXPECT_EQ(record.number10, INT32_MAX);
  EXPECT_DOUBLE_EQ(record.value12, 1000.0);

  // A row with fewer slots leaves the missing fields empty.
  row->slotCount = 2;
  localdata::buildCombinedContract(row, &record);
  EXPECT_STREQ(record.text3, "");
  EXPECT_EQ(record.number13, 0);
  FreeBlock(row);
}

TEST_F(CombinedCacheTest, QueryFailuresAreLoggedAndShown) {
  struct FailCase {
    const char* what;
    Reply reply;
    std::string text;
  };
  // Each failure returns 0 after one query. It clears the prompt and then shows the text, logs it
  // once with "1" as the first item, keeps the stale file, and leaves both the marks and the list
  // alone.
  const FailCase cases[] = {
      {"bus failure", Reply{.result = 0, .busError = "网关断开"}, "网关断开"},
      {"no reply", Reply{.attach = false}, "查询组合合约时，没有返回！"},
      {"refused", Reply{.lines = {"A|B|C|N|0|无权限|"}}, "查询组合合约时未成功：无权限"},
  };
  std::filesystem::create_directories(folder);
  for (const FailCase& c : cases) {
    WriteFile(Path(), "stale");
    comm.Script(kCombinedQuery, c.reply);
    prompts.clear();
    hub.ClearCalls();
    EXPECT_EQ(Load(), std::make_pair(0, 1)) << c.what;
    EXPECT_EQ(std::string(err), c.text) << c.what;
    EXPECT_EQ(prompts, (std::vector<std::string>{"<clear>", c.text})) << c.what;
    const auto logged = hub.CallsTo("_FrameWindow", "_WriteErrorLog");
    ASSERT_EQ(logged.size(), 1u) << c.what;
    EXPECT_EQ(logged[0].items, (std::vector<std::string>{"1", c.text})) << c.what;
    EXPECT_EQ(ReadFile(Path()), "stale") << c.what;
  }
  EXPECT_EQ(Marks(), "111") << "marks untouched";
  EXPECT_EQ(data.set->combinedContracts, nullptr);
}

TEST_F(CombinedCacheTest, RowsThatCannotBeUnpackedStillSucceedWithoutCaching) {
  std::filesystem::create_directories(folder);
  WriteFile(Path(), "stale");
  // Hub allocations of the query path: the record, its request block, then the rows.
  hub.FailAllocationAt(2);
  // Unlike the contract load, a combination load whose rows cannot be unpacked still succeeds, but
  // it writes no cache and changes no mark.
  EXPECT_EQ(Load(), std::make_pair(1, 1));
  EXPECT_EQ(ReadFile(Path()), "stale");
  EXPECT_EQ(Marks(), "111") << "marks are rebuilt only from unpacked rows";
  EXPECT_EQ(data.set->combinedContracts, nullptr);

  // From the cache: the block, then the rows. A cache whose rows cannot be unpacked
  // gives way to the query.
  ASSERT_EQ(Load().first, 1);
  EXPECT_EQ(localdata::listCount(data.set->combinedContracts), 3);
  hub.FailAllocationAt(1);
  EXPECT_EQ(Load(), std::make_pair(1, 1));
  // Six, not nine: the cache that failed at its rows added nothing before the query appended its
  // three.
  EXPECT_EQ(localdata::listCount(data.set->combinedContracts), 6);
  EXPECT_EQ(ReadFile(Path()), ExpectedFile(kCombinedLines));
}

TEST_F(CombinedCacheTest, CacheAllocationFailureAndDamagedFiles) {
  ASSERT_EQ(Load().first, 1);
  const std::string valid = ReadFile(Path());
  // The cache's block cannot be allocated: the query serves.
  hub.FailNextAllocations(1);
  EXPECT_EQ(Load(), std::make_pair(1, 1));
  EXPECT_EQ(ReadFile(Path()), valid);

  // Every damage the contract reader refuses is refused here as well, and the query puts the valid
  // file back.
  for (const Damage& d : kDamages) {
    WriteFile(Path(), d.make(valid));
    EXPECT_EQ(Load(), std::make_pair(1, 1)) << d.what;
    EXPECT_EQ(ReadFile(Path()), valid) << d.what;
  }
}

}  // namespace
}  // namespace localdata_test
