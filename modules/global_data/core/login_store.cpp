/*
 * Fills the login-information record from a login reply row and the host's texts, and keeps it and
 * the server-group record zero-filled until they are set. Set copies the reply's slots first, each
 * into its fixed field, then lets every non-empty text overwrite, so an account or session code
 * given by the host wins over the reply's value.
 */
#include "modules/global_data/core/login_store.h"

#include <cstring>

#include "vocabulary/request_fields.h"

namespace gdata_core {

namespace {

template <std::size_t N>
void Put(char (&field)[N], const char* text, std::size_t length) {
  // Keeps at most N-1 bytes and zero-fills the rest, so the field always ends in a null; e.g. N=8
  // and length 10 copies 7 bytes and writes one zero.
  const std::size_t kept = length < N - 1 ? length : N - 1;
  std::memcpy(field, text, kept);
  std::memset(field + kept, 0, N - kept);
}

template <std::size_t N>
void PutIfGiven(char (&field)[N], const std::string& text) {
  if (!text.empty()) Put(field, text.data(), text.size());
}

}  // namespace

LoginStore::LoginStore() {
  std::memset(&info_, 0, sizeof info_);
  std::memset(&group_, 0, sizeof group_);
}

void LoginStore::Set(const LoginTexts& texts, const requests::FieldRow* reply) {
  if (reply != nullptr) {
    namespace f = vocabulary::login_reply;
    // The usable slots are the lesser of the filled and slot counts, capped at the number of
    // unpacked fields, so a short row leaves the later fields as they were.
    int slots = reply->filledCount < reply->slotCount ? reply->filledCount : reply->slotCount;
    if (slots > f::kUnpackedCount) slots = f::kUnpackedCount;
    // One field of the reply into one field of the record; fields the row lacks are left.
    auto take = [&](auto& target, int replyField) {
      const int slot = replyField - f::kFirstUnpacked;
      if (slot < 0 || slot >= slots) return;
      const char* text = requests::SlotOf(reply, slot);
      // strnlen keeps the read inside one slot even when the slot's text has no terminator.
      Put(target, text, strnlen(text, requests::kSlotSize));
    };
    take(info_.accountId, f::kAccount);
    take(info_.backEndVersion, f::kBackEndVersion);
    take(info_.backEndDate, f::kTradingDay);
    take(info_.lastLoginDate, f::kLastLoginDate);
    take(info_.noticeText5, f::kLastLoginTime);
    take(info_.settlementRequired, f::kSettlementRequired);
    take(info_.settlementConfirmed, f::kSettlementConfirmed);
    take(info_.noticeFlag, f::kNoticeFlag);
    take(info_.passwordStates, f::kPasswordStates);
    take(info_.loginMessage, f::kLoginMessage);
    take(info_.versionCode1, f::kVersionCode1);
    take(info_.versionCode2, f::kVersionCode2);
    take(info_.noticeText1, f::kAccountName);
    take(info_.loginChannel, f::kChannel);
    take(info_.sessionCode, f::kSessionCode);
    take(info_.noticeText2, f::kAddress);
    take(info_.noticeText3, f::kIdentity);
    take(info_.noticeText4, f::kBranch);
  }
  PutIfGiven(info_.accountId, texts.accountId);
  PutIfGiven(info_.tradePassword, texts.tradePassword);
  PutIfGiven(info_.loginFormCode, texts.loginFormCode);
  PutIfGiven(info_.sessionCode, texts.sessionCode);
  PutIfGiven(info_.certType, texts.certType);
  PutIfGiven(info_.certPassword, texts.certPassword);
}

}  // namespace gdata_core
