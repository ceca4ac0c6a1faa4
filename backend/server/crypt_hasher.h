// Passwords salted and hashed with the system's crypt (SHA-512, a fresh random salt per
// password); only the hash is stored.
#pragma once

#include <string>

#include "backend/core/engine.h"

namespace backend {

class CryptHasher : public PasswordHasher {
 public:
  std::string hash(const std::string& password) override;
  bool verify(const std::string& password, const std::string& hash) override;
};

}  // namespace backend
