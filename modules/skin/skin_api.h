// The skin library: skins every window the calling thread creates from now on, and those it
// has, from a skin of our ".SHE" format (modules/skin/skin_format.h): frame, caption and
// caption buttons drawn in the skin's colours and texture, window and control colours,
// push buttons drawn in the skin's button colours with hover and pressed states.
//
// SkinH_AttachRes(data, size, password, 0, 0, 0)
//   Applies the skin held in data (size bytes). password and the three numbers are
//   reserved (null and 0). Returns 1 when the skin was applied, 0 for data that is no
//   valid skin (the windows stay as they were).
// SkinH_SetAero(enable)
//   1 draws the skinned windows slightly translucent, 0 opaque. Returns 1.
#pragma once

extern "C" {
int SkinH_AttachRes(const unsigned char* data, int size, const char* password, int a, int b, int c);
int SkinH_SetAero(int enable);
}

using SkinAttachResFn = decltype(&SkinH_AttachRes);
using SkinSetAeroFn = decltype(&SkinH_SetAero);
