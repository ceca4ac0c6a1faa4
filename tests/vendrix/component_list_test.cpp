// The component list file: what it holds comes back whole, and anything but a whole,
// intact list is refused without a read past its bytes.
#include "modules/vendrix/component_list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// A MakeHeader failure is recorded without stopping the test, and the header is returned either
// way, so later checks still run.
ComponentListHeader Header(const char* name, int32_t major, int32_t minor, const char* text,
                           int32_t build) {
  ComponentListHeader header;
  EXPECT_TRUE(component_list::MakeHeader(name, major, minor, text, build, &header)) << name;
  return header;
}

// A refused header is recorded as a failure, and whatever Encode left in the vector is returned.
std::vector<uint8_t> Encoded(const ComponentListHeader& header) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(component_list::Encode(header, &bytes));
  return bytes;
}

// Decodes from a heap block of exactly the given bytes, so that a read past them is caught.
bool DecodeExact(const std::vector<uint8_t>& bytes, ComponentListHeader* out) {
  // Allocates one byte for empty input so that Decode still receives a real pointer, while the
  // size it is told stays zero.
  std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size() + (bytes.empty() ? 1 : 0)]);
  if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
  return component_list::Decode(copy.get(), bytes.size(), out);
}

// Compares raw bytes, so headers whose strings match but whose array tails or padding differ count
// as different.
bool SameHeader(const ComponentListHeader& a, const ComponentListHeader& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// A header a failed decode must leave as it was.
ComponentListHeader Sentinel() {
  ComponentListHeader header;
  // Every byte, including the size field and the bytes past each string's end, gets the same
  // pattern, so any partial write by a refused call shows up in SameHeader.
  std::memset(&header, 0x5A, sizeof header);
  return header;
}

// The reference header: Encoded(kShipped) and the hand-sealed payload of the same fields must both
// decode to exactly these bytes.
const ComponentListHeader kShipped = Header("vantrel", 6, 0, "20260301", 1);

// The payload fields in the order the format stores them, for sealing payloads by hand.
void PutText(std::vector<uint8_t>& payload, const std::string& text) {
  // One length byte, then the raw bytes with no terminator; for example, "vantrel" becomes 7
  // followed by its seven bytes.
  payload.push_back(static_cast<uint8_t>(text.size()));
  payload.insert(payload.end(), text.begin(), text.end());
}

void PutInt(std::vector<uint8_t>& payload, int32_t value) {
  // Least significant byte first: 6 becomes 06 00 00 00, and -1 becomes ff ff ff ff through the
  // unsigned cast.
  for (int i = 0; i < 4; ++i) payload.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
}

// Fields are written in the order name, major, minor, text, build, so kShipped's payload is
// 1+7+4+4+1+8+4 = 29 bytes.
std::vector<uint8_t> Payload(const std::string& name, int32_t major, int32_t minor,
                             const std::string& text, int32_t build) {
  std::vector<uint8_t> payload;
  PutText(payload, name);
  PutInt(payload, major);
  PutInt(payload, minor);
  PutText(payload, text);
  PutInt(payload, build);
  return payload;
}

TEST(ComponentList, EveryHeaderComesBackWhole) {
  // 111 bytes is the longest name MakeHeader accepts, because 112 is refused below; the row with
  // it also uses an 11-digit text and the largest int32 build.
  const std::string longestName(111, 'n');
  const std::string gbkName = "\xc9\xfd\xbc\xb6\x81\x5c";  // GBK, with a 0x5C second byte
  const ComponentListHeader headers[] = {
      kShipped,
      Header(longestName.c_str(), 65535, 65535, "12345678901", 2147483647),
      Header(gbkName.c_str(), 0, 0, "0", 0),
      Header("a", 6, 45, "20120914", 3),
  };
  for (const ComponentListHeader& header : headers) {
    const std::vector<uint8_t> bytes = Encoded(header);
    // Even the longest accepted fields must encode within kMaxFileSize.
    EXPECT_LE(bytes.size(), component_list::kMaxFileSize);
    ComponentListHeader back = Sentinel();
    ASSERT_TRUE(DecodeExact(bytes, &back)) << header.applicationName;
    EXPECT_TRUE(SameHeader(back, header)) << header.applicationName;
    // Decode sets the size field itself, to the structure's size.
    EXPECT_EQ(back.size, static_cast<int32_t>(sizeof(ComponentListHeader)));
  }
}

TEST(ComponentList, TheFileDoesNotShowItsTexts) {
  const std::vector<uint8_t> bytes = Encoded(kShipped);
  const std::string file(bytes.begin(), bytes.end());
  // Neither the name nor the version text may appear as plain bytes anywhere in the encoding.
  EXPECT_EQ(file.find("vantrel"), std::string::npos);
  EXPECT_EQ(file.find("20260301"), std::string::npos);
}

TEST(ComponentList, FieldsNoListHoldsAreRefused) {
  const struct Case {
    const char* what;
    const char* name;
    int32_t major, minor;
    const char* text;
    int32_t build;
  } cases[] = {
      {"empty name", "", 6, 0, "20260301", 1},
      {"name of 112 bytes", "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn", 6, 0, "20260301", 1},
      {"null name", nullptr, 6, 0, "20260301", 1},
      {"empty text", "vantrel", 6, 0, "", 1},
      {"text of 12 digits", "vantrel", 6, 0, "202603011234", 1},
      {"text with a dot", "vantrel", 6, 0, "2026.0301", 1},
      {"text with a letter", "vantrel", 6, 0, "2026030a", 1},
      {"null text", "vantrel", 6, 0, nullptr, 1},
      {"negative major", "vantrel", -1, 0, "20260301", 1},
      {"negative minor", "vantrel", 6, -1, "20260301", 1},
      {"negative build", "vantrel", 6, 0, "20260301", -1},
  };
  // Each refused case is compared with a fresh Sentinel, which carries the same fill pattern, to
  // prove MakeHeader wrote nothing.
  for (const Case& c : cases) {
    ComponentListHeader header = Sentinel();
    EXPECT_FALSE(component_list::MakeHeader(c.name, c.major, c.minor, c.text, c.build, &header))
        << c.what;
    EXPECT_TRUE(SameHeader(header, Sentinel())) << c.what;
  }
}

TEST(ComponentList, HeadersMadeByHandAreCheckedBeforeEncoding) {
  const struct Case {
    const char* what;
    void (*spoil)(ComponentListHeader&);
  } cases[] = {
      {"size", [](ComponentListHeader& h) { h.size = 136; }},
      {"name without NUL", [](ComponentListHeader& h) { std::memset(h.applicationName, 'n', sizeof h.applicationName); }},
      {"text without NUL", [](ComponentListHeader& h) { std::memset(h.versionText, '1', sizeof h.versionText); }},
      {"text with a space", [](ComponentListHeader& h) { h.versionText[0] = ' '; }},
      {"negative build", [](ComponentListHeader& h) { h.build = -5; }},
  };
  for (const Case& c : cases) {
    ComponentListHeader header = kShipped;
    c.spoil(header);
    EXPECT_FALSE(component_list::Valid(header)) << c.what;
    // The output is pre-filled so that a refusal is seen to leave it alone, not clear it.
    std::vector<uint8_t> bytes{1, 2, 3};
    EXPECT_FALSE(component_list::Encode(header, &bytes)) << c.what;
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3})) << c.what;
  }
}

TEST(ComponentList, EveryTruncationAndExtensionIsRefused) {
  const std::vector<uint8_t> bytes = Encoded(kShipped);
  // Tries every prefix, from no bytes up to one byte short, and the size-zero case goes through
  // DecodeExact's one-byte allocation.
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    ComponentListHeader header = Sentinel();
    EXPECT_FALSE(DecodeExact(std::vector<uint8_t>(bytes.begin(), bytes.begin() + size), &header))
        << "cut to " << size;
    EXPECT_TRUE(SameHeader(header, Sentinel()));
  }
  // A single extra byte is refused, whether it is zero or not.
  for (uint8_t extra : {0x00, 0x41}) {
    std::vector<uint8_t> longer = bytes;
    longer.push_back(extra);
    ComponentListHeader header;
    EXPECT_FALSE(DecodeExact(longer, &header)) << "one byte more: " << int{extra};
  }
  // A null buffer with a non-zero size and a null output must be refused.
  EXPECT_FALSE(component_list::Decode(nullptr, bytes.size(), nullptr));
}

TEST(ComponentList, EveryChangedByteIsRefused) {
  const std::vector<uint8_t> bytes = Encoded(kShipped);
  // An n-byte encoding gives 255·n decodes, and the test stops once more than five of them were
  // accepted, which keeps the failure output short.
  int accepted = 0;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    for (int value = 0; value < 256; ++value) {
      if (value == bytes[at]) continue;
      std::vector<uint8_t> damaged = bytes;
      damaged[at] = static_cast<uint8_t>(value);
      ComponentListHeader header = Sentinel();
      if (DecodeExact(damaged, &header)) {
        ++accepted;
        ADD_FAILURE() << "byte " << at << " = " << value << " accepted";
      }
      // Even a rejected decode must not have written part of the header.
      if (!SameHeader(header, Sentinel())) ADD_FAILURE() << "byte " << at << " half read";
      if (accepted > 5) return;
    }
  }
}

TEST(ComponentList, PayloadsTheFormatForbidsAreRefusedBehindAValidChecksum) {
  // The sealed form of a correct payload decodes: the cases below differ only in the payload.
  ComponentListHeader header;
  // This ties Payload's layout to the encoder's, so each case below differs from a decodable input
  // only in its payload.
  ASSERT_TRUE(DecodeExact(component_list::Seal(Payload("vantrel", 6, 0, "20260301", 1)), &header));
  ASSERT_TRUE(SameHeader(header, kShipped));

  std::vector<uint8_t> trailing = Payload("vantrel", 6, 0, "20260301", 1);
  trailing.push_back(0);
  std::vector<uint8_t> nameRunsOver;
  PutText(nameRunsOver, "vantrel");
  // The length byte claims 30 bytes while only seven follow.
  nameRunsOver[0] = 30;  // longer than what follows
  std::vector<uint8_t> missingBuild = Payload("vantrel", 6, 0, "20260301", 1);
  missingBuild.resize(missingBuild.size() - 1);
  // The longest name with the longest text gives the longest payload, so one more byte exceeds it.
  std::vector<uint8_t> tooLong = Payload(std::string(111, 'n'), 6, 0, "12345678901", 1);
  tooLong.push_back(0);  // one byte over the longest list

  const struct Case {
    const char* what;
    std::vector<uint8_t> payload;
  } cases[] = {
      {"empty payload", {}},
      {"bytes after the build", trailing},
      {"name longer than the payload", nameRunsOver},
      {"build cut short", missingBuild},
      {"payload over the longest list", tooLong},
      {"name of 112 bytes", Payload(std::string(112, 'n'), 6, 0, "20260301", 1)},
      {"empty name", Payload("", 6, 0, "20260301", 1)},
      {"name with a NUL", Payload(std::string("van\0trel", 8), 6, 0, "20260301", 1)},
      {"text of 12 digits", Payload("vantrel", 6, 0, "202603011234", 1)},
      {"text with a dot", Payload("vantrel", 6, 0, "2026.301", 1)},
      {"empty text", Payload("vantrel", 6, 0, "", 1)},
      {"negative major", Payload("vantrel", -6, 0, "20260301", 1)},
      {"negative build", Payload("vantrel", 6, 0, "20260301", -1)},
  };
  for (const Case& c : cases) {
    ComponentListHeader out = Sentinel();
    EXPECT_FALSE(DecodeExact(component_list::Seal(c.payload), &out)) << c.what;
    EXPECT_TRUE(SameHeader(out, Sentinel())) << c.what;
  }
}

class ComponentListFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each fixture object gets its own directory under the system temp path, named after its
    // address.
    dir_ = std::filesystem::temp_directory_path() /
           ("component_list_test_" + std::to_string(reinterpret_cast<uintptr_t>(this)));
    std::filesystem::create_directories(dir_);
  }
  // Removes the directory with every file a test wrote into it.
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Path(const char* name) const { return (dir_ / name).string(); }

  void Write(const char* name, const std::vector<uint8_t>& bytes) {
    std::FILE* file = std::fopen(Path(name).c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // The write is skipped for an empty vector, so the file is created with no bytes.
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }

  std::filesystem::path dir_;
};

TEST_F(ComponentListFile, WrittenListsReadBack) {
  ASSERT_TRUE(component_list::WriteFile(Path("ComponentList.dat").c_str(), kShipped));
  ComponentListHeader header = Sentinel();
  ASSERT_TRUE(component_list::ReadFile(Path("ComponentList.dat").c_str(), &header));
  EXPECT_TRUE(SameHeader(header, kShipped));

  ComponentListHeader invalid = kShipped;
  invalid.build = -1;
  EXPECT_FALSE(component_list::WriteFile(Path("invalid.dat").c_str(), invalid));
  // A refused header creates no file at all, not even an empty one.
  EXPECT_FALSE(std::filesystem::exists(Path("invalid.dat")));
  // The parent folder does not exist, so the file cannot be opened and WriteFile returns false.
  EXPECT_FALSE(component_list::WriteFile(Path("no/such/folder.dat").c_str(), kShipped));
}

TEST_F(ComponentListFile, FilesThatAreNoWholeListAreRefused) {
  std::vector<uint8_t> longer = Encoded(kShipped);
  longer.push_back(0);
  Write("longer.dat", longer);
  Write("empty.dat", {});
  // A 1 MiB file, refused whatever its content.
  Write("large.dat", std::vector<uint8_t>(1 << 20, 0x41));
  std::vector<uint8_t> shorter = Encoded(kShipped);
  shorter.pop_back();
  Write("shorter.dat", shorter);

  // "missing.dat" does not exist and "." is the directory itself, so both fail before any header
  // bytes are read.
  for (const char* name : {"longer.dat", "empty.dat", "large.dat", "shorter.dat", "missing.dat", "."}) {
    ComponentListHeader header = Sentinel();
    EXPECT_FALSE(component_list::ReadFile(Path(name).c_str(), &header)) << name;
    EXPECT_TRUE(SameHeader(header, Sentinel())) << name;
  }
  ComponentListHeader header;
  // A null path is refused.
  EXPECT_FALSE(component_list::ReadFile(nullptr, &header));
}

}  // namespace
