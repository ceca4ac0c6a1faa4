/*
 * Maps the embedded skin library from memory on first use and hands it one of the embedded skin
 * resources. Each embedded array is read through ReadEmbedded, which takes the byte count that
 * follows a four-byte field and the bytes after that. GetSkinResource picks an array by number,
 * and SkinProgramWindows joins the library and the skin through two exports looked up by name.
 */
#include "launcher/win32/skin.h"

#include <cstring>

#include "launcher/win32/memory_module.h"
#include "modules/skin/skin_api.h"

namespace launcher {

namespace embedded {
extern const uint8_t kSkinLibrary[];
extern const uint8_t kSkin00[], kSkin01[], kSkin02[], kSkin03[], kSkin04[], kSkin05[], kSkin06[],
    kSkin07[], kSkin08[], kSkin09[], kSkin10[], kSkin11[], kSkin12[], kSkin13[], kSkin14[],
    kSkin15[], kSkin16[], kSkin17[], kSkin18[], kSkin19[], kSkin20[], kSkin21[], kSkin23[],
    kSkin24[], kSkin25[];
}  // namespace embedded

namespace {

alignas(4) const uint8_t kDefaultResource[] = {1, 0, 0, 0, 1, 0, 0, 0, 0};

MemoryModule* g_skinLibrary = nullptr;

// The first successful load is kept for the life of the program; a failed load leaves the pointer
// null, so the next call tries to map the image again.
MemoryModule* SkinLibrary() {
  if (!g_skinLibrary) {
    const EmbeddedBytes image = ReadEmbedded(SkinLibraryImage());
    g_skinLibrary = LoadLibraryFromMemory(image.bytes, image.size);
  }
  return g_skinLibrary;
}

}  // namespace

EmbeddedBytes ReadEmbedded(const uint8_t* array) {
  uint32_t size = 0;
  // memcpy reads the count without needing the array to be four-byte aligned; the first four bytes
  // are not checked.
  std::memcpy(&size, array + 4, sizeof size);
  return EmbeddedBytes{array + 8, size};
}

const uint8_t* GetSkinResource(int number) {
  using namespace embedded;
  // Resources 6 and 22 are the same array.
  static const uint8_t* const kResources[kSkinResources] = {
      kSkin00, kSkin01, kSkin02, kSkin03, kSkin04, kSkin05, kSkin06, kSkin07, kSkin08,
      kSkin09, kSkin10, kSkin11, kSkin12, kSkin13, kSkin14, kSkin15, kSkin16, kSkin17,
      kSkin18, kSkin19, kSkin20, kSkin21, kSkin06, kSkin23, kSkin24, kSkin25};
  if (number < 0 || number >= kSkinResources) return kDefaultResource;
  return kResources[number];
}

const uint8_t* SkinLibraryImage() { return embedded::kSkinLibrary; }

bool SkinProgramWindows() {
  MemoryModule* library = SkinLibrary();
  if (!library) return false;
  auto attach = reinterpret_cast<SkinAttachResFn>(GetProcAddressFromMemory(library, "SkinH_AttachRes"));
  auto aero = reinterpret_cast<SkinSetAeroFn>(GetProcAddressFromMemory(library, "SkinH_SetAero"));
  const EmbeddedBytes skin = ReadEmbedded(GetSkinResource(kLauncherSkin));
  bool applied = false;
  if (attach) applied = attach(skin.bytes, static_cast<int>(skin.size), nullptr, 0, 0, 0) != 0;
  if (aero) aero(0);
  // The aero export is called even when attaching failed; true needs both a nonzero answer from
  // the attach export and a found aero export.
  return applied && aero;
}

}  // namespace launcher
