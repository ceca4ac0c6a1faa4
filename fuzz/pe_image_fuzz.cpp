// The PE image arithmetic of the launcher's in-memory loader.
// - A refused image always says why.
// - An accepted one lies within itself: headers and every section's mapped range inside
//   the image's size; mapping it copies the headers and sections without reading past the
//   file (the input is given as a block of exactly its bytes, so a read past it is caught).
// - Relocating by a delta and then back by its negation gives the mapped image again,
//   byte for byte, wherever both moves are accepted.
// - Imports and exports are read from the mapped image only: every import slot and every
//   export found lies inside it.
//
// Input: the file's bytes. Images whose mapped size exceeds 64 MB are only parsed.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "launcher/core/pe_image.h"

namespace {

constexpr uint32_t kMaxMapped = 64u << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::unique_ptr<uint8_t[]> file(new uint8_t[size == 0 ? 1 : size]);
  if (size != 0) std::memcpy(file.get(), data, size);
  pe::ImageInfo info;
  std::string why;
  if (!pe::ParseImage(file.get(), size, &info, &why)) {
    FUZZ_CHECK(!why.empty(), "an image was refused without a reason");
    return 0;
  }
  FUZZ_CHECK(info.sizeOfHeaders <= info.sizeOfImage, "headers beyond the image");
  for (const pe::Section& section : info.sections) {
    const uint64_t end = uint64_t{section.virtualAddress} + pe::MappedSectionSize(info, section);
    FUZZ_CHECK(end <= info.sizeOfImage, "a section mapped beyond the image");
  }
  if (info.sizeOfImage == 0 || info.sizeOfImage > kMaxMapped) return 0;

  std::vector<uint8_t> image(info.sizeOfImage, 0);
  const uint64_t base = info.wide ? 0x180000000ULL : 0x10000000ULL;
  pe::CopyImage(info, file.get(), image.data(), base);

  const std::vector<uint8_t> mapped = image;
  const uint64_t delta = 0x00310000ULL;
  std::string whyMove;
  if (pe::Relocate(info, image.data(), delta, &whyMove)) {
    std::string whyBack;
    if (pe::Relocate(info, image.data(), uint64_t{0} - delta, &whyBack)) {
      FUZZ_CHECK(image == mapped, "relocating there and back changed the image");
    }
  } else {
    FUZZ_CHECK(!whyMove.empty(), "a relocation was refused without a reason");
  }

  std::vector<pe::ImportedLibrary> imports;
  std::string whyImports;
  if (pe::ReadImports(info, image.data(), &imports, &whyImports)) {
    const uint32_t slotBytes = info.wide ? 8 : 4;
    for (const pe::ImportedLibrary& library : imports) {
      for (const pe::ImportedFunction& function : library.functions) {
        FUZZ_CHECK(uint64_t{function.slot} + slotBytes <= info.sizeOfImage, "an import slot outside the image");
        pe::WriteSlot(info, image.data(), function.slot, base + 0x1000);
      }
    }
  } else {
    FUZZ_CHECK(!whyImports.empty(), "imports refused without a reason");
  }

  for (const char* name : {"Tiny", "Other", "DllGetVersion", ""}) {
    const pe::Export found = pe::FindExport(info, image.data(), name);
    if (found.found && found.forwarder.empty()) {
      FUZZ_CHECK(found.rva < info.sizeOfImage, "an export outside the image");
    }
  }
  for (uint32_t flags : {0u, info.sections.empty() ? 0u : info.sections.front().characteristics}) {
    pe::SectionProtection(flags);
  }
  return 0;
}
