// The communication module's own texts: why a gateway gave no answer, and the messages
// built from them for the caller's error buffer.
#pragma once

namespace comm_core::text {

// Reasons a gateway reports.
inline constexpr char kNotConnected[] = "网关没有连接";
inline constexpr char kSendFailed[] = "发送数据失败";
inline constexpr char kAnswerTimeout[] = "等待应答超时";
inline constexpr char kLoginTimeout[] = "等待登录应答超时";
inline constexpr char kClosed[] = "连接已关闭";
inline constexpr char kReadFailed[] = "读取数据失败";
inline constexpr char kPeerClosed[] = "服务器关闭了连接";
inline constexpr char kBrokenFrame[] = "收到无效的数据帧";
inline constexpr char kHeartbeatLost[] = "心跳超时，服务器没有响应";

// Gateway names.
inline constexpr char kTradingGateway[] = "交易网关";
inline constexpr char kQuoteGateway[] = "行情网关";

// Messages for the caller (%s: request name or gateway name, then the reason).
inline constexpr char kRequestFailed[] = "%s时，%s：%s！";           // name, gateway, reason
inline constexpr char kRequestTimeout[] = "%s时，%s：等待应答超时（%d秒），请求已放弃！";
inline constexpr char kLoginFailed[] = "登录%s失败：%s！";            // gateway, reason
inline constexpr char kNoServerGroup[] = "没有选择服务器组，不知道%s的地址！";
inline constexpr char kBadRecord[] = "请求记录地址无效！";
inline constexpr char kNoRequestLine[] = "请求记录没有请求命令！";
inline constexpr char kAsyncOneBlock[] = "异步请求只能包含一个请求命令！";
inline constexpr char kNoMemory[] = "申请内存失败！";
inline constexpr char kNotInitialized[] = "通讯模块没有初始化！";
inline constexpr char kBadGateway[] = "网关编号无效：%s！";
inline constexpr char kBadBuffer[] = "缓冲区地址无效！";
inline constexpr char kPushName[] = "推送数据";

}  // namespace comm_core::text
