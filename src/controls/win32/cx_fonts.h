// The font the Cx controls draw with unless told otherwise: "宋体", normal weight, ANSI
// character set, swiss family, at the given height.
#pragma once

#include <windows.h>

inline LOGFONTA CxSongFont(int height) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = ANSI_CHARSET;
  lf.lfPitchAndFamily = FF_SWISS;
  lstrcpynA(lf.lfFaceName, "宋体", LF_FACESIZE);
  return lf;
}
