// Writes a component list: the build runs it to put ComponentList.dat into the program
// directory with the program's version.
// Usage: write_component_list OUTPUT APPLICATION MAJOR MINOR TEXT BUILD
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "modules/vendrix/component_list.h"

namespace {

// A decimal number that fits int32_t, digits only.
bool ParseNumber(const char* text, int32_t* out) {
  if (*text == '\0' || std::strlen(text) > 10) return false;
  long long value = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + (*p - '0');
  }
  if (value > INT32_MAX) return false;
  *out = static_cast<int32_t>(value);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: %s OUTPUT APPLICATION MAJOR MINOR TEXT BUILD\n", argv[0]);
    return 2;
  }
  int32_t major = 0, minor = 0, build = 0;
  ComponentListHeader header;
  if (!ParseNumber(argv[3], &major) || !ParseNumber(argv[4], &minor) ||
      !ParseNumber(argv[6], &build) ||
      !component_list::MakeHeader(argv[2], major, minor, argv[5], build, &header)) {
    std::fprintf(stderr, "%s: no component list holds %s %s.%s.%s.%s\n", argv[0], argv[2],
                 argv[3], argv[4], argv[5], argv[6]);
    return 2;
  }
  if (!component_list::WriteFile(argv[1], header)) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
