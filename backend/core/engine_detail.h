// What the engine's source files share: a parsed request, reply and row builders, and the
// texts the back end answers with.
#pragma once

#include <string>
#include <vector>

#include "backend/core/engine.h"
#include "backend/core/wire.h"
#include "vocabulary/request_fields.h"

namespace backend {

struct Engine::Request {
  explicit Request(const std::string& text) : line(text) {}
  LineReader line;
  int function = 0;
  std::string number;  // the request number, as received
  std::string text(int n) const { return line.text(n); }
  std::string trimmed(int n) const { return line.trimmed(n); }
};

namespace detail {

// "A|function|number|Y|values...|" (values from field 5).
std::string okStatus(int function, const std::string& number, const std::vector<std::string>& values);
std::string failStatus(int function, const std::string& number, const std::string& message,
                       const std::string& value5 = "");
Reply okReply(int function, const std::string& number, const std::vector<std::string>& values = {});
Reply failReply(int function, const std::string& number, const std::string& message);
// A reply with rows: the status line counts them; each row is "function|index|count|data".
Reply rowsReply(int function, const std::string& number, const std::vector<std::string>& data);
// Data fields (from field 4 of a row line) joined as a row's data part.
std::string rowData(const std::vector<std::string>& fields);

// Texts of the one-character codes (the client's own tables).
std::string directionText(const std::string& code);
std::string offsetText(const std::string& code);
std::string hedgeText(const std::string& code);
std::string stateText(const std::string& code);

// Fixed texts of the back end.
namespace text {
inline constexpr char kNotLoggedIn[] = "请先登录";
inline constexpr char kBadSession[] = "会话无效，请重新登录";
inline constexpr char kBadRequest[] = "请求格式错误";
inline constexpr char kWrongGateway[] = "该网关不支持此功能";
inline constexpr char kBadLogin[] = "账号或密码错误";
inline constexpr char kFrozenAccount[] = "账号已被冻结";
inline constexpr char kLocked[] = "登录失败次数过多，请稍后再试";
inline constexpr char kNoContract[] = "合约不存在";
inline constexpr char kBadVolume[] = "委托数量错误";
inline constexpr char kBadTick[] = "价格不是最小变动价位的整数倍";
inline constexpr char kOutsideLimits[] = "价格超出涨跌停板";
inline constexpr char kNoFunds[] = "可用资金不足";
inline constexpr char kNoPosition[] = "可平仓位不足";
inline constexpr char kClosed[] = "非交易时间";
inline constexpr char kNoTradingCode[] = "交易编码不存在";
inline constexpr char kBadField[] = "委托参数错误";
inline constexpr char kNoMarketOrders[] = "该交易所不支持市价委托";
inline constexpr char kNoOrder[] = "委托不存在";
inline constexpr char kOrderDone[] = "委托已经完成，不能撤单";
inline constexpr char kAccepted[] = "委托成功";
inline constexpr char kCancelled[] = "撤单成功";
inline constexpr char kFilled[] = "成交";
inline constexpr char kNoStatement[] = "结算单不存在";
inline constexpr char kPasswordChanged[] = "修改密码成功";
inline constexpr char kOldPasswordWrong[] = "原密码错误";
inline constexpr char kPasswordRule[] = "新密码须为六至八位字母或数字";
inline constexpr char kPasswordSame[] = "新密码不能与原密码相同";
inline constexpr char kVersionRefused[] = "客户端版本不符，请升级";
inline constexpr char kNoBulletin[] = "公告不存在";
inline constexpr char kNoConditional[] = "条件单不存在";
inline constexpr char kConditionalDone[] = "条件单已经触发或撤销，不能撤单";
inline constexpr char kPartnerNotWaiting[] = "关联的条件单不在等待触发，不能关联";
inline constexpr char kNotCombined[] = "组合合约不存在";
}  // namespace text

}  // namespace detail
}  // namespace backend
