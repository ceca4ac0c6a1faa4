#include "host/host_commands.h"

#include <cstring>

int HostCommandHandler(void*, const char* command, ParamList*, void* out, int outLen, char*,
                       int) {
  if (std::strcmp(command, "_ReceiveComData") == 0) return 1;  // pushes are fetched by the host
  if (std::strcmp(command, "_GetCommandLineFeatureString") == 0) {
    // The caller owns a buffer large enough; a size it states that is too small is refused.
    if (out == nullptr || (outLen > 0 && outLen < static_cast<int>(sizeof kCommandLineFeatureText)))
      return 0;
    std::memcpy(out, kCommandLineFeatureText, sizeof kCommandLineFeatureText);
    return 1;
  }
  return 0;  // unknown command: 0, no text
}
