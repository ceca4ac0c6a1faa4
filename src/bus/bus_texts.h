// Error texts of the bus, byte for byte as every participant reports them.
#pragma once

namespace bus_text {
inline constexpr const char kNotLinked[] = "没有与接口模块建立连接！";
inline constexpr const char kListEmpty[] = "参数表不能为空！";
inline constexpr const char kNeedOne[] = "参数表必须包含一个参数！";
inline constexpr const char kNeedTwo[] = "参数表必须包含二个参数！";
inline constexpr const char kNeedFour[] = "参数表必须包含四个参数！";
inline constexpr const char kHubLoadFailed[] = "装入接口模块失败：%s！";
inline constexpr const char kHubEntryMissing[] = "取得接口模块接口函数指针失败！";
}  // namespace bus_text

// Bus names and the link command.
namespace bus_name {
inline constexpr const char kHost[] = "_Carvost";
inline constexpr const char kHub[] = "_FrameWindow";
inline constexpr const char kPlindor[] = "_Plindor";
inline constexpr const char kCommunication[] = "_Communication";
inline constexpr const char kGlobalData[] = "_GlobalData";
inline constexpr const char kLogin[] = "_Login";
inline constexpr const char kPopupOrder[] = "_PopupOrder";
inline constexpr const char kCreateDllLink[] = "_CreateDllLink";
// The prefix by which other programs find the client's main window; the host also hands
// it out as its command-line feature text.
inline constexpr const char kFeatureText[] = "Halvorn Tessarin Vantrel";
}  // namespace bus_name
