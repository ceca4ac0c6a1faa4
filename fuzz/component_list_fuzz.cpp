// The component list ComponentList.dat.
// - The input as a file: read from a block of exactly its bytes (a read past them is
//   caught), and from disk as the library reads it; when it is taken, the header is one a
//   list may hold and writing it again gives the very bytes.
// - The input as a payload sealed behind a valid checksum: taken exactly when the payload
//   is what the format's plain rule reads (name, major, minor, digits, build, nothing
//   after; texts without NUL; numbers not negative), and then written again the same.
// - Damaged, the sealed list is refused whole: every single byte changed, one byte
//   missing, one byte too many.
//
// Input: file or payload bytes.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "modules/vendrix/component_list.h"

namespace {

constexpr std::size_t kMaxPayload = component_list::kMaxFileSize - 12;

bool decodeExact(const std::vector<uint8_t>& bytes, ComponentListHeader* out) {
  std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size() + (bytes.empty() ? 1 : 0)]);
  if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
  return component_list::Decode(copy.get(), bytes.size(), out);
}

std::string text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The payload read by the plain rule; false when the format does not allow it.
bool plainPayload(const std::vector<uint8_t>& p) {
  std::size_t at = 0;
  auto textField = [&](std::size_t width, bool digits) {
    if (at >= p.size()) return false;
    const std::size_t length = p[at++];
    if (length == 0 || length >= width || p.size() - at < length) return false;
    for (std::size_t i = 0; i < length; ++i) {
      const uint8_t c = p[at + i];
      if (c == 0 || (digits && (c < '0' || c > '9'))) return false;
    }
    at += length;
    return true;
  };
  auto number = [&] {
    if (p.size() - at < 4) return false;
    const bool negative = (p[at + 3] & 0x80) != 0;
    at += 4;
    return !negative;
  };
  return textField(112, false) && number() && number() && textField(12, true) && number() && at == p.size();
}

void checkTaken(const std::vector<uint8_t>& file, const ComponentListHeader& header) {
  FUZZ_CHECK(component_list::Valid(header), "a list gave a header no list may hold");
  std::vector<uint8_t> again;
  FUZZ_CHECK(component_list::Encode(header, &again), "a header read cannot be written");
  FUZZ_CHECK(again == file, "written again differently: " + fuzz::shown(text(again)) + " instead of " + fuzz::shown(text(file)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::vector<uint8_t> input(data, data + size);
  ComponentListHeader untouched;
  std::memset(&untouched, 0x5A, sizeof untouched);

  // As a file.
  ComponentListHeader header = untouched;
  const bool taken = decodeExact(input, &header);
  if (taken) {
    checkTaken(input, header);
  } else {
    FUZZ_CHECK(std::memcmp(&header, &untouched, sizeof header) == 0, "a refused list changed the header");
  }
  const std::string path = fuzz::scratchFolder() + "/" + component_list::kFileName;
  fuzz::writeFile(path, text(input));
  ComponentListHeader fromDisk = untouched;
  FUZZ_CHECK(component_list::ReadFile(path.c_str(), &fromDisk) == taken, "read from disk differently");
  FUZZ_CHECK(std::memcmp(&fromDisk, taken ? &header : &untouched, sizeof header) == 0, "read from disk differently");

  // As a payload behind a valid checksum.
  if (input.size() > kMaxPayload) return 0;
  const std::vector<uint8_t> sealed = component_list::Seal(input);
  FUZZ_CHECK(sealed.size() == input.size() + 12, "sealed size");
  header = untouched;
  const bool sealedTaken = decodeExact(sealed, &header);
  FUZZ_CHECK(sealedTaken == plainPayload(input),
             std::string(sealedTaken ? "a payload the format forbids was taken: " : "a whole payload was refused: ") +
                 fuzz::shown(text(input)));
  if (sealedTaken) checkTaken(sealed, header);

  // Damaged.
  std::vector<uint8_t> damaged = sealed;
  for (std::size_t i = 0; i < damaged.size(); ++i) {
    const uint8_t was = damaged[i];
    damaged[i] = static_cast<uint8_t>(was ^ (1u << (i % 8)));
    FUZZ_CHECK(!decodeExact(damaged, &header), "a list with byte " + std::to_string(i) + " changed was taken");
    damaged[i] = was;
  }
  damaged.pop_back();
  FUZZ_CHECK(!decodeExact(damaged, &header), "a list a byte short was taken");
  damaged = sealed;
  damaged.push_back(static_cast<uint8_t>(size));
  FUZZ_CHECK(!decodeExact(damaged, &header), "a list a byte long was taken");
  return 0;
}
