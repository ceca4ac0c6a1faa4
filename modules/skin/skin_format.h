// The skin file format of our skin library (".SHE"): colours and metrics of the window
// frame, caption and buttons, and a caption texture with an active and an inactive half.
// Portable: the library reads it, the build writes the launcher's skins with it.
//
// Layout (little-endian):
//   0   ".SHE"
//   4   u16 version (1)
//   6   u16 colour count (kColourCount)
//   8   char name[32], NUL-terminated (GBK)
//   40  u32 colours[kColourCount], 0x00BBGGRR
//   104 u16 caption height, u16 frame width, u16 button corner radius,
//       u16 texture width, u16 texture height (twice the caption height), u16 0
//   116 texture: width × height pixels, 4 bytes each (B, G, R, 0), rows top-down; the
//       upper half is the active caption, the lower half the inactive one
//   end u32 CRC-32 of every byte before it
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace skin {

enum Colour : int {
  kCaptionStart, kCaptionEnd, kInactiveStart, kInactiveEnd, kCaptionText, kInactiveText,
  kFrame, kInactiveFrame, kFace, kText, kButtonFace, kButtonHot, kButtonPressed,
  kButtonText, kButtonBorder, kCaptionButton,
  kColourCount
};

struct Skin {
  std::string name;
  uint32_t colours[kColourCount] = {};
  int captionHeight = 0;
  int frameWidth = 0;
  int buttonCorner = 0;
  int textureWidth = 0;
  int textureHeight = 0;
  std::vector<uint8_t> texture;  // textureWidth × textureHeight × 4
};

inline constexpr std::size_t kHeaderSize = 116;

uint32_t Crc32(const uint8_t* data, std::size_t size);

// False with the reason when the data is no skin of this format or is damaged.
bool ParseSkin(const uint8_t* data, std::size_t size, Skin* skin, std::string* why);
std::vector<uint8_t> WriteSkin(const Skin& skin);

// The launcher's skins 0–25, made from a table of hues; 6 and 22 are the same skin.
inline constexpr int kLauncherSkins = 26;
Skin LauncherSkin(int number);

}  // namespace skin
