/*
 * Captures windows into 24-bit pixel buffers and saves them as BMP files in an artefact folder.
 * CaptureWindow copies what the window's own DC holds. PrintClientArea instead has the window and
 * each child paint themselves into memory with WM_PRINT, so it also works for parts that are off
 * screen. Both fill a WindowShot through TakePixels and then write it with WriteBmp when a path is
 * given.
 */
#include "tests/kit/win32/window_shot.h"

#include <cstdio>
#include <vector>

#include "framework/gdi.h"

std::string ArtifactsDir() {
  char value[MAX_PATH] = {};
  if (!::GetEnvironmentVariableA("QUORVEL_ARTIFACTS", value, sizeof value)) return ".";
  std::string dir = value;
  // A path that starts with a slash becomes a drive path: /tmp/a becomes Z:\tmp\a.
  if (!dir.empty() && dir[0] == '/') {
    for (char& c : dir)
      if (c == '/') c = '\\';
    dir = "Z:" + dir;
  }
  for (std::size_t at = dir.find('\\', 3); at != std::string::npos; at = dir.find('\\', at + 1))
    ::CreateDirectoryA(dir.substr(0, at).c_str(), nullptr);
  ::CreateDirectoryA(dir.c_str(), nullptr);
  return dir;
}

namespace {
// The bitmap's pixels into the shot (24-bit, bottom-up).
void TakePixels(fw::MemoryDC& memory, WindowShot& shot) {
  // A positive height asks for bottom-up rows, the order that WindowShot::Pixel reverses.
  BITMAPINFOHEADER info{sizeof info, shot.width, shot.height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  // Rows are padded to a multiple of 4 bytes: a width of 5 gives 15 bytes, stored as 16.
  shot.stride = (shot.width * 3 + 3) & ~3;
  shot.pixels.assign(static_cast<size_t>(shot.stride) * shot.height, 0);
  ::GetDIBits(memory, memory.BitmapHandle(), 0, shot.height, shot.pixels.data(),
              reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
}
}  // namespace

// Repaints synchronously first, so the copy includes any updates still pending.
bool CaptureWindow(HWND hwnd, const std::string& bmpPath, WindowShot& shot) {
  ::RedrawWindow(hwnd, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  RECT rect;
  ::GetWindowRect(hwnd, &rect);
  shot.width = rect.right - rect.left;
  shot.height = rect.bottom - rect.top;
  HDC source = ::GetWindowDC(hwnd);
  fw::MemoryDC memory(source, shot.width, shot.height);
  bool copied = memory.Valid() &&
                ::BitBlt(memory, 0, 0, shot.width, shot.height, source, 0, 0, SRCCOPY);
  ::ReleaseDC(hwnd, source);
  // Nothing is written when the copy failed.
  if (!copied) return false;
  TakePixels(memory, shot);
  return bmpPath.empty() || WriteBmp(bmpPath, shot);
}

bool PrintClientArea(HWND hwnd, const std::string& bmpPath, WindowShot& shot) {
  RECT client;
  ::GetClientRect(hwnd, &client);
  // The client rectangle's origin is (0, 0), so right and bottom give its size.
  shot.width = client.right;
  shot.height = client.bottom;
  HDC screen = ::GetDC(hwnd);
  fw::MemoryDC memory(screen, shot.width, shot.height);
  if (!memory.Valid()) {
    ::ReleaseDC(hwnd, screen);
    return false;
  }
  ::SendMessageA(hwnd, WM_PRINT, reinterpret_cast<WPARAM>(static_cast<HDC>(memory)), PRF_ERASEBKGND | PRF_CLIENT);
  // Bottom to top of the z-order. Each child gets a DC of its own: controls take the DC's
  // origin for their client area's.
  std::vector<HWND> children;
  // GW_CHILD starts at the top of the z-order, and inserting each child at the front reverses
  // that, so later copies cover earlier ones as on screen.
  for (HWND child = ::GetWindow(hwnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
    children.insert(children.begin(), child);
  for (HWND child : children) {
    RECT r;
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&r), 2);
    if (!::IsWindowVisible(child) || r.right <= r.left || r.bottom <= r.top) continue;
    fw::MemoryDC part(screen, r.right - r.left, r.bottom - r.top);
    if (!part.Valid()) continue;
    ::SendMessageA(child, WM_PRINT, reinterpret_cast<WPARAM>(static_cast<HDC>(part)),
                   PRF_NONCLIENT | PRF_ERASEBKGND | PRF_CLIENT);
    ::BitBlt(memory, r.left, r.top, r.right - r.left, r.bottom - r.top, part, 0, 0, SRCCOPY);
  }
  ::ReleaseDC(hwnd, screen);
  TakePixels(memory, shot);
  return bmpPath.empty() || WriteBmp(bmpPath, shot);
}

bool WriteBmp(const std::string& path, const WindowShot& shot) {
  BITMAPINFOHEADER info{sizeof info, shot.width, shot.height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  BITMAPFILEHEADER head{};
  head.bfType = 0x4D42;
  head.bfOffBits = sizeof head + sizeof info;
  // The file size is both headers plus the padded pixel rows.
  head.bfSize = head.bfOffBits + static_cast<DWORD>(shot.pixels.size());
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  std::fwrite(&head, sizeof head, 1, out);
  std::fwrite(&info, sizeof info, 1, out);
  std::fwrite(shot.pixels.data(), 1, shot.pixels.size(), out);
  return std::fclose(out) == 0;
}
