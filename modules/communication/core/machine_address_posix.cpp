// Linux: the adapters' addresses from /sys/class/net, in name order.
#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "modules/communication/core/machine_address.h"

namespace comm_core {

std::string LocalMacAddress() {
  std::vector<std::string> names;
  // An unreadable directory leaves the list empty, which ends in the all-zero address; the
  // loopback adapter is skipped by its name.
  if (DIR* dir = ::opendir("/sys/class/net")) {
    while (dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != ".." && name != "lo") names.push_back(name);
    }
    ::closedir(dir);
  }
  // The directory order is not fixed, so sorting the names makes the same machine choose the same
  // adapter every time.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    std::ifstream file("/sys/class/net/" + name + "/address");
    std::string text;
    if (!std::getline(file, text)) continue;
    unsigned value[6];
    // Only an address file holding six colon-separated hex groups counts; anything else moves on
    // to the next adapter.
    if (std::sscanf(text.c_str(), "%x:%x:%x:%x:%x:%x", &value[0], &value[1], &value[2], &value[3],
                    &value[4], &value[5]) != 6) {
      continue;
    }
    unsigned char bytes[6];
    bool zero = true;
    for (int i = 0; i < 6; ++i) {
      bytes[i] = static_cast<unsigned char>(value[i]);
      zero = zero && bytes[i] == 0;
    }
    // An all-zero address counts as none, so the next adapter is tried.
    if (!zero) return FormatMacAddress(bytes);
  }
  const unsigned char none[6] = {};
  return FormatMacAddress(none);
}

}  // namespace comm_core
