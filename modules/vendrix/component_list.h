// ComponentList.dat, the component list of an installed client: the application's name and
// its version, enciphered and sealed by a checksum. A list is taken whole or refused:
// a damaged, truncated or extended file never yields a header. Portable: the library reads
// lists with it, and the build writes them with the same code.
//
// File layout (integers little-endian):
//   0     4  "VXCL"
//   4     2  format, 1
//   6     2  n, the payload's length
//   8     n  the payload, enciphered (XTEA in counter mode)
//   8+n   4  CRC-32 of bytes 0..7 followed by the payload as plain text
// Payload: name length (1 byte), name, major (int32), minor (int32), text length (1 byte),
// text, build (int32).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "modules/vendrix/vendrix_api.h"

namespace component_list {

inline constexpr char kFileName[] = "ComponentList.dat";
// The longest list the format allows; a longer file is refused without being read whole.
inline constexpr std::size_t kMaxFileSize = 8 + (1 + 111 + 4 + 4 + 1 + 11 + 4) + 4;

// A header from its fields, checked as Valid() does. False for fields a list cannot hold.
bool MakeHeader(const char* applicationName, int32_t major, int32_t minor,
                const char* versionText, int32_t build, ComponentListHeader* out);

// A header a list may hold: the size field right, an application name of 1 to 111 bytes,
// a version text of 1 to 11 decimal digits (both NUL-terminated in their fields), and
// major, minor and build not negative.
bool Valid(const ComponentListHeader& header);

// The file's bytes for a valid header; false (out untouched) for an invalid one.
bool Encode(const ComponentListHeader& header, std::vector<uint8_t>* out);

// The file's bytes around a payload of at most kMaxFileSize - 12 bytes, whatever it holds:
// the prefix, the payload enciphered and the checksum. Encode seals the payload it builds;
// tests seal payloads the format forbids, to see them refused behind a valid checksum.
std::vector<uint8_t> Seal(const std::vector<uint8_t>& payload);

// The header of a file's bytes; false (out untouched) for anything but a whole, intact list.
bool Decode(const uint8_t* data, std::size_t size, ComponentListHeader* out);

// Decode of the file at path; false when it cannot be read or is larger than a list.
bool ReadFile(const char* path, ComponentListHeader* out);

// Writes Encode's bytes to path; false when the header is invalid or the file not written.
bool WriteFile(const char* path, const ComponentListHeader& header);

}  // namespace component_list
