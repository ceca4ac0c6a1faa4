// The login lines of the two gateways. The trading line is built again for every
// reconnection: with the password as it is by then and the highest push sequence seen.
#pragma once

#include <cstdint>
#include <string>

namespace comm_core {

struct TradingLogin {
  std::string mac, formCode, account, password, version, certType, certPassword;
};

// "T|mac|form|account|password|version|certType|certPassword|lastSequence|"
std::string TradingLoginLine(const TradingLogin& login, uint32_t lastSequence);
// "Q|mac|form|version|sessionCode|"
std::string QuoteLoginLine(const std::string& mac, const std::string& formCode, const std::string& version,
                           const std::string& sessionCode);

}  // namespace comm_core
