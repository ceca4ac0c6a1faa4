// The launcher's skin: the skin library's image and 26 skins carried in the program's
// read-only data; the library is mapped from memory on the first skin call and stays.
#pragma once

#include <cstdint>

namespace launcher {

inline constexpr int kSkinResources = 26;
inline constexpr int kLauncherSkin = 5;

// An embedded byte array: a 32-bit dimension count (1), a 32-bit byte count, the bytes.
struct EmbeddedBytes {
  const uint8_t* bytes;
  uint32_t size;
};
EmbeddedBytes ReadEmbedded(const uint8_t* array);

// The skin resource of a number 0–25; the one-byte default resource for any other.
const uint8_t* GetSkinResource(int number);
const uint8_t* SkinLibraryImage();

// Skins the program's windows with skin resource 5, then turns the translucent look off.
// Without a mapped library (or its exports) the windows stay plain. False then.
bool SkinProgramWindows();

}  // namespace launcher
