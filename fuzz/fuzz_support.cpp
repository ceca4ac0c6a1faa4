/*
 * Helpers shared by the fuzz targets: a property failure that prints and aborts, the input cut
 * into lines and fixed line slots, checks on the fake hub's block accounting, a counting wrapper
 * over the global allocator, a per-process scratch folder with file helpers, and the plain field
 * rule. The counting wrapper keeps its state in file-level variables: building a
 * CountedGlobalMemory captures the allocator then in force and resets the shared count, which
 * countedAlloc and countedFree update, so only one counter gives a meaningful count at a time.
 */
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "bus/bus_value.h"
#include "bus/global_memory.h"
#include "requests/request_record.h"
#include "tests/kit/fake_hub.h"

namespace fuzz {

void fail(const char* file, int line, const char* what, const std::string& detail) {
  std::fprintf(stderr, "\n%s:%d: property broken: %s\n  %s\n", file, line, what, detail.c_str());
  std::abort();
}

std::vector<std::string> splitLines(const uint8_t* data, std::size_t size) {
  std::vector<std::string> lines;
  const char* text = reinterpret_cast<const char*>(data);
  std::size_t begin = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (text[i] != '\n') continue;
    lines.emplace_back(text + begin, i - begin);
    begin = i + 1;
  }
  // Empty lines in the middle are kept: "a\n\nb" gives "a", "", "b", while "a\n" gives only "a".
  if (begin < size) lines.emplace_back(text + begin, size - begin);
  return lines;
}

void toSlot(const std::string& line, char* slot) {
  // Zeroing the slot first leaves every byte after a short line at zero.
  std::memset(slot, 0, requests::kLineSize);
  std::memcpy(slot, line.data(), std::min<std::size_t>(line.size(), requests::kLineSize));
}

void checkHubBlocks(const FakeHub& hub) {
  FUZZ_CHECK(hub.LiveBlocks() == 0, std::to_string(hub.LiveBlocks()) + " hub blocks never freed");
  FUZZ_CHECK(hub.BadFrees() == 0,
             std::to_string(hub.BadFrees()) + " frees of blocks freed before or never allocated");
}

void answerGlobalTableSet(FakeHub& hub, const void* set) {
  hub.Module("_GlobalData").On("_GetGlobalTableSet", Answer::Do([set](const BusCall& c) {
    // The address is narrowed to 32 bits, and only those four bytes are written to c.out.
    const uint32_t address = static_cast<uint32_t>(AddressToBus(set));
    std::memcpy(c.out, &address, sizeof address);
    return 1;
  }));
}

namespace {

long liveBlocks = 0;
GlobalMemory countedFrom;

void* countedAlloc(std::size_t bytes) {
  void* block = countedFrom.alloc(bytes);
  // A failed allocation is not counted, since no free will follow it.
  if (block != nullptr) ++liveBlocks;
  return block;
}

void countedFree(void* block) {
  --liveBlocks;
  countedFrom.free(block);
}

// The counting allocator, over the one in force when it is made.
GlobalMemory counting() {
  // The previous allocator is captured before the counting pair goes into force, so countedAlloc
  // forwards to it and never calls itself.
  countedFrom = globalMemory();
  liveBlocks = 0;
  return GlobalMemory{&countedAlloc, &countedFree};
}

}  // namespace

CountedGlobalMemory::CountedGlobalMemory() : scope_(counting()) {}

long CountedGlobalMemory::live() const { return liveBlocks; }

namespace {

struct Scratch {
  Scratch() {
    const char* tmp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp; mkdtemp rewrites the XXXXXX in place, which is
    // why the name is copied into a writable buffer.
    std::string pattern = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/quorvel_fuzz_XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    folder = name.data();
  }
  ~Scratch() {
    std::error_code ignored;
    // Errors are ignored so that removal at process exit cannot throw.
    std::filesystem::remove_all(folder, ignored);
  }
  std::string folder;
};

}  // namespace

const std::string& scratchFolder() {
  // A function-local static is made on the first call and destroyed at exit, and its destructor
  // removes the folder.
  static Scratch scratch;
  return scratch.folder;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> takeFiles(const std::string& folder, const std::string& suffix) {
  std::vector<std::string> taken;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    const std::string name = entry.path().filename().string();
    // The name's tail is compared with the suffix, and names shorter than the suffix are skipped.
    if (name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
      continue;
    }
    taken.push_back(readFile(entry.path().string()));
    std::filesystem::remove(entry.path(), ignored);
  }
  return taken;
}

int32_t clampedInt(const std::string& text) {
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  // Text with no digits reads as 0; "5000000000" clamps to INT32_MAX.
  return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
}

std::string shown(const std::string& bytes) {
  std::string text;
  for (unsigned char c : bytes.substr(0, 400)) {
    // The backslash is escaped as well, so every escape in the output is unambiguous; a line feed
    // shows as \x0A.
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      text += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      text += escaped;
    }
  }
  if (bytes.size() > 400) text += "...";
  return text;
}

std::vector<std::string> plainFields(const char* line) {
  // The read stops at the first NUL or after 1023 bytes, whichever comes first.
  const std::size_t length = strnlen(line, 1023);
  std::vector<std::string> fields;
  std::string current;
  for (std::size_t i = 0; i < length; ++i) {
    if (line[i] == '|') {
      fields.push_back(current);
      current.clear();
    } else {
      current += line[i] == '\x01' ? '|' : line[i];
    }
  }
  // The text after the last "|" is never pushed, so "a|b" gives only "a".
  return fields;
}

std::string plainField(const std::vector<std::string>& fields, int n) {
  // n = 0, a negative n, or n past the last field all give "".
  return n >= 1 && n <= static_cast<int>(fields.size()) ? fields[n - 1] : std::string();
}

}  // namespace fuzz
