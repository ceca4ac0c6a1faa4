// What the global-data module keeps of the login: the login-information record the host
// reads with "_GetLoginInfo" (its texts at their fixed offsets), filled by "_SetLoginInfo"
// from the host's texts and from the unpacked reply of the trading login, and the
// server-group record of the login form ("_SetServerGroup" / "_GetServerGroup").
#pragma once

#include <string>

#include "modules/login/core/server_group.h"
#include "requests/login_info.h"
#include "requests/request_record.h"

namespace gdata_core {

// The texts "_SetLoginInfo" carries before the reply's address.
struct LoginTexts {
  std::string accountId, tradePassword, loginFormCode, sessionCode, certType, certPassword;
};

class LoginStore {
 public:
  LoginStore();

  // The reply's values first (slot k = field 5 + k of the login reply, as many as the row
  // holds), then every text that is not empty: an empty text leaves its field as it was.
  // Texts longer than their field are cut to its width less one.
  void Set(const LoginTexts& texts, const requests::FieldRow* reply);
  const requests::LoginInfo& Info() const { return info_; }

  void SetServerGroup(const login_core::ServerGroupRecord& group) { group_ = group; }
  const login_core::ServerGroupRecord& ServerGroup() const { return group_; }

 private:
  requests::LoginInfo info_;
  login_core::ServerGroupRecord group_;
};

}  // namespace gdata_core
