// Writes the launcher's skins 0–25 as ".SHE" files: skinNN.she in the given folder.
// Built for the build machine and run by the build.
#include <cstdio>
#include <string>

#include "modules/skin/skin_format.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_skins FOLDER\n");
    return 2;
  }
  for (int n = 0; n < skin::kLauncherSkins; ++n) {
    const std::vector<uint8_t> bytes = skin::WriteSkin(skin::LauncherSkin(n));
    char name[32];
    std::snprintf(name, sizeof name, "/skin%02d.she", n);
    const std::string path = argv[1] + std::string(name);
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0) {
      std::fprintf(stderr, "make_skins: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
