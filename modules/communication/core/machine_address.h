// The machine's hardware address as request lines carry it: six bytes in upper-case hex
// joined by "-" ("00-1A-2B-3C-4D-5E"), taken from the first network adapter that has
// one (loopback and empty addresses skipped); all zeros when there is none.
#pragma once

#include <string>

namespace comm_core {

std::string LocalMacAddress();
// Six bytes as the text above.
std::string FormatMacAddress(const unsigned char bytes[6]);

}  // namespace comm_core
