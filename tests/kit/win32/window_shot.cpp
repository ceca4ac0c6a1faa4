#include "tests/kit/win32/window_shot.h"

#include <cstdio>

#include "framework/gdi.h"

std::string ArtifactsDir() {
  char value[MAX_PATH] = {};
  if (!::GetEnvironmentVariableA("QUORVEL_ARTIFACTS", value, sizeof value)) return ".";
  std::string dir = value;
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
  if (!copied) return false;
  BITMAPINFOHEADER info{sizeof info, shot.width, shot.height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  shot.stride = (shot.width * 3 + 3) & ~3;
  shot.pixels.assign(static_cast<size_t>(shot.stride) * shot.height, 0);
  ::GetDIBits(memory, memory.BitmapHandle(), 0, shot.height, shot.pixels.data(),
              reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
  return bmpPath.empty() || WriteBmp(bmpPath, shot);
}

bool WriteBmp(const std::string& path, const WindowShot& shot) {
  BITMAPINFOHEADER info{sizeof info, shot.width, shot.height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  BITMAPFILEHEADER head{};
  head.bfType = 0x4D42;
  head.bfOffBits = sizeof head + sizeof info;
  head.bfSize = head.bfOffBits + static_cast<DWORD>(shot.pixels.size());
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  std::fwrite(&head, sizeof head, 1, out);
  std::fwrite(&info, sizeof info, 1, out);
  std::fwrite(shot.pixels.data(), 1, shot.pixels.size(), out);
  return std::fclose(out) == 0;
}
