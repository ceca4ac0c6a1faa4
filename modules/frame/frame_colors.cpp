/*
 * Builds the window colour record. DefaultFrameColors gives the built-in values; LoadFrameColors
 * then reads each key of the [Color] section through the Windows profile API, parses it with
 * ParseColorText and writes each accepted value into the record through the member pointer paired
 * with that key. A key that is absent or does not parse leaves its field as the caller passed it
 * in.
 */
#include "frame_colors.h"

#include <cstdio>

namespace {
// Pairs an ini key name with the FrameColors field it sets, so one loop can fill every field.
struct ColorKey {
  const char* name;
  uint32_t FrameColors::*field;
};

const ColorKey kKeys[] = {
    {"WindowBack", &FrameColors::windowBack}, {"WindowText", &FrameColors::windowText},
    {"DialogBack", &FrameColors::dialogBack}, {"DialogText", &FrameColors::dialogText},
    {"HintBack", &FrameColors::hintBack},     {"HintText", &FrameColors::hintText},
    {"StatusBack", &FrameColors::statusBack}, {"StatusText", &FrameColors::statusText},
    {"GridBack", &FrameColors::gridBack},     {"GridText", &FrameColors::gridText},
    {"GridLine", &FrameColors::gridLine},     {"HeaderBack", &FrameColors::headerBack},
    {"HeaderText", &FrameColors::headerText}, {"SelectBack", &FrameColors::selectBack},
    {"SelectText", &FrameColors::selectText}, {"BuyText", &FrameColors::buyText},
    {"SellText", &FrameColors::sellText},     {"RiseText", &FrameColors::riseText},
    {"FallText", &FrameColors::fallText},
};
// Breaks the build if the key table and the colour count fall out of step.
static_assert(sizeof kKeys / sizeof kKeys[0] == frame_ids::kColorCount, "one key per colour");
}  // namespace

FrameColors DefaultFrameColors() {
  FrameColors c;
  c.windowBack = RGB(0, 0, 0);
  c.windowText = RGB(192, 192, 192);
  c.dialogBack = RGB(212, 208, 200);
  c.dialogText = RGB(0, 0, 0);
  c.hintBack = RGB(0, 0, 64);
  c.hintText = RGB(255, 255, 0);
  c.statusBack = RGB(212, 208, 200);
  c.statusText = RGB(0, 0, 0);
  c.gridBack = RGB(0, 0, 0);
  c.gridText = RGB(192, 192, 192);
  c.gridLine = RGB(64, 64, 64);
  c.headerBack = RGB(212, 208, 200);
  c.headerText = RGB(0, 0, 0);
  c.selectBack = RGB(0, 0, 128);
  c.selectText = RGB(255, 255, 255);
  c.buyText = RGB(255, 0, 0);
  c.sellText = RGB(0, 255, 0);
  c.riseText = RGB(255, 0, 0);
  c.fallText = RGB(0, 255, 0);
  return c;
}

bool ParseColorText(const char* text, uint32_t& color) {
  int r = -1, g = -1, b = -1, used = 0;
  // Spaces are allowed around the numbers and the commas; %n records how far parsing got, trailing
  // spaces included. Fewer than three numbers returns false.
  if (text == nullptr || std::sscanf(text, " %d , %d , %d %n", &r, &g, &b, &used) != 3) return false;
  // Refuses anything left after the third number, as in "1,2,3,4" or "1,2,3x".
  if (text[used] != '\0') return false;
  if (r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255) return false;
  // RGB puts red in the low byte: "0,0,64" gives 0x00400000.
  color = RGB(r, g, b);
  return true;
}

int LoadFrameColors(const std::string& path, FrameColors& colors) {
  int supplied = 0;
  for (const ColorKey& key : kKeys) {
    // A missing key gives the empty default, which fails parsing and is not counted.
    char text[64] = "";
    ::GetPrivateProfileStringA("Color", key.name, "", text, sizeof text, path.c_str());
    uint32_t value;
    if (ParseColorText(text, value)) {
      colors.*key.field = value;
      ++supplied;
    }
  }
  // Counts only the keys that were accepted, so the result runs from 0 to 19.
  return supplied;
}
