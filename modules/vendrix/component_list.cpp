/*
 * Turns a ComponentListHeader into the sealed file bytes and back. Encode checks the header with
 * Valid, lays its fields out as a length-prefixed payload and hands it to Seal, which writes the
 * prefix, takes the checksum over the prefix and the plain payload, then enciphers the payload in
 * place. Decode runs the steps the other way round: it checks the prefix and the exact size,
 * deciphers a copy, compares the checksum, then parses the payload with PayloadReader and runs
 * Valid on the result. ReadFile and WriteFile wrap Decode and Encode with stdio; the only shared
 * state is the constant key.
 */
#include "modules/vendrix/component_list.h"

#include <cstdio>
#include <cstring>

namespace component_list {
namespace {

constexpr uint8_t kMagic[4] = {'V', 'X', 'C', 'L'};
// Written into the prefix and also folded into the second word of every counter block by
// ApplyKeyStream.
constexpr uint16_t kFormat = 1;
constexpr std::size_t kPrefixSize = 8;
constexpr std::size_t kChecksumSize = 4;
// 148 - 8 - 4 = 136 bytes: the payload with both texts at their longest, 1 + 111 + 4 + 4 + 1 + 11
// + 4.
constexpr std::size_t kMaxPayload = kMaxFileSize - kPrefixSize - kChecksumSize;

// The key lives in this library. The cipher keeps the list from being read or edited by
// hand and the checksum keeps a damaged list from being used; neither stands against
// someone who reads this code, and nothing in the list is secret.
constexpr uint32_t kKey[4] = {0x3A7F19C4u, 0x9D2B60E1u, 0x5C84F03Bu, 0xE61D2A97u};

// Enciphers one 64-bit block in place with kKey over 32 rounds; only this direction is needed,
// because counter mode enciphers counters for both enciphering and deciphering.
void XteaEncipher(uint32_t block[2]) {
  uint32_t v0 = block[0], v1 = block[1], sum = 0;
  constexpr uint32_t kDelta = 0x9E3779B9u;
  for (int round = 0; round < 32; ++round) {
    v0 += (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + kKey[sum & 3]);
    sum += kDelta;
    v1 += (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + kKey[(sum >> 11) & 3]);
  }
  block[0] = v0;
  block[1] = v1;
}

// Counter mode: enciphering and deciphering are the same XOR with the key stream. The
// counter block holds the payload's length, so a list cut and relabelled shorter does
// not decipher to a prefix of itself.
void ApplyKeyStream(uint8_t* data, std::size_t size) {
  for (std::size_t offset = 0; offset < size; offset += 8) {
    // Block index in the first word, and in the second the payload length in the low 16 bits with
    // the format above it; a 10-byte payload uses the counters {0, 0x1000A} and {1, 0x1000A}.
    uint32_t block[2] = {static_cast<uint32_t>(offset / 8),
                         static_cast<uint32_t>(size) | (uint32_t{kFormat} << 16)};
    XteaEncipher(block);
    // The enciphered block's bytes are taken little-endian, word 0 first; the bound stops at the
    // payload's end, so of a 10-byte payload's second block only bytes 8 and 9 are used.
    for (std::size_t i = 0; i < 8 && offset + i < size; ++i) {
      data[offset + i] ^= static_cast<uint8_t>(block[i / 4] >> (8 * (i % 4)));
    }
  }
}

// Inverts on entry and on exit, so passing one call's result back in as crc continues over more
// bytes; Seal and Decode rely on this to checksum the prefix and the payload as one run.
uint32_t Crc32(uint32_t crc, const uint8_t* data, std::size_t size) {
  crc = ~crc;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // XORed in without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Little-endian, as the file layout requires; GetU32 reads the same order back.
void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t GetU32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Reads the payload front to back; every read checks what is left.
class PayloadReader {
 public:
  PayloadReader(const uint8_t* data, std::size_t size) : data_(data), left_(size) {}

  // Any 32-bit value passes here, negative ones included; Valid refuses negative fields
  // afterwards.
  bool Int(int32_t* out) {
    if (left_ < 4) return false;
    *out = static_cast<int32_t>(GetU32(data_));
    Skip(4);
    return true;
  }

  // A length-prefixed text without NUL bytes into a field of `width` bytes, NUL-terminated.
  bool Text(char* field, std::size_t width) {
    if (left_ < 1) return false;
    const std::size_t length = data_[0];
    Skip(1);
    // The length byte is consumed before the checks. Width includes the terminator, so versionText
    // (12 bytes) takes at most 11 characters and applicationName at most 111.
    if (length >= width || length > left_) return false;
    if (std::memchr(data_, '\0', length) != nullptr) return false;  // no text behind a NUL
    std::memcpy(field, data_, length);
    field[length] = '\0';
    Skip(length);
    return true;
  }

  // Lets Decode refuse a payload with bytes left over after the build.
  bool AtEnd() const { return left_ == 0; }

 private:
  // Only called after the caller has checked left_, so left_ cannot wrap below zero.
  void Skip(std::size_t n) {
    data_ += n;
    left_ -= n;
  }

  const uint8_t* data_;
  std::size_t left_;
};

// The length of a NUL-terminated text in a field, or width when it has no NUL.
std::size_t FieldLength(const char* field, std::size_t width) {
  const void* nul = std::memchr(field, '\0', width);
  return nul == nullptr ? width : static_cast<std::size_t>(static_cast<const char*>(nul) - field);
}

}  // namespace

bool Valid(const ComponentListHeader& header) {
  if (header.size != static_cast<int32_t>(sizeof(ComponentListHeader))) return false;
  const std::size_t nameLength =
      FieldLength(header.applicationName, sizeof header.applicationName);
  // A name needs at least one byte and a NUL inside the field; a full 112-byte field without NUL
  // measures 112 and is refused.
  if (nameLength == 0 || nameLength == sizeof header.applicationName) return false;
  const std::size_t textLength = FieldLength(header.versionText, sizeof header.versionText);
  if (textLength == 0 || textLength == sizeof header.versionText) return false;
  for (std::size_t i = 0; i < textLength; ++i) {
    // Only ASCII digits: "12345" passes, "12a45" fails.
    if (header.versionText[i] < '0' || header.versionText[i] > '9') return false;
  }
  // Only the sign is checked; there is no upper bound on major, minor or build.
  return header.major >= 0 && header.minor >= 0 && header.build >= 0;
}

bool MakeHeader(const char* applicationName, int32_t major, int32_t minor,
                const char* versionText, int32_t build, ComponentListHeader* out) {
  if (applicationName == nullptr || versionText == nullptr) return false;
  // Zero-filled, so each text copied below ends in NUL without writing a terminator, and the
  // unused field bytes are zero.
  ComponentListHeader header{};
  header.size = sizeof header;
  const std::size_t nameLength = std::strlen(applicationName);
  const std::size_t textLength = std::strlen(versionText);
  // The >= leaves room for the NUL: a 111-byte name is accepted and a 112-byte one refused.
  if (nameLength >= sizeof header.applicationName || textLength >= sizeof header.versionText) {
    return false;
  }
  std::memcpy(header.applicationName, applicationName, nameLength);
  std::memcpy(header.versionText, versionText, textLength);
  header.major = major;
  header.minor = minor;
  header.build = build;
  // Valid also refuses empty texts, a version text with non-digits and negative numbers; out is
  // written only after it passes.
  if (!Valid(header)) return false;
  *out = header;
  return true;
}

bool Encode(const ComponentListHeader& header, std::vector<uint8_t>* out) {
  if (!Valid(header)) return false;
  std::vector<uint8_t> payload;
  // The length fits in one byte because Valid limits the name to 111 and the text to 11; neither
  // the NUL nor the unused field bytes are written.
  const auto putText = [&payload](const char* field, std::size_t width) {
    const std::size_t length = FieldLength(field, width);
    payload.push_back(static_cast<uint8_t>(length));
    payload.insert(payload.end(), field, field + length);
  };
  putText(header.applicationName, sizeof header.applicationName);
  // After Valid the value is not negative, so the cast keeps it.
  PutU32(payload, static_cast<uint32_t>(header.major));
  PutU32(payload, static_cast<uint32_t>(header.minor));
  putText(header.versionText, sizeof header.versionText);
  PutU32(payload, static_cast<uint32_t>(header.build));

  *out = Seal(payload);
  return true;
}

std::vector<uint8_t> Seal(const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> file(kMagic, kMagic + 4);
  PutU16(file, kFormat);
  // The payload length as 16 bits; Encode's payload is at most 136 bytes.
  PutU16(file, static_cast<uint16_t>(payload.size()));
  // The checksum is taken before enciphering, over the prefix and the plain payload, which is what
  // Decode recomputes after deciphering.
  const uint32_t crc = Crc32(Crc32(0, file.data(), file.size()), payload.data(), payload.size());
  const std::size_t start = file.size();
  file.insert(file.end(), payload.begin(), payload.end());
  // Only the payload is enciphered; the prefix stays readable so Decode can check format and
  // length first.
  ApplyKeyStream(file.data() + start, payload.size());
  PutU32(file, crc);
  return file;
}

bool Decode(const uint8_t* data, std::size_t size, ComponentListHeader* out) {
  // 12 bytes is the prefix plus checksum around an empty payload.
  if (data == nullptr || size < kPrefixSize + kChecksumSize) return false;
  if (std::memcmp(data, kMagic, 4) != 0) return false;
  const std::size_t format = data[4] | std::size_t{data[5]} << 8;
  const std::size_t length = data[6] | std::size_t{data[7]} << 8;
  // The length is bounded before it is used, so the copy into the stack buffer below cannot exceed
  // kMaxPayload.
  if (format != kFormat || length > kMaxPayload) return false;
  // The size must match exactly: a truncated file or one with extra bytes is refused here.
  if (size != kPrefixSize + length + kChecksumSize) return false;

  // Deciphered in a copy because the input is const.
  uint8_t payload[kMaxPayload];
  std::memcpy(payload, data + kPrefixSize, length);
  ApplyKeyStream(payload, length);
  const uint32_t crc = Crc32(Crc32(0, data, kPrefixSize), payload, length);
  // The stored checksum follows the payload; a mismatch means damaged bytes or a wrong key stream.
  if (crc != GetU32(data + kPrefixSize + length)) return false;

  // Built locally and copied to out only after every check, so out stays untouched on failure.
  ComponentListHeader header{};
  header.size = sizeof header;
  PayloadReader reader(payload, length);
  // The fields are read in the order Encode writes them, and AtEnd refuses trailing bytes.
  if (!reader.Text(header.applicationName, sizeof header.applicationName) ||
      !reader.Int(&header.major) || !reader.Int(&header.minor) ||
      !reader.Text(header.versionText, sizeof header.versionText) ||
      !reader.Int(&header.build) || !reader.AtEnd() || !Valid(header)) {
    return false;
  }
  *out = header;
  return true;
}

bool ReadFile(const char* path, ComponentListHeader* out) {
  if (path == nullptr) return false;
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  // One byte more than a list can have tells a longer file from a whole one.
  uint8_t data[kMaxFileSize + 1];
  // Reads at most 149 bytes; a longer file yields 149, which no valid size matches.
  const std::size_t size = std::fread(data, 1, sizeof data, file);
  const bool readError = std::ferror(file) != 0;
  std::fclose(file);
  // A read error refuses the list even when some bytes were read.
  return !readError && Decode(data, size, out);
}

bool WriteFile(const char* path, const ComponentListHeader& header) {
  std::vector<uint8_t> bytes;
  if (path == nullptr || !Encode(header, &bytes)) return false;
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose is checked as well because buffered bytes are flushed only at close.
  return std::fclose(file) == 0 && written;
}

}  // namespace component_list
