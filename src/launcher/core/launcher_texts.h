// The launcher's own texts, byte for byte as the user reads them (GBK after compilation).
#pragma once

namespace launcher::text {

inline constexpr char kMainTitle[] = "Quorvel期货模拟交易软件";
inline constexpr char kVersionLabel[] = "  当前版本：";
inline constexpr char kGroupBox[] = "软件版本6.1";
inline constexpr char kStartButton[] = "启动交易软件";
inline constexpr char kRegisterButton[] = "注册交易账号 （仅交易时间注册）";
inline constexpr char kNewsCaption[] = " 最新消息：";
inline constexpr char kNewsPreset[] = "欢迎使用期货模拟交易软件，正在读取最新消息……";
inline constexpr char kVideoLink[] = "本软件使用方法在线视频观看点这里";
inline constexpr char kChatLink[] = "       QQ在线提问与交流";
inline constexpr char kShowcaseLink[] = "系统展示";  // followed by 1 … 5

// The status line, in the order the start sequence writes it.
inline constexpr char kStatusDesigned[] = "正在检测网络工作是否正常.....";
inline constexpr char kStatusChecking[] = "正在检测网络连接是否正常!";
inline constexpr char kStatusOffline[] = "互联网连接失败， 开始加载本地配置!";
inline constexpr char kStatusOnline[] = "互联网连接正常，开始检测服务器配置文件!";
inline constexpr char kStatusFound[] = "服务器文件检测成功，开始加载!";
inline constexpr char kStatusParsed[] = "配置文件加载成功，开始分析载入数据!";
inline constexpr char kStatusNewVersion[] = "发现新版本，开始跳转!";
inline constexpr char kStatusLinkLoaded[] = "友情链接%d加载成功!";
inline constexpr char kStatusDone[] = "加载结束!";
inline constexpr char kStatusLocal[] = "服务器文件配置失败，读取本地信息!";
inline constexpr char kStatusLocalDone[] = "服务器文件配置失败，读取本地成功!";

inline constexpr char kVersionLineStart[] = "程序当前版本:";
inline constexpr char kVersionLineCurrent[] = "当前版本:";
inline constexpr char kVersionLineLatest[] = "  最新版本:";

// The marker whose presence makes a fetched text an update document.
inline constexpr char kDocumentMarker[] = "最新版本";

// The second window.
inline constexpr char kSecondTitle[] = "Quorvel期货模拟交易";
inline constexpr char kUpgradeTitle[] = "新版本升级窗口!";
inline constexpr char kPromotionTitle[] = "宣传窗口";
inline constexpr char kInstallButton[] = ">>>>>>>下载完后点击这里安装升级包";

// The page view without an HTML engine.
inline constexpr char kOpenInBrowser[] = "在浏览器中打开此页";
inline constexpr char kPageLoading[] = "正在读取网页……";
inline constexpr char kPageUnreadable[] = "网页无法读取，请在浏览器中打开。";

}  // namespace launcher::text
