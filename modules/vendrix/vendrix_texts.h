// The texts of the upgrade-tools library, shown to the user by the library or by its caller.
#pragma once

namespace vendrix_text {

inline constexpr char kReminderTitle[] = "升级提示";
// %s: the newest version, the client's version.
inline constexpr char kReminderHead[] = "发现新版本 %s（当前版本 %s）。";
inline constexpr char kReminderNotes[] = "更新内容：";
inline constexpr char kReminderQuestion[] =
    "是否立即升级？选择“否”将继续使用当前版本，今天不再提醒。";

inline constexpr char kNoLatestVersion[] = "服务器没有给出最新版本号！";
inline constexpr char kBadLatestVersion[] = "服务器给出的最新版本号(%s)无效！";
inline constexpr char kBadOldestVersion[] = "服务器给出的最低支持版本号(%s)无效！";
inline constexpr char kBadPackageAddress[] = "服务器给出的升级包下载地址(%s)无效！";
inline constexpr char kBadClientVersion[] = "本地组件列表的版本号(%s)无效！";
inline constexpr char kNoComponentList[] = "读取本地组件列表(%s)失败！";

// Reasons the upgrade did not start (the caller adds its own frame and punctuation).
inline constexpr char kNoOffer[] = "服务器没有提供升级包的下载地址";
inline constexpr char kBadDigest[] = "服务器给出的升级包校验值(%s)无效";
inline constexpr char kMissingArgument[] = "缺少升级参数：%s";
inline constexpr char kNoUpgradeProgram[] = "找不到升级程序 %s";
inline constexpr char kCommandLineTooLong[] = "升级程序的命令行过长";
// %s: the program, %lu: the system's error code.
inline constexpr char kUpgradeProgramFailed[] = "升级程序 %s 未能启动（错误 %lu）";

}  // namespace vendrix_text
