// The in-memory loader's image arithmetic on real third-party 32-bit DLLs that Debian
// ships (the MinGW runtime, zlib for Windows, Wine's own PE libraries), checked against
// the cross toolchain's objdump, and on damaged copies of them.
#include "launcher/core/pe_image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

namespace pe {
namespace {

// Folder of Wine's 32-bit PE libraries; RealDlls joins it with the file names of three of its
// DLLs.
const char* const kWine32 = "/usr/lib/i386-linux-gnu/wine/i386-windows/";

// One test DLL: its path, and whether at least one of its imports is by ordinal, which the first
// test checks against what ReadImports reports.
struct Dll {
  std::string path;
  bool hasOrdinalImports;
};

// Of these five, only comdlg32.dll is expected to import anything by ordinal.
std::vector<Dll> RealDlls() {
  return {{"/usr/lib/gcc/i686-w64-mingw32/12-posix/libgcc_s_dw2-1.dll", false},
          {"/usr/i686-w64-mingw32/lib/zlib1.dll", false},
          {std::string(kWine32) + "shlwapi.dll", false},
          {std::string(kWine32) + "version.dll", false},
          {std::string(kWine32) + "comdlg32.dll", true}};
}

// An unreadable or absent file gives an empty vector, which the tests assert against as a missing
// file.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// What objdump -p says of an image.
struct Oracle {
  uint64_t imageBase = 0;
  uint32_t sizeOfImage = 0;
  // library → its functions in order: "#ordinal" or the name
  std::vector<std::pair<std::string, std::vector<std::string>>> imports;
  std::map<std::string, std::string> exports;  // name → "rva hex" or "forwarder text"
};

// Runs objdump -p through a shell pipe with the path in single quotes, then parses its text line
// by line. If the pipe cannot be opened, the Oracle keeps sizeOfImage 0, which the caller treats
// as no answer.
Oracle AskObjdump(const std::string& path) {
  Oracle oracle;
  const std::string command = "i686-w64-mingw32-objdump -p '" + path + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return oracle;
  std::string all;
  char buffer[4096];
  // The whole output is gathered before parsing; the loop ends when fread returns 0.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) all.append(buffer, n);
  pclose(pipe);

  std::istringstream lines(all);
  std::string line;
  // Export address entries keyed by the number in brackets; the name table lines that follow look
  // entries up by that same number, so the address table must come first in the output.
  std::map<unsigned, std::string> addressTable;  // index → rva or forwarder
  // Which part of the output the current line belongs to; a blank line always ends a part.
  enum { None, Imports, Addresses, Names } part = None;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string first;
    words >> first;
    // Both values are read as hexadecimal, the form objdump prints them in.
    if (first == "ImageBase") words >> std::hex >> oracle.imageBase;
    if (first == "SizeOfImage") words >> std::hex >> oracle.sizeOfImage;
    if (line.find("DLL Name: ") != std::string::npos) {
      // The offset of 10 skips the text "DLL Name: " itself, leaving just the library name.
      oracle.imports.push_back({line.substr(line.find("DLL Name: ") + 10), {}});
      part = Imports;
      // The line after each DLL name holds column titles, so it is consumed here and never parsed
      // as an import.
      std::getline(lines, line);  // column titles
      continue;
    }
    if (line.rfind("Export Address Table -- ", 0) == 0) { part = Addresses; continue; }
    if (line.rfind("[Ordinal/Name Pointer] Table", 0) == 0) { part = Names; continue; }
    if (line.empty()) { part = None; continue; }
    if (part == Imports) {
      std::string thunk, hint, name;
      std::istringstream entry(line);
      entry >> thunk >> hint >> name;
      oracle.imports.back().second.push_back(name == "<none>" ? "#" + hint : name);
    } else if (part == Addresses || part == Names) {
      const std::size_t open = line.find('['), close = line.find(']');
      if (open == std::string::npos || close == std::string::npos) continue;
      // The index is the number between the first pair of brackets.
      const unsigned index = std::stoul(line.substr(open + 1, close - open - 1));
      if (part == Addresses) {
        // For a forwarder, the stored text is everything after "Forwarder RVA -- ", which is 17
        // characters long.
        const std::size_t forward = line.find("Forwarder RVA -- ");
        if (forward != std::string::npos) {
          addressTable[index] = line.substr(forward + 17);
        } else {
          // Otherwise the RVA is the first word after the second closing bracket on the line.
          std::istringstream rest(line.substr(line.find(']', close + 1) + 1));
          std::string rva;
          rest >> rva;
          addressTable[index] = rva;
        }
      } else {
        // A name line stores the text after the first closing bracket, with leading spaces
        // removed, against the address entry of the same index. An index with no address entry
        // yields an empty string through operator[].
        std::string name = line.substr(close + 1);
        name.erase(0, name.find_first_not_of(' '));
        oracle.exports[name] = addressTable[index];
      }
    }
  }
  return oracle;
}

// Lowercase hex digits with no prefix or padding, so 0x1a30 gives "1a30". The first test compares
// this text with what AskObjdump stored.
std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", value);
  return text;
}

// An image mapped into a buffer at a given base, the way the loader does it.
struct Mapped {
  // The parsed headers and a zero-filled buffer of sizeOfImage bytes holding the mapped image.
  ImageInfo info;
  std::vector<uint8_t> image;
};

// Parse, allocate, copy to base, then relocate by base minus the preferred base. Mapping at the
// preferred base gives a delta of 0. A false result carries the reason from ParseImage or
// Relocate; CopyImage reports no failure.
bool Map(const std::vector<uint8_t>& file, uint64_t base, Mapped* out, std::string* why) {
  if (!ParseImage(file.data(), file.size(), &out->info, why)) return false;
  out->image.assign(out->info.sizeOfImage, 0);
  CopyImage(out->info, file.data(), out->image.data(), base);
  return Relocate(out->info, out->image.data(), base - out->info.imageBase, why);
}

// Each DLL is mapped at its own preferred base, so relocation leaves every word as in the file.
// Headers, the import list in order and every export are then compared with objdump.
TEST(PeImage, HeadersImportsAndExportsOfRealDllsAgreeWithObjdump) {
  for (const Dll& dll : RealDlls()) {
    SCOPED_TRACE(dll.path);
    const std::vector<uint8_t> file = ReadFile(dll.path);
    ASSERT_FALSE(file.empty()) << "missing: scripts/setup installs it";
    const Oracle oracle = AskObjdump(dll.path);
    ASSERT_NE(oracle.sizeOfImage, 0u) << "objdump did not answer";

    Mapped mapped;
    std::string why;
    // Mapped at objdump's ImageBase, so the delta is zero.
    ASSERT_TRUE(Map(file, oracle.imageBase, &mapped, &why)) << why;
    EXPECT_EQ(mapped.info.machine, kMachineI386);
    EXPECT_FALSE(mapped.info.wide);
    EXPECT_EQ(mapped.info.imageBase, oracle.imageBase);
    EXPECT_EQ(mapped.info.sizeOfImage, oracle.sizeOfImage);

    std::vector<ImportedLibrary> imports;
    ASSERT_TRUE(ReadImports(mapped.info, mapped.image.data(), &imports, &why)) << why;
    ASSERT_EQ(imports.size(), oracle.imports.size());
    // Becomes true once any function of any library is imported by ordinal.
    bool ordinals = false;
    for (std::size_t l = 0; l < imports.size(); ++l) {
      EXPECT_EQ(imports[l].name, oracle.imports[l].first);
      std::vector<std::string> functions;
      for (const ImportedFunction& f : imports[l].functions) {
        // Built in the same "#ordinal" or name form that AskObjdump stores.
        functions.push_back(f.byOrdinal ? "#" + std::to_string(f.ordinal) : f.name);
        ordinals = ordinals || f.byOrdinal;
      }
      EXPECT_EQ(functions, oracle.imports[l].second) << imports[l].name;
    }
    EXPECT_EQ(ordinals, dll.hasOrdinalImports);

    ASSERT_FALSE(oracle.exports.empty());
    // Every export objdump lists must be found. Forwarders are compared by their text, and other
    // exports by their RVA in hex.
    for (const auto& [name, expected] : oracle.exports) {
      const Export found = FindExport(mapped.info, mapped.image.data(), name);
      ASSERT_TRUE(found.found) << name;
      EXPECT_EQ(found.forwarder.empty() ? Hex(found.rva) : found.forwarder, expected) << name;
    }
    EXPECT_FALSE(FindExport(mapped.info, mapped.image.data(), "NoSuchFunction").found);
  }
}

// Export lookup must match the whole name exactly: case, a prefix, a trailing space and the empty
// name all miss.
TEST(PeImage, ExportNamesAreExactAndCaseSensitive) {
  const std::vector<uint8_t> file = ReadFile("/usr/i686-w64-mingw32/lib/zlib1.dll");
  Mapped mapped;
  std::string why;
  ASSERT_TRUE(Map(file, 0x10000000, &mapped, &why)) << why;
  EXPECT_TRUE(FindExport(mapped.info, mapped.image.data(), "crc32").found);
  EXPECT_FALSE(FindExport(mapped.info, mapped.image.data(), "CRC32").found);
  EXPECT_FALSE(FindExport(mapped.info, mapped.image.data(), "crc3").found);
  EXPECT_FALSE(FindExport(mapped.info, mapped.image.data(), "crc32 ").found);
  EXPECT_FALSE(FindExport(mapped.info, mapped.image.data(), "").found);
}

// Maps each DLL twice, at its preferred base and delta bytes above it. Only the bytes of type-3
// relocation targets may differ, each 32-bit word by exactly delta. Relocating back by minus delta
// must restore the body.
TEST(PeImage, RelocationMovesExactlyTheRelocatedWordsByTheDelta) {
  for (const Dll& dll : RealDlls()) {
    SCOPED_TRACE(dll.path);
    const std::vector<uint8_t> file = ReadFile(dll.path);
    ASSERT_FALSE(file.empty());
    Mapped home, moved;
    std::string why;
    ImageInfo info;
    ASSERT_TRUE(ParseImage(file.data(), file.size(), &info, &why)) << why;
    // With this delta, a word of 0x10001000 at home should read 0x11231000 in the moved copy.
    const uint32_t delta = 0x01230000;
    ASSERT_TRUE(Map(file, info.imageBase, &home, &why)) << why;
    ASSERT_TRUE(Map(file, info.imageBase + delta, &moved, &why)) << why;

    // The relocated words, read from the directory independently of Relocate.
    std::set<uint32_t> targets;
    // The relocation directory is a run of blocks: a 4-byte page RVA, a 4-byte block size, then
    // 2-byte entries. In each entry, the top 4 bits give the type and the low 12 bits an offset in
    // the page; type 3 patches a full 32-bit word.
    const Directory& relocations = info.directories[kDirectoryRelocation];
    ASSERT_NE(relocations.rva, 0u);
    for (uint32_t at = relocations.rva; at < relocations.rva + relocations.size;) {
      uint32_t page, size;
      std::memcpy(&page, &home.image[at], 4);
      std::memcpy(&size, &home.image[at + 4], 4);
      // A block whose page is 0 ends the walk.
      if (page == 0) break;
      // Entries start after the 8-byte block header; a block of size 12 holds two entries, at
      // offsets 8 and 10.
      for (uint32_t e = 8; e + 2 <= size; e += 2) {
        uint16_t entry;
        std::memcpy(&entry, &home.image[at + e], 2);
        if (entry >> 12 == 3) targets.insert(page + (entry & 0xfff));
      }
      at += size;
    }
    ASSERT_FALSE(targets.empty());
    for (uint32_t target : targets) {
      uint32_t before, after;
      std::memcpy(&before, &home.image[target], 4);
      std::memcpy(&after, &moved.image[target], 4);
      // Unsigned subtraction, so a word that wrapped past 2^32 still shows a difference of delta.
      ASSERT_EQ(after - before, delta) << "at " << Hex(target);
    }
    // Outside the relocated words (and the headers that record the base), nothing moved.
    std::size_t changed = 0;
    // The headers are skipped because CopyImage writes the new base into them. A changed byte
    // counts as expected only if it lies within the 4 bytes starting at some target, hence the
    // checks of word through word - 3.
    for (std::size_t i = info.sizeOfHeaders; i < home.image.size(); ++i) {
      if (home.image[i] == moved.image[i]) continue;
      const uint32_t word = static_cast<uint32_t>(i);
      const bool inTarget = targets.count(word) || targets.count(word - 1) ||
                            targets.count(word - 2) || targets.count(word - 3);
      if (!inTarget) ++changed;
    }
    EXPECT_EQ(changed, 0u);
    // Moving back restores the image at its home.
    ASSERT_TRUE(Relocate(moved.info, moved.image.data(), 0u - delta, &why)) << why;
    // Only the bodies are compared, since the moved copy's headers still record the moved base.
    std::vector<uint8_t> homeBody(home.image.begin() + info.sizeOfHeaders, home.image.end());
    std::vector<uint8_t> backBody(moved.image.begin() + info.sizeOfHeaders, moved.image.end());
    EXPECT_TRUE(homeBody == backBody);
  }
}

// Copies shlwapi.dll to 0x30000000 without relocating. The header field at imageBaseOffset must
// then hold that base, and the 4 bytes at offset 8 of each section header must hold the base plus
// that section's address.
TEST(PeImage, HeadersOfTheCopyRecordTheBaseAndWhereEachSectionWent) {
  const std::string path = std::string(kWine32) + "shlwapi.dll";
  const std::vector<uint8_t> file = ReadFile(path);
  // Copied without relocation, so that the sections keep their file bytes.
  Mapped mapped;
  std::string why;
  ASSERT_TRUE(ParseImage(file.data(), file.size(), &mapped.info, &why)) << why;
  mapped.image.assign(mapped.info.sizeOfImage, 0);
  CopyImage(mapped.info, file.data(), mapped.image.data(), 0x30000000);
  uint32_t base;
  // The image base field is read as 32 bits, since these DLLs are 32-bit images.
  std::memcpy(&base, &mapped.image[mapped.info.imageBaseOffset], 4);
  EXPECT_EQ(base, 0x30000000u);
  bool sawEmpty = false;
  for (const Section& section : mapped.info.sections) {
    uint32_t address;
    std::memcpy(&address, &mapped.image[section.headerOffset + 8], 4);
    EXPECT_EQ(address, 0x30000000u + section.virtualAddress);
    // Sections with file bytes must match the file exactly, which holds only because no relocation
    // ran.
    if (section.rawSize == 0) {
      // .bss: one section alignment of zeroes.
      sawEmpty = true;
      EXPECT_EQ(MappedSectionSize(mapped.info, section), mapped.info.sectionAlignment);
    } else {
      EXPECT_EQ(std::memcmp(&mapped.image[section.virtualAddress], &file[section.rawOffset],
                            section.rawSize), 0);
    }
  }
  // shlwapi.dll is expected to have at least one section with no file bytes.
  EXPECT_TRUE(sawEmpty);
}

// A damaged copy of zlib1.dll: where the damage is and what it must be refused as.
TEST(PeImage, DamagedImagesAreRefusedWithoutReadingOutside) {
  const std::vector<uint8_t> good = ReadFile("/usr/i686-w64-mingw32/lib/zlib1.dll");
  ASSERT_FALSE(good.empty());
  ImageInfo info;
  std::string why;
  ASSERT_TRUE(ParseImage(good.data(), good.size(), &info, &why));
  // nt is the file offset of the PE signature; the optional header starts 24 bytes later, after
  // the 4-byte signature and the 20-byte file header.
  const uint32_t nt = info.ntHeaders;
  const uint32_t optional = nt + 24;
  const Section& first = info.sections.front();
  const Directory relocations = info.directories[kDirectoryRelocation];
  const Directory imports = info.directories[kDirectoryImport];
  // The file offset of an image offset inside a section.
  auto fileOffset = [&](uint32_t rva) -> uint32_t {
    for (const Section& s : info.sections)
      if (rva >= s.virtualAddress && rva < s.virtualAddress + s.rawSize)
        return rva - s.virtualAddress + s.rawOffset;
    return 0;
  };
  auto put32 = [](std::vector<uint8_t>& data, uint32_t at, uint32_t value) {
    std::memcpy(&data[at], &value, 4);
  };

  // One damage, applied to a fresh copy of the good file, and the exact reason text the failure
  // must report.
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* reason;
  };
  // The offsets follow the PE layout: 60 holds the NT header offset; optional+56 is SizeOfImage;
  // optional+96 starts the 8-byte data directories, with relocations at index 5; section header
  // +12 is the section's address and +20 its file offset; import descriptor +12 is the name RVA.
  const Case cases[] = {
      {"empty", [](auto& d) { d.clear(); }, "no MZ header"},
      {"cut inside the DOS header", [](auto& d) { d.resize(40); }, "no MZ header"},
      {"cut before the PE signature", [&](auto& d) { d.resize(nt + 2); }, "no PE signature"},
      {"cut inside the optional header", [&](auto& d) { d.resize(optional + 100); },
       "optional header outside the data"},
      {"cut inside the headers", [&](auto& d) { d.resize(info.sizeOfHeaders - 1); },
       "headers outside the data"},
      {"cut inside the first section", [&](auto& d) { d.resize(first.rawOffset + 16); },
       "section data outside the file"},
      {"bad MZ", [](auto& d) { d[1] = 'X'; }, "no MZ header"},
      {"bad signature", [&](auto& d) { d[nt + 2] = 1; }, "no PE signature"},
      {"header offset past the end", [&](auto& d) { put32(d, 60, 0x7ffffff0); }, "no PE signature"},
      {"unknown optional header", [&](auto& d) { d[optional] = 0x0c; }, "unknown optional header"},
      {"section outside the image",
       [&](auto& d) { put32(d, first.headerOffset + 12, info.sizeOfImage - 4); },
       "section outside the image"},
      {"section data past the file",
       [&](auto& d) { put32(d, first.headerOffset + 20, 0xfffffff0); }, "section data outside the file"},
      {"image size zero", [&](auto& d) { put32(d, optional + 56, 0); }, "image size out of range"},
      {"relocation directory outside the image",
       [&](auto& d) { put32(d, optional + 96 + 8 * 5, info.sizeOfImage); },
       "data directory outside the image"},
      {"relocation block of size 4",
       [&](auto& d) { put32(d, fileOffset(relocations.rva) + 4, 4); }, "relocation block out of range"},
      {"relocation block past its directory",
       [&](auto& d) { put32(d, fileOffset(relocations.rva) + 4, relocations.size + 8); },
       "relocation block out of range"},
      {"relocation target outside the image",
       [&](auto& d) { put32(d, fileOffset(relocations.rva), 0x7fff0000); }, "relocation outside the image"},
      {"import name outside the image",
       [&](auto& d) { put32(d, fileOffset(imports.rva) + 12, 0x7fff0000); }, "import name outside the image"},
      {"import table outside the image",
       [&](auto& d) {
         // The first field of the first import descriptor, which points at its lookup table.
         put32(d, fileOffset(imports.rva), 0x7fff0000);
       },
       "import table outside the image"},
  };
  // Each case starts from an undamaged copy, so only one damage is present at a time.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> data = good;
    c.damage(data);
    data.shrink_to_fit();  // so that AddressSanitizer sees any read past the end
    Mapped mapped;
    std::string reason;
    // Mapped 0x10000 above the preferred base, so relocation runs with a nonzero delta. Imports
    // are read only after a successful map, so the reason comes from whichever step failed first.
    bool ok = Map(data, info.imageBase + 0x10000, &mapped, &reason);
    if (ok) {
      std::vector<ImportedLibrary> libraries;
      ok = ReadImports(mapped.info, mapped.image.data(), &libraries, &reason);
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(reason, c.reason);
  }
}

// The readable, writeable and executable flags pick one of eight protections, and being writeable
// without readable gives the copy-on-write forms. The last case shows that kSectionNotCached does
// not change the result.
TEST(PeImage, SectionProtectionFollowsItsThreeFlags) {
  struct Case {
    uint32_t flags;
    Protection protection;
  };
  const Case cases[] = {
      {0, Protection::NoAccess},
      {kSectionWriteable, Protection::WriteCopy},
      {kSectionReadable, Protection::ReadOnly},
      {kSectionReadable | kSectionWriteable, Protection::ReadWrite},
      {kSectionExecutable, Protection::Execute},
      {kSectionExecutable | kSectionWriteable, Protection::ExecuteWriteCopy},
      {kSectionExecutable | kSectionReadable, Protection::ExecuteRead},
      {kSectionExecutable | kSectionReadable | kSectionWriteable | kSectionNotCached,
       Protection::ExecuteReadWrite},
  };
  for (const Case& c : cases) EXPECT_EQ(SectionProtection(c.flags), c.protection) << std::hex << c.flags;
}

}  // namespace
}  // namespace pe
