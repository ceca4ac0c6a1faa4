/*
 * Reads, writes and generates skin files in the layout described in the header. ParseSkin checks
 * the magic, version, colour count, trailing CRC, name terminator, metric ranges and exact total
 * size before it builds the result, and it assigns *skin only after every check passes. WriteSkin
 * emits the same fields in the same order and appends the CRC of everything before it. It does no
 * range checks, so a Skin outside ParseSkin's limits produces bytes that ParseSkin rejects.
 * LauncherSkin derives every colour and the caption texture from one table row of hue, saturation
 * and caption height, using the HSL and mixing helpers.
 */
#include "modules/skin/skin_format.h"

#include <cstring>

namespace skin {
namespace {

constexpr char kMagic[4] = {'.', 'S', 'H', 'E'};
constexpr uint16_t kVersion = 1;
constexpr std::size_t kNameSize = 32;

// Little-endian: p[0] is the low byte.
uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Read32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
// Writes only the low 16 bits of v, low byte first. Put32 writes the low half and then the high
// half, so 0x00BBGGRR becomes the bytes RR GG BB 00.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xffff);
  Put16(out, v >> 16);
}

// Returns false so a caller can write `return Fail(...)`. A null why simply drops the reason.
bool Fail(std::string* why, const char* reason) {
  if (why) *why = reason;
  return false;
}

// Clamps each channel to 0..255 and packs it as 0x00BBGGRR. For example, Rgb(300, -5, 10) gives
// 0x000A00FF.
uint32_t Rgb(int r, int g, int b) {
  auto clamp = [](int v) { return static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
  return clamp(r) | clamp(g) << 8 | clamp(b) << 16;
}

// A colour of hue h (0–359), saturation s and lightness l (0–100).
uint32_t Hsl(int h, int s, int l) {
  const double S = s / 100.0, L = l / 100.0;
  // Chroma c = (1 - |2L - 1|) · S, with the absolute value written out by hand.
  const double c = (1 - (2 * L - 1 < 0 ? -(2 * L - 1) : 2 * L - 1)) * S;
  const double hp = (h % 360) / 60.0;
  // rem is hp modulo 2, which gives the second-largest component x = c·(1 - |rem - 1|).
  double rem = hp - 2 * static_cast<int>(hp / 2);
  const double x = c * (1 - (rem - 1 < 0 ? -(rem - 1) : rem - 1));
  double r = 0, g = 0, b = 0;
  // hp picks one of six 60° sectors. For Hsl(0, 100, 50): c = 1, hp = 0 and x = 0, so r = 1 and m
  // = 0, which gives Rgb(255, 0, 0) = 0x000000FF.
  if (hp < 1) { r = c; g = x; } else if (hp < 2) { r = x; g = c; } else if (hp < 3) { g = c; b = x; }
  else if (hp < 4) { g = x; b = c; } else if (hp < 5) { r = x; b = c; } else { r = c; b = x; }
  const double m = L - c / 2;
  return Rgb(static_cast<int>((r + m) * 255 + 0.5), static_cast<int>((g + m) * 255 + 0.5),
             static_cast<int>((b + m) * 255 + 0.5));
}

// Moves each channel t/of of the way from a toward b, with truncating integer division. A
// non-positive of is treated as 1. For example, Mix(0, 0xFF, 1, 3) gives 85 in the low channel.
uint32_t Mix(uint32_t a, uint32_t b, int t, int of) {
  auto channel = [&](int shift) {
    const int x = (a >> shift) & 0xff, y = (b >> shift) & 0xff;
    return x + (y - x) * t / (of > 0 ? of : 1);
  };
  return Rgb(channel(0), channel(8), channel(16));
}

}  // namespace

// Bitwise reflected CRC-32 with polynomial 0xEDB88320, an all-ones start and a final inversion.
// `0u - (crc & 1)` is all ones only when the low bit is set, so the polynomial is XORed in just
// then.
uint32_t Crc32(const uint8_t* data, std::size_t size) {
  uint32_t crc = 0xffffffffu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

bool ParseSkin(const uint8_t* data, std::size_t size, Skin* skin, std::string* why) {
  // The minimum size ensures that the header reads and the trailing CRC read below stay inside the
  // buffer.
  if (!data || size < kHeaderSize + 4 || std::memcmp(data, kMagic, 4) != 0) {
    return Fail(why, "not a skin file");
  }
  if (Read16(data + 4) != kVersion || Read16(data + 6) != kColourCount) {
    return Fail(why, "unknown skin version");
  }
  // The CRC covers every byte but the last four, texture included.
  if (Crc32(data, size - 4) != Read32(data + size - 4)) return Fail(why, "skin checksum wrong");
  const char* name = reinterpret_cast<const char*>(data + 8);
  // A NUL must occur within the 32-byte field, so the std::string assignment below cannot read
  // past it.
  if (std::memchr(name, 0, kNameSize) == nullptr) return Fail(why, "skin name not terminated");
  Skin out;
  out.name = name;
  // The unused top byte is masked off, so colours always match 0x00BBGGRR.
  for (int c = 0; c < kColourCount; ++c) out.colours[c] = Read32(data + 40 + 4 * c) & 0x00ffffff;
  const uint8_t* metrics = data + 104;
  out.captionHeight = Read16(metrics);
  out.frameWidth = Read16(metrics + 2);
  out.buttonCorner = Read16(metrics + 4);
  out.textureWidth = Read16(metrics + 6);
  out.textureHeight = Read16(metrics + 8);
  if (out.captionHeight < 16 || out.captionHeight > 48 || out.frameWidth < 1 || out.frameWidth > 12 ||
      out.buttonCorner > 16) {
    return Fail(why, "skin metrics out of range");
  }
  // The texture must be exactly twice the caption height: active half on top, inactive half below.
  if (out.textureWidth < 1 || out.textureWidth > 256 || out.textureHeight != 2 * out.captionHeight) {
    return Fail(why, "skin texture size wrong");
  }
  const std::size_t textureBytes = static_cast<std::size_t>(out.textureWidth) * out.textureHeight * 4;
  // The size must match exactly. With width 64 and height 52, the texture is 64·52·4 = 13312
  // bytes, so the file must be 116 + 13312 + 4 = 13432 bytes.
  if (size != kHeaderSize + textureBytes + 4) return Fail(why, "skin size wrong");
  out.texture.assign(data + kHeaderSize, data + kHeaderSize + textureBytes);
  *skin = std::move(out);
  return true;
}

std::vector<uint8_t> WriteSkin(const Skin& skin) {
  std::vector<uint8_t> out(kMagic, kMagic + 4);
  Put16(out, kVersion);
  Put16(out, kColourCount);
  // Zero-filling and copying at most 31 bytes always leaves the terminator ParseSkin demands.
  // Longer names are cut.
  char name[kNameSize] = {};
  std::strncpy(name, skin.name.c_str(), kNameSize - 1);
  out.insert(out.end(), name, name + kNameSize);
  for (uint32_t colour : skin.colours) Put32(out, colour);
  Put16(out, static_cast<uint32_t>(skin.captionHeight));
  Put16(out, static_cast<uint32_t>(skin.frameWidth));
  Put16(out, static_cast<uint32_t>(skin.buttonCorner));
  Put16(out, static_cast<uint32_t>(skin.textureWidth));
  Put16(out, static_cast<uint32_t>(skin.textureHeight));
  // Padding word that brings the header to kHeaderSize.
  Put16(out, 0);
  out.insert(out.end(), skin.texture.begin(), skin.texture.end());
  // The CRC is taken over everything written so far and appended last, matching ParseSkin's check.
  Put32(out, Crc32(out.data(), out.size()));
  return out;
}

Skin LauncherSkin(int number) {
  // name, hue, saturation of the caption, caption height
  static const struct {
    const char* name;
    int hue, saturation, caption;
  } kTable[] = {
      {"经典蓝", 214, 62, 26}, {"深海", 200, 70, 26}, {"墨绿", 150, 45, 26}, {"青瓷", 175, 40, 26},
      {"秋叶", 30, 70, 26},   {"雅灰", 210, 8, 27},  {"紫晶", 275, 45, 26}, {"朱红", 0, 65, 26},
      {"金秋", 45, 75, 26},   {"湖蓝", 190, 60, 24}, {"松石", 165, 55, 24}, {"葡萄", 300, 35, 24},
      {"钢青", 220, 25, 24},  {"砖红", 12, 50, 24},  {"橄榄", 75, 40, 24},  {"天青", 205, 45, 28},
      {"夜空", 230, 50, 28},  {"琥珀", 38, 85, 28},  {"玫瑰", 340, 55, 28}, {"竹青", 120, 35, 28},
      {"铁灰", 0, 0, 25},     {"海蓝", 215, 75, 25}, {"紫晶", 275, 45, 26}, {"珊瑚", 16, 70, 25},
      {"薄荷", 155, 45, 25},  {"岩石", 30, 12, 25},
  };
  // Numbers outside 0..kLauncherSkins-1 fall back to row 0.
  if (number == 22) number = 6;  // the same skin under two numbers
  const auto& row = kTable[number < 0 || number >= kLauncherSkins ? 0 : number];
  Skin s;
  s.name = row.name;
  const int h = row.hue, sat = row.saturation;
  // All colours share the row's hue and differ in lightness. The inactive ones use a third or less
  // of the saturation.
  s.colours[kCaptionStart] = Hsl(h, sat, 36);
  s.colours[kCaptionEnd] = Hsl(h, sat, 56);
  s.colours[kInactiveStart] = Hsl(h, sat / 3, 62);
  s.colours[kInactiveEnd] = Hsl(h, sat / 3, 74);
  s.colours[kCaptionText] = Rgb(255, 255, 255);
  s.colours[kInactiveText] = Hsl(h, sat / 4, 92);
  s.colours[kFrame] = Hsl(h, sat, 30);
  s.colours[kInactiveFrame] = Hsl(h, sat / 3, 55);
  s.colours[kFace] = Hsl(h, sat / 3, 94);
  s.colours[kText] = Hsl(h, sat / 2, 15);
  s.colours[kButtonFace] = Hsl(h, sat, 86);
  s.colours[kButtonHot] = Hsl(h, sat, 78);
  s.colours[kButtonPressed] = Hsl(h, sat, 66);
  s.colours[kButtonText] = Hsl(h, sat / 2, 12);
  s.colours[kButtonBorder] = Hsl(h, sat, 40);
  s.colours[kCaptionButton] = Hsl(h, sat, 72);
  s.captionHeight = row.caption;
  s.frameWidth = 4;
  s.buttonCorner = 6;
  s.textureWidth = 64;
  s.textureHeight = 2 * row.caption;
  // A vertical gradient with a light line under the top edge, and a faint diagonal grain.
  for (int half = 0; half < 2; ++half) {
    // Half 0 is the active caption and half 1 the inactive one. Each half runs from the End colour
    // on its top row to the Start colour on its bottom row.
    const uint32_t from = s.colours[half ? kInactiveEnd : kCaptionEnd];
    const uint32_t to = s.colours[half ? kInactiveStart : kCaptionStart];
    for (int y = 0; y < row.caption; ++y) {
      for (int x = 0; x < s.textureWidth; ++x) {
        // Dividing by caption-1 makes the last row reach `to` exactly.
        uint32_t c = Mix(from, to, y, row.caption - 1);
        // Row 1 is pulled a third of the way toward white, giving the light line.
        if (y == 1) c = Mix(c, Rgb(255, 255, 255), 1, 3);
        // Every eighth diagonal is pulled 1/14 toward white, giving the grain.
        if ((x + y) % 8 == 0) c = Mix(c, Rgb(255, 255, 255), 1, 14);
        // c is 0x00BBGGRR, so the bytes go out as B, G, R, 0, as the file layout requires.
        s.texture.push_back(static_cast<uint8_t>(c >> 16));
        s.texture.push_back(static_cast<uint8_t>(c >> 8));
        s.texture.push_back(static_cast<uint8_t>(c));
        s.texture.push_back(0);
      }
    }
  }
  return s;
}

}  // namespace skin
