/*
 * Checks that WriteSkin and ParseSkin round-trip every launcher skin, and that ParseSkin refuses
 * damaged bytes with a fixed reason. The first test writes each skin numbered below
 * kLauncherSkins, checks the leading magic, parses the bytes back and compares name, metrics,
 * texture and colours. It also pins which launcher skins encode identically. The second test
 * damages one good encoding per case and recomputes the trailing CRC-32 when the fault must not be
 * a checksum error. It then requires failure, the exact reason and an untouched output Skin.
 */
#include "modules/skin/skin_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace skin {
namespace {

TEST(SkinFormat, EveryLauncherSkinReadsBackAsWritten) {
  for (int number = 0; number < kLauncherSkins; ++number) {
    SCOPED_TRACE(number);
    const Skin written = LauncherSkin(number);
    const std::vector<uint8_t> bytes = WriteSkin(written);
    // ASSERT rather than EXPECT, because a short buffer would make the four-byte magic slice read
    // past the end; a failed ASSERT returns from the whole test, not only this iteration.
    ASSERT_GE(bytes.size(), kHeaderSize + 4);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), ".SHE");
    Skin read;
    std::string why;
    ASSERT_TRUE(ParseSkin(bytes.data(), bytes.size(), &read, &why)) << why;
    EXPECT_EQ(read.name, written.name);
    EXPECT_EQ(read.captionHeight, written.captionHeight);
    EXPECT_EQ(read.frameWidth, written.frameWidth);
    // The texture height is derived from the caption, so a caption of 20 must read back a texture
    // height of 40.
    EXPECT_EQ(read.textureHeight, 2 * read.captionHeight);
    EXPECT_EQ(read.texture, written.texture);
    for (int c = 0; c < kColourCount; ++c) EXPECT_EQ(read.colours[c], written.colours[c]) << c;
  }
  // Skins 6 and 22 are one skin; 5 (the launcher's) is another.
  EXPECT_EQ(WriteSkin(LauncherSkin(6)), WriteSkin(LauncherSkin(22)));
  EXPECT_NE(WriteSkin(LauncherSkin(5)), WriteSkin(LauncherSkin(6)));
}

TEST(SkinFormat, DamagedOrForeignDataIsRefusedWithItsReason) {
  const std::vector<uint8_t> good = WriteSkin(LauncherSkin(5));
  auto put16 = [](std::vector<uint8_t>& d, std::size_t at, uint16_t v) { std::memcpy(&d[at], &v, 2); };
  // Rewrites the checksum so that only the named fault remains.
  auto reseal = [](std::vector<uint8_t>& d) {
    // Covers every byte but the last four and stores the value there in host byte order.
    const uint32_t crc = Crc32(d.data(), d.size() - 4);
    std::memcpy(&d[d.size() - 4], &crc, 4);
  };
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* reason;
  };
  const Case cases[] = {
      {"empty", [](auto& d) { d.clear(); }, "not a skin file"},
      {"header only", [](auto& d) { d.resize(kHeaderSize); }, "not a skin file"},
      {"wrong magic", [](auto& d) { d[1] = 'X'; }, "not a skin file"},
      {"version 2", [&](auto& d) { put16(d, 4, 2); reseal(d); }, "unknown skin version"},
      {"one byte flipped", [](auto& d) { d[200] ^= 0xff; }, "skin checksum wrong"},
      {"truncated", [&](auto& d) { d.resize(d.size() - 100); reseal(d); }, "skin size wrong"},
      {"name without its end", [&](auto& d) { std::memset(&d[8], 'a', 32); reseal(d); }, "skin name not terminated"},
      {"caption of 200", [&](auto& d) { put16(d, 104, 200); reseal(d); }, "skin metrics out of range"},
      {"texture not twice the caption", [&](auto& d) { put16(d, 112, 10); reseal(d); }, "skin texture size wrong"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> data = good;
    c.damage(data);
    Skin read;
    read.name = "kept";
    std::string why;
    EXPECT_FALSE(ParseSkin(data.data(), data.size(), &read, &why));
    EXPECT_EQ(why, c.reason);
    EXPECT_EQ(read.name, "kept");  // nothing written on failure
  }
  Skin read;
  // A null buffer of size zero must be refused, and the reason pointer may itself be null.
  EXPECT_FALSE(ParseSkin(nullptr, 0, &read, nullptr));
}

}  // namespace
}  // namespace skin
