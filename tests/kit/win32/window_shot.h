// Screenshots of test windows, kept as artefacts under $QUORVEL_ARTIFACTS.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The artefact folder as a Windows path (the variable holds a Unix path), created when
// missing; "." when the variable is not set.
std::string ArtifactsDir();

// The whole window (frame included) as 24-bit pixels, rows bottom-up as in a BMP.
struct WindowShot {
  int width = 0;
  int height = 0;
  int stride = 0;
  std::vector<unsigned char> pixels;
};

// Repaints the window, copies it from its own DC (what the window and its controls
// painted, also where the display has not caught up) and, when bmpPath is not empty,
// writes it as a BMP file. False when nothing could be copied or written.
bool CaptureWindow(HWND hwnd, const std::string& bmpPath, WindowShot& shot);
