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

  // The pixel (x, y), counted from the top-left corner, as a COLORREF.
  COLORREF Pixel(int x, int y) const {
    const unsigned char* p = pixels.data() + static_cast<size_t>(height - 1 - y) * stride + x * 3;
    return RGB(p[2], p[1], p[0]);
  }
};

// Writes the shot as a 24-bit BMP file. False when it could not be written.
bool WriteBmp(const std::string& path, const WindowShot& shot);

// Repaints the window, copies it from its own DC (what the window and its controls
// painted, also where the display has not caught up) and, when bmpPath is not empty,
// writes it as a BMP file. False when nothing could be copied or written.
bool CaptureWindow(HWND hwnd, const std::string& bmpPath, WindowShot& shot);

// The client area with its child windows, each printed (WM_PRINT) on its own and copied
// to its place: also what lies beyond the screen, where nothing is painted for the screen.
// Call it on the window's thread. False when nothing could be printed or written.
bool PrintClientArea(HWND hwnd, const std::string& bmpPath, WindowShot& shot);
