// The window colours the hub paints with and hands out with "_GetWindowColor":
// 19 colour values (0x00BBGGRR), 76 bytes, read from colorref.ini.
//
// colorref.ini, section [Color]: one key per field below, value "R,G,B" with each part
// 0..255, e.g. "HintBack=0,0,64". Missing or malformed keys keep the default.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "bus/bus_types.h"
#include "frame_ids.h"

struct FrameColors {
  uint32_t windowBack;
  uint32_t windowText;
  uint32_t dialogBack;
  uint32_t dialogText;
  uint32_t hintBack;
  uint32_t hintText;
  uint32_t statusBack;
  uint32_t statusText;
  uint32_t gridBack;
  uint32_t gridText;
  uint32_t gridLine;
  uint32_t headerBack;
  uint32_t headerText;
  uint32_t selectBack;
  uint32_t selectText;
  uint32_t buyText;
  uint32_t sellText;
  uint32_t riseText;
  uint32_t fallText;
};
static_assert(sizeof(FrameColors) == 76, "the colour record is 76 bytes");
static_assert(sizeof(FrameColors) == frame_ids::kColorCount * 4, "19 colour values");

// The colours used when colorref.ini says nothing.
FrameColors DefaultFrameColors();

// Reads colorref.ini over the defaults; returns how many keys it supplied (0..19).
int LoadFrameColors(const std::string& path, FrameColors& colors);

// Parses "R,G,B"; false for anything else.
bool ParseColorText(const char* text, uint32_t& color);
