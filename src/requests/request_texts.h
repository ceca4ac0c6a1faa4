// Error texts of the request layer, byte for byte as the user sees them.
#pragma once

namespace request_text {
inline constexpr const char kCreateFailed[] = "创建请求命令失败！";
inline constexpr const char kAddFailed[] = "增加请求命令失败！";
inline constexpr const char kTakeFailed[] = "请求命令发生异常错误！";
inline constexpr const char kNotArrived[] = "%s时，没有返回！";      // arrival check
inline constexpr const char kNoReply[] = "%s时，没有返回。";         // status check
inline constexpr const char kNotSuccessful[] = "%s时未成功：%s";
inline constexpr const char kUnpackNoMemory[] = "%s时，申请内存失败！";  // rows not unpacked
inline constexpr const char kSettlementUnpackFailed[] = "查询结算单异常错误！";
inline constexpr const char kNoticeUnpackFailed[] = "查询重要通知异常错误！";
inline constexpr const char kFundsUnpackFailed[] = "查询资金时，申请内存失败！";
inline constexpr const char kNoFundRow[] = "查询资金时，没有返回资金记录。";
}  // namespace request_text
