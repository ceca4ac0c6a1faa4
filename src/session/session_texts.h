// The texts of the host's session, byte for byte as the user and the log see them.
#pragma once

namespace session::text {

// Start-up.
inline constexpr char kOleFailed[] = "OLE 程序初始化失败。请确认 OLE 库程序是正确的版本。";
// Shown with the standard box when the resource library for the language set in Config.ini cannot
// be loaded; start-up then ends.
inline constexpr char kResourcesFailed[] = "Loaded ResourceDll Unsuccessfully!";
inline constexpr char kLoadingLibraries[] = "正在装入动态连接库......";
inline constexpr char kInitialisingWindows[] = "正在初始化窗口系统......";
inline constexpr char kLogInitialisingWindows[] = "初始化窗口系统。";
inline constexpr char kInitialisingCommunication[] = "正在初始化通讯模块......";
// Logged at level 3 with the client version from the component list appended; StartUp cuts this
// text to 255 bytes before appending.
inline constexpr char kLogVersion[] = "当前版本号：";
inline constexpr char kLogInitialisingCommunication[] = "初始化通讯模块。";
// The one %s takes the command line's function text from its first "|"; a normal start logs it
// with nothing after the colon.
inline constexpr char kLogCommandLine[] = "命令行参数：%s";
// Appended to Frame.ini's TitleText; the joined title is cut to fit update_.windowTitle with its
// terminating NUL.
inline constexpr char kTitleSuffix[] = "网上交易";
inline constexpr char kPrompt[] = "提示";
// The first %s is the program file's version, the second the component list's; shown when the
// list's version does not begin with the program's, and start-up then ends.
inline constexpr char kVersionConflict[] = "exe的版本信息：%s\ndat的版本信息：%s\n版本信息冲突！";

// Command line and single instance.
inline constexpr char kBadFunction[] = "无效的命令行功能号！";
// Shown when the first instance is started with function 1002; the process ends without running a
// session.
inline constexpr char kFirstInstanceOnly1001[] = "第一个进程实例只能处理命令行1001功能！";
// Shown when a later instance finds no window whose title starts with kFeatureText; the record is
// not handed over and the process ends.
inline constexpr char kNoRunningInstance[] = "查找前一个程序的实例进程失败！";
inline constexpr char kHandedOver[] = "向第一个进程实例发送命令成功！";
// Shown when Config.ini's SingleApp is nonzero and the mutex named after the program's directory
// and file name already exists.
inline constexpr char kSingleInstance[] = "《Tessarin网上交易标准版》同时只允许运行一个进程！";

// Relogin.
inline constexpr char kCreateProcessFailed[] = "CreateProcess Falure!";
inline constexpr char kReloginFile[] = "LoginResult.dat";

// Component list and upgrade.
inline constexpr char kUpgradeLibrary[] = "Vendrix.dll";
// Read from the program directory through xUnEncryptComList of the upgrade library, both at
// start-up and for the version check.
inline constexpr char kComponentList[] = "ComponentList.dat";
// The %s here and in the next line takes the upgrade library's name; formatError cuts the result
// to 511 bytes before copying it out.
inline constexpr char kLibraryLoadFailed[] = "装入动态链接库(%s)失败！";
inline constexpr char kLibraryFunctionMissing[] = "取得动态链接库(%s)函数指针失败！";
inline constexpr char kComponentListUnreadable[] = "取得本地组件列表失败！";
// Used when the name field in the decrypted header does not equal kAppKey; no version is returned
// then.
inline constexpr char kComponentListOtherApp[] = "本地组件列表应用程序标识名不符！";
inline constexpr char kCheckVersionFaulted[] = "调用动态链接库(%s)函数(xCheckVersion)发生异常！";
// Asked when xCheckVersion returns 4: No ends the client, Yes continues with upgrade state 2.
inline constexpr char kContinueWithoutUpgrade[] =
    "当前版本已经不是最新版，不支持自动升级，但可以继续使用，是否继续运行？";
// Asked when xCheckVersion returns 5: Yes starts the upgrade tool, No ends the client.
inline constexpr char kUpgradeNow[] = "当前版本不能继续使用，是否立即升级？";
// The %s takes the upgrade tool's error text, or the missing-function text when xStartUpgrade is
// not exported.
inline constexpr char kUpgradeFailed[] = "启动自动升级失败：%s！";
// Passed unchanged to xStartUpgrade as its extensions argument.
inline constexpr char kUpgradeExtensions[] = ".klg;.fdb";

// Login and bootstrap.
inline constexpr char kLogLogin[] = "客户登录。";
inline constexpr char kLoggingInTrading[] = "正在登录交易网关......";
inline constexpr char kLoginNoMemory[] = "登录应答无法保存：申请内存失败！";
inline constexpr char kInitialisingGlobalData[] = "初始化全局数据......";
inline constexpr char kLogInitialisingGlobalData[] = "初始化全局数据。";
inline constexpr char kFirstLoginBoth[] =
    "您首次登陆网上交易，为了您的帐号安全，您将被强制要求修改交易密码和资金密码。";
// These pieces carry no format marker; in the groups from login onwards only kLogConfirmFailed,
// kQuoteLoginFailed, kLogOnlineTime and kLogLoginFailed take a %s.
inline constexpr char kResetPrefix[] = "您";
inline constexpr char kTradingPassword[] = "交易密码";
inline constexpr char kFundPassword[] = "资金密码";
inline constexpr char kResetSuffix[] = "已被重置，为了您的帐号安全，您将被强制要求修改密码。";
inline constexpr char kFirstLoginPrefix[] =
    "您首次登陆网上交易，为了您的帐号安全，您将被强制要求修改";
inline constexpr char kLogSettlementRequired[] = "要求确认结算单，并且还未确认。";
inline constexpr char kSettlementTitle[] = "查询结算单提示";
inline constexpr char kSettlementQueryFailed[] =
    "查询结算单失败，可能原因为结算单不存在或结算单服务器未启动。";
inline constexpr char kLogSettlementQueried[] = "查询结算单成功。";
inline constexpr char kLogConfirmFailed[] = "确认结算单失败：%s";
inline constexpr char kInformation[] = "信息";
inline constexpr char kLogConfirmed[] = "确认结算单成功。";
inline constexpr char kLogNotConfirmed[] = "没有确认结算单。";
inline constexpr char kLogQueryNotices[] = "查询重要通知。";
inline constexpr char kLogNoticesFailed[] = "查询重要通知失败。";
inline constexpr char kLogNoticesQueried[] = "查询重要通知成功。";
inline constexpr char kBulletinTitle[] = "查询公告";
inline constexpr char kUnpackFailed[] = "查询结果无法读出：申请内存失败！";
inline constexpr char kQueryingExchanges[] = "正在查询交易所详细信息...";
inline constexpr char kQueryingOrderTypes[] = "正在查询定单类型...";
inline constexpr char kQueryingCombinedContracts[] = "正在查询组合合约...";
inline constexpr char kLogQueryCombinedContracts[] = "查询组合合约。";
inline constexpr char kQueryingStrategies[] = "正在查询组合策略...";
inline constexpr char kLogQueryStrategies[] = "查询组合策略。";
inline constexpr char kQueryingTradingCodes[] = "正在查询交易编码...";
inline constexpr char kLogQueryTradingCodes[] = "查询交易编码。";
inline constexpr char kQueryingContracts[] = "正在查询合约...";
inline constexpr char kLogQueryContracts[] = "查询合约。";
inline constexpr char kQueryingMarquee[] = "正在查询走马灯信息...";
inline constexpr char kLogQueryMarquee[] = "查询走马灯信息。";
inline constexpr char kLogMarqueeFailed[] = "查询走马灯信息失败。";
inline constexpr char kConfirm[] = "确认";
inline constexpr char kQuoteLoginFailed[] = "登录行情网关出错：%s！\n继续运行？";
inline constexpr char kStartingMonitor[] = "正在启动监控中心自动登陆页面...";
inline constexpr char kLogStartingMonitor[] = "启动监控中心自动登陆页面。";
inline constexpr char kLogCreatingWindows[] = "创建窗口系统。";

// Shutdown.
inline constexpr char kSavingWatchList[] = "保存自选合约表";
inline constexpr char kSavingBatchRelations[] = "保存批量委托关联表";
inline constexpr char kLoggingOut[] = "客户录出";
// The %s takes the online time already formatted as text, not a number.
inline constexpr char kLogOnlineTime[] = "上线时间：%s秒";
inline constexpr char kTerminatingCommunication[] = "通知通讯线程退出";
inline constexpr char kTerminatingGlobalData[] = "通知全局数据模块作退出处理";
inline constexpr char kLogRelogin[] = "*** Begin Relogin ***";

// Reconnect on request.
inline constexpr char kTradingGateway[] = "交易网关";
inline constexpr char kQuoteGateway[] = "行情网关";
inline constexpr char kConnectionState[] = "连接状态";
inline constexpr char kConnected[] = "连接正常。";
inline constexpr char kReconnecting[] = "正在重连...";
inline constexpr char kLogLoggedIn[] = "客户登录成功。";
inline constexpr char kLogLoginFailed[] = "客户登录失败：%s";
inline constexpr char kFailed[] = "失败";

}  // namespace session::text
