/*
 * Hashes and checks passwords with crypt_r, using SHA-512 settings with a fresh salt built from 16
 * bytes of getrandom.
 */
#include "backend/server/crypt_hasher.h"

#include <crypt.h>
#include <sys/random.h>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace backend {

namespace {

constexpr char kPrefix[] = "$6$";  // SHA-512

std::string salt() {
  unsigned char random[16];
  std::size_t got = 0;
  // getrandom may return fewer bytes than asked, so it loops until all 16 arrive; a failed call
  // throws.
  while (got < sizeof random) {
    const ssize_t n = getrandom(random + got, sizeof random - got, 0);
    if (n <= 0) throw std::runtime_error("no random bytes for a password salt");
    got += static_cast<std::size_t>(n);
  }
  char setting[CRYPT_GENSALT_OUTPUT_SIZE];
  // A count of 0 leaves the round count to the library's default.
  if (crypt_gensalt_rn(kPrefix, 0, reinterpret_cast<const char*>(random), sizeof random, setting,
                       sizeof setting) == nullptr) {
    throw std::runtime_error("crypt_gensalt failed");
  }
  return setting;
}

std::string cryptWith(const std::string& password, const std::string& setting) {
  // crypt_data is allocated on the heap and zeroed before use, as crypt_r requires for its first
  // call.
  auto data = std::make_unique<crypt_data>();
  std::memset(data.get(), 0, sizeof(crypt_data));
  const char* out = crypt_r(password.c_str(), setting.c_str(), data.get());
  // A failed crypt answers "*" (or a text starting with it): never equal to a hash.
  return out == nullptr ? std::string("*") : std::string(out);
}

}  // namespace

std::string CryptHasher::hash(const std::string& password) { return cryptWith(password, salt()); }

bool CryptHasher::verify(const std::string& password, const std::string& hash) {
  if (hash.size() < 4 || hash[0] != '$') return false;
  // The stored hash serves as the setting, so crypt_r reuses its salt and the same password
  // reproduces it byte for byte. The "*" failure answer fails the leading '$' check.
  const std::string computed = cryptWith(password, hash);
  return computed.size() == hash.size() && computed[0] == '$' &&
         std::memcmp(computed.data(), hash.data(), hash.size()) == 0;
}

}  // namespace backend
