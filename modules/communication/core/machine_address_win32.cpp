// Windows: the adapters' addresses from the IP helper library, in the order it lists them.
#include <winsock2.h>
#include <iphlpapi.h>

#include <vector>

#include "modules/communication/core/machine_address.h"

namespace comm_core {

std::string LocalMacAddress() {
  ULONG size = 0;
  std::vector<unsigned char> buffer;
  DWORD result = ERROR_BUFFER_OVERFLOW;
  // The first attempt uses a buffer for one adapter. On ERROR_BUFFER_OVERFLOW the call writes the
  // size it needs into size, and the next pass grows the buffer to it. Three passes allow for
  // adapters added between two calls.
  for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
    buffer.resize(size > 0 ? size : sizeof(IP_ADAPTER_INFO));
    size = static_cast<ULONG>(buffer.size());
    result = ::GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data()), &size);
  }
  if (result == NO_ERROR) {
    for (auto* adapter = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data()); adapter != nullptr;
         adapter = adapter->Next) {
      // Only six-byte addresses fit FormatMacAddress; the loopback adapter is skipped by its type.
      if (adapter->AddressLength != 6 || adapter->Type == MIB_IF_TYPE_LOOPBACK) continue;
      bool zero = true;
      for (int i = 0; i < 6; ++i) zero = zero && adapter->Address[i] == 0;
      if (!zero) return FormatMacAddress(adapter->Address);
    }
  }
  // Reached on any failure of the call or when no adapter has a non-zero address.
  const unsigned char none[6] = {};
  return FormatMacAddress(none);
}

}  // namespace comm_core
