/*
 * Routes bus calls. A call addressed to the hub, or a link request, goes to the hub's own command
 * table; a call for the linked caller's name goes to the caller's entry points; any other call
 * goes to a module loaded from the module configuration. Own matches each hub command against a
 * table that pairs the name with the number of items it needs and the member function that runs
 * it. The state kept across calls is the linked caller, the loaded modules, the colours, the
 * connection statuses, and the relogin flag and form copy. These tie Relogin to CreateMainWindow:
 * CreateMainWindow blocks in the window's loop, and a relogin from any thread closes the window so
 * the loop ends and the form's address is handed back. Terminate resets the state so that
 * Initialize can run again.
 */
#include "frame_hub.h"

#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bus/bus_texts.h"
#include "bus/bus_value.h"
#include "bus/contracts/global_data_commands.h"
#include "bus/error_text.h"
#include "bus/param_check.h"
#include "bus/param_list.h"
#include "framework/application.h"
#include "frame_ids.h"
#include "modules/frame/core/quote_board.h"
#include "requests/login_info.h"

namespace {
using bus_name::kFeatureText;

// A null on either side never matches, so a null command or target matches no name.
bool Same(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// An absent or null item reads as an empty string, so messages and log lines can join it.
std::string Item(ParamList* params, int index) {
  const char* text = ParamList::ItemOf(params, index);
  return text ? text : "";
}

void Fail(const std::string& text, char* err, int errLen) { CopyErrorText(text.c_str(), err, errLen); }

// Writes a 32-bit value into an "out 4" buffer.
bool PutValue32(uint32_t value, void* out, int outLen) {
  // Writes only the first four bytes; the rest of a larger buffer is left as it was.
  if (out == nullptr || outLen < 4) return false;
  std::memcpy(out, &value, sizeof value);
  return true;
}
}  // namespace

std::string ConnectStatusText(int gateway, int status) {
  // Gateway 0 is trade and any other value is quote. Statuses 2 and 3 both show as reconnecting,
  // and any unknown status shows its number.
  std::string text = gateway == 0 ? "交易: " : "行情: ";
  switch (status) {
    case 0: return text + "断开";
    case 1: return text + "已连接";
    case 2:
    case 3: return text + "重连中";
    default: return text + "状态" + std::to_string(status);
  }
}

// The number is how many items Own requires before it runs the command; 0 skips the check. The
// LogOnly commands only log their items and answer 1.
const FrameHub::CommandEntry FrameHub::kCommands[] = {
    {"_Initialize", 4, &FrameHub::Initialize},
    {"_CreateWindow", 1, &FrameHub::CreateMainWindow},
    {"_MonitorCenter", 0, &FrameHub::MonitorCenter},
    {"_SetConnectStatus", 2, &FrameHub::SetConnectStatus},
    {"_SetHintText", 2, &FrameHub::SetHintText},
    {"_SetScrollInfo", 1, &FrameHub::SetScrollInfo},
    {"_WriteErrorLog", 2, &FrameHub::WriteErrorLog},
    {"_GetMainWndHandle", 0, &FrameHub::GetMainWndHandle},
    {"_GetMainWndObject", 0, &FrameHub::GetMainWndObject},
    {"_GetWindowColor", 0, &FrameHub::GetWindowColor},
    {"_AllocGlobalMemory", 0, &FrameHub::AllocGlobalMemory},
    {"_FreeGlobalMemory", 0, &FrameHub::FreeGlobalMemory},
    {"_ReciveMessage", 4, &FrameHub::ReciveMessage},
    {"_glOrderDoCommit", 0, &FrameHub::LogOnly},
    {"_glOrderOnRecvPushData", 6, &FrameHub::LogOnly},
    {"_ShowTaskBarInfo", 1, &FrameHub::ShowTaskBarInfo},
    {"_TradeStatus_Changed", 2, &FrameHub::LogOnly},
    {"_Terminate", 0, &FrameHub::Terminate},
    {"_Relogin", 1, &FrameHub::Relogin},
};

// The window gets the board and this module's own DoDataTransfer entry. The colours stay at their
// defaults until Initialize reads the colour file.
FrameHub::FrameHub(HINSTANCE instance)
    : instance_(instance), window_(instance, board_, &::DoDataTransfer), colors_(DefaultFrameColors()) {
  // Each hook captures this, so none may run after the hub has been destroyed.
  window_.logHook = [this](int level, const std::string& text) { Log(level, text); };
  window_.indicatorClickHook = [this](int gateway) { IndicatorClicked(gateway); };
  window_.reloginHook = [this] { MenuRelogin(); };
  // Order messages go to hint channel 1.
  window_.orderHintHook = [this](const std::string& text) { ShowText(frame_ids::kHintFirst, text); };
}

void FrameHub::MenuRelogin() {
  // The buffers are sized by the global-data module's constants; the login buffer is then read as
  // a requests::LoginInfo.
  std::vector<unsigned char> info(gdata::kLoginInfoSize), group(gdata::kServerGroupSize);
  // Without login information nothing is sent, and the failure goes to the log and to the first
  // hint channel.
  if (!gdata::GetLoginInfo(&::DoDataTransfer, info.data())) {
    const std::string text = "重新登录失败：没有取到登录信息！";
    Log(1, text);
    ShowText(frame_ids::kHintFirst, text);
    return;
  }
  // A missing server group does not stop the relogin; the form is then made with null in its
  // place.
  const bool haveGroup = gdata::GetServerGroup(&::DoDataTransfer, group.data()) != 0;
  std::vector<unsigned char> form(kLoginFormSize);
  frame_board::MakeReloginForm(*reinterpret_cast<const requests::LoginInfo*>(info.data()),
                               haveGroup ? group.data() : nullptr, form.data());
  // The form's address travels as an integer item. Relogin copies the form before it returns, so
  // this vector may go away afterwards.
  ParamList list(10);
  list.AddInt(AddressToBus(form.data()));
  char err[1024] = "";
  // Calls Relogin directly rather than through Route, so Own's item check is skipped; the one item
  // it needs is added above.
  if (!Relogin("_Relogin", &list, nullptr, 0, err, sizeof err)) Log(1, std::string("重新登录：") + err);
}

// A click on a connection indicator asks the host to report or restore that gateway.
void FrameHub::IndicatorClicked(int gateway) {
  // Item 0 is the gateway and item 1 its last status stored by SetConnectStatus (0 until one
  // arrives, and again after Terminate).
  ParamList list(10);
  list.AddInt(gateway);
  list.AddInt(connectStatus_[gateway].load());
  char err[1024] = "";
  if (!Route(false, bus_name::kHost, "_ClikConnectButton", &list, nullptr, 0, err, sizeof err))
    Log(1, std::string("_ClikConnectButton：") + err);
}

FrameHub::~FrameHub() {
  window_.Close();
  // The window classes are unregistered only when Close has left no window handle.
  if (window_.Handle() == nullptr) FrameWindow::UnregisterClasses(instance_);
}

void FrameHub::Log(int level, const std::string& text) { log_.Write(level, text.c_str()); }

// Given to the module loader so that no module takes the hub's name or the linked caller's name.
bool FrameHub::NameTaken(const std::string& name) const {
  return name == bus_name::kHub || (caller_.doDataTransfer != nullptr && name == caller_.name);
}

// "_CreateDllLink" with a null target (as the host sends it) or the hub's own name links
// the caller; addressed to another name it is routed like any call. Calls for the
// caller's name go to the caller's entries, calls for a module's name to that module's.
int FrameHub::Route(bool secondChannel, const char* target, const char* command, ParamList* params, void* out,
                    int outLen, char* err, int errLen) {
  bool isLink = Same(command, bus_name::kCreateDllLink);
  if (Same(target, bus_name::kHub) || (target == nullptr && isLink)) {
    // Returns 0 with no error text.
    if (secondChannel) return 0;  // the hub's second channel carries no commands
    if (isLink) return LinkCaller(params, out, outLen, err, errLen);
    return Own(command, params, out, outLen, err, errLen);
  }
  BusEntry entry = nullptr;
  // The caller is matched before the modules; LinkCaller refuses the names of modules already
  // loaded.
  if (target != nullptr && caller_.doDataTransfer != nullptr && caller_.name == target) {
    entry = secondChannel ? caller_.saDoDataTransfer : caller_.doDataTransfer;
  } else if (const LoadedModule* module = modules_.Find(target)) {
    entry = secondChannel ? module->saDoDataTransfer : module->doDataTransfer;
  }
  // A null target, an unknown name or a null entry for the chosen channel all end here with an
  // error text and 0.
  if (entry == nullptr) {
    Fail(std::string("没有找到接口模块：") + (target ? target : "") + "！", err, errLen);
    return 0;
  }
  return entry(target, command, params, out, outLen, err, errLen);
}

int FrameHub::LinkCaller(ParamList* params, void* out, int outLen, char* err, int errLen) {
  if (!RequireItems(params, 4, err, errLen)) return 0;
  // Keeps at most 259 characters of the name.
  std::string name = Item(params, 3).substr(0, 259);
  if (name.empty()) {
    Fail("连接方的总线名称不能为空！", err, errLen);
    return 0;
  }
  // Only the hub's name and loaded module names are refused; a second link with an allowed name
  // replaces the previous caller.
  if (name == bus_name::kHub || modules_.Find(name.c_str()) != nullptr) {
    Fail("总线名称已被使用：" + name + "！", err, errLen);
    return 0;
  }
  // Item 0 is the caller's instance; items 1 and 2 are its two entries, taken from bus values.
  caller_.instance = static_cast<uint32_t>(BusToAddressBits(params->Item(0)));
  caller_.doDataTransfer = BusToPointer<BusEntry>(params->Item(1));
  caller_.saDoDataTransfer = BusToPointer<BusEntry>(params->Item(2));
  caller_.name = name;
  // Answers with the hub's name, cut to outLen-1 characters and always terminated.
  if (out != nullptr && outLen > 0) {
    char* text = static_cast<char*>(out);
    std::strncpy(text, bus_name::kHub, static_cast<std::size_t>(outLen) - 1);
    text[outLen - 1] = '\0';
  }
  Log(3, "与" + name + "建立连接。");
  return 1;
}

int FrameHub::Own(const char* command, ParamList* params, void* out, int outLen, char* err, int errLen) {
  // Returns the first matching entry's result; a command with too few items returns 0 with the
  // text RequireItems wrote.
  for (const CommandEntry& entry : kCommands) {
    if (!Same(command, entry.name)) continue;
    if (entry.items > 0 && !RequireItems(params, entry.items, err, errLen)) return 0;
    return (this->*entry.run)(command, params, out, outLen, err, errLen);
  }
  return 0;  // unknown command: no text
}

void FrameHub::ShowText(int controlId, const std::string& text) {
  // The text is stored on the board first, then the control is repainted so it reads the new text.
  board_.Set(controlId, text);
  window_.Refresh(controlId);
}

// ---- commands ----------------------------------------------------------------------

int FrameHub::Initialize(const char*, ParamList* params, void*, int, char* err, int errLen) {
  // A second Initialize is refused until Terminate clears the flag.
  if (initialized_) {
    Fail("接口模块已经初始化！", err, errLen);
    return 0;
  }
  std::string modelDll = Item(params, 0), frameIni = Item(params, 1), colorIni = Item(params, 3);
  DWORD attributes = ::GetFileAttributesA(modelDll.c_str());
  // Only the module configuration file must exist; a missing frame or colour file just leaves
  // empty texts and default colours.
  if (modelDll.empty() || attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    std::string text = "找不到模块配置文件：" + modelDll + "！";
    Log(1, text);
    Fail(text, err, errLen);
    return 0;
  }
  char text[1024] = "";
  ::GetPrivateProfileStringA("FrameWindow", "TitleText", "", text, sizeof text, frameIni.c_str());
  titleText_ = text;
  frameIni_ = frameIni;
  ::GetPrivateProfileStringA("FrameWindow", "MonitorCenterUrl", "", text, sizeof text, frameIni.c_str());
  monitorCenterUrl_ = text;
  // Menu.ini (item 2) describes menus of the trading windows; the main window's own menu
  // bar comes from the resource DLL.
  colors_ = DefaultFrameColors();
  suppliedColors_ = LoadFrameColors(colorIni, colors_);

  ModuleLinkContext context;
  context.hubInstance = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(instance_));
  context.hubDoDataTransfer = &::DoDataTransfer;
  context.hubSADoDataTransfer = &::SADoDataTransfer;
  context.hubName = bus_name::kHub;
  context.programDirectory = ProgramDirectory();
  context.nameTaken = [this](const std::string& name) { return NameTaken(name); };
  context.log = [this](int level, const std::string& line) { Log(level, line); };
  int linked = modules_.LoadAll(modelDll, context);
  // Set even when no module linked; the count only goes to the log.
  initialized_ = true;
  Log(3, "接口模块初始化完成，装入" + std::to_string(linked) + "个模块。");
  return 1;
}

int FrameHub::CreateMainWindow(const char*, ParamList* params, void* out, int outLen, char* err, int errLen) {
  // out: 0 (no login form to relogin with); written before anything can fail.
  if (out != nullptr && outLen > 0)
    std::memset(out, 0, static_cast<std::size_t>(outLen) < sizeof(void*) ? outLen : sizeof(void*));
  // Clears any earlier relogin request before the window exists.
  reloginAsked_ = false;
  auto* app = BusToPointer<fw::Application*>(params->Item(0));
  if (app == nullptr) {
    Fail("应用程序对象地址无效！", err, errLen);
    return 0;
  }
  // Only one main window runs at a time.
  if (window_.Handle() != nullptr) {
    Fail("主窗口已经存在！", err, errLen);
    return 0;
  }
  std::string title = std::string(kFeatureText) + " " + titleText_ + "网上交易";
  if (!window_.Create(title, colors_, app->ResourceModule(), frameIni_)) {
    std::string text = "创建主窗口失败（错误码" + std::to_string(::GetLastError()) + "）！";
    Log(1, text);
    Fail(text, err, errLen);
    return 0;
  }
  Log(3, "主窗口开始运行。");
  // Blocks until the window closes, so this command returns only after the window has ended.
  window_.RunLoop(app);
  Log(3, "主窗口已关闭。");
  // Closed for a relogin: the host starts a fresh process with the form handed back.
  if (reloginAsked_.exchange(false)) {
    Log(3, "主窗口为重新登录而关闭，交回登录表单。");
    // Hands back the address of the hub's own copy, cut to 32 bits. The copy stays as it is until
    // the next Relogin or Terminate overwrites it.
    PutValue32(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(reloginForm_)), out, outLen);
  }
  return 1;
}

// "_Relogin" (item: the address of a 2528-byte login form): keeps a copy of the form and
// closes the main window, so that "_CreateWindow" returns with the copy's address and the
// host logs in again in a fresh process. From any thread, while the main window runs.
int FrameHub::Relogin(const char*, ParamList* params, void*, int, char* err, int errLen) {
  const auto* form = BusToPointer<const unsigned char*>(params->Item(0));
  if (form == nullptr) {
    Fail("登录表单地址无效！", err, errLen);
    return 0;
  }
  // Refused while no window runs, so the flag is only set when a running loop will see it.
  if (window_.Handle() == nullptr) {
    Fail("主窗口没有运行，不能重新登录！", err, errLen);
    return 0;
  }
  // Copies exactly sizeof reloginForm_ bytes from the given address, so the caller's form must be
  // at least that long.
  std::memcpy(reloginForm_, form, sizeof reloginForm_);
  // The flag is set before Close, so it is already true when the loop ends and CreateMainWindow
  // checks it.
  reloginAsked_ = true;
  Log(3, "重新登录：关闭主窗口。");
  window_.Close();
  return 1;
}

int FrameHub::MonitorCenter(const char*, ParamList*, void*, int, char* err, int errLen) {
  // A missing address counts as success and opens nothing.
  if (monitorCenterUrl_.empty()) {
    Log(3, "_MonitorCenter：Frame.ini没有配置监控中心页面（MonitorCenterUrl），不打开。");
    return 1;
  }
  auto result = reinterpret_cast<INT_PTR>(
      ::ShellExecuteA(nullptr, "open", monitorCenterUrl_.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // ShellExecuteA returns a value above 32 on success; 32 or less is an error code.
  if (result <= 32) {
    std::string text = "打开监控中心自动登陆页面失败：" + monitorCenterUrl_ + "！";
    Log(1, text);
    Fail(text, err, errLen);
    return 0;
  }
  Log(3, "_MonitorCenter：打开监控中心自动登陆页面" + monitorCenterUrl_ + "。");
  return 1;
}

int FrameHub::SetConnectStatus(const char*, ParamList* params, void*, int, char* err, int errLen) {
  // atoi gives 0 for text that is not a number, so such an item selects the trade gateway.
  int gateway = std::atoi(params->Item(0));
  if (gateway != 0 && gateway != 1) {
    Fail("网关编号无效：" + Item(params, 0) + "！", err, errLen);
    return 0;
  }
  int status = std::atoi(params->Item(1));
  // Stored before it is shown; IndicatorClicked later sends this value back to the host.
  connectStatus_[gateway] = status;
  ShowText(gateway == 0 ? frame_ids::kTradeStatus : frame_ids::kQuoteStatus, ConnectStatusText(gateway, status));
  return 1;
}

int FrameHub::SetHintText(const char*, ParamList* params, void*, int, char* err, int errLen) {
  int kind = std::atoi(params->Item(0));
  if (kind < 1 || kind > frame_ids::kHintChannels) {
    Fail("提示信息类型无效：" + Item(params, 0) + "！", err, errLen);
    return 0;
  }
  // Kind 1 maps to kHintFirst, and kind k to kHintFirst+k-1.
  ShowText(frame_ids::kHintFirst + kind - 1, Item(params, 1));
  return 1;
}

int FrameHub::SetScrollInfo(const char*, ParamList* params, void*, int, char*, int) {
  ShowText(frame_ids::kMarquee, Item(params, 0));
  return 1;
}

int FrameHub::ShowTaskBarInfo(const char*, ParamList* params, void*, int, char*, int) {
  ShowText(frame_ids::kTaskBarInfo, Item(params, 0));
  return 1;
}

int FrameHub::WriteErrorLog(const char*, ParamList* params, void*, int, char* err, int errLen) {
  // The level is read with atoi, so a level that is not a number logs as 0.
  if (!log_.Write(std::atoi(params->Item(0)), params->Item(1))) {
    Fail("写日志文件失败！", err, errLen);
    return 0;
  }
  return 1;
}

int FrameHub::GetMainWndHandle(const char*, ParamList*, void* out, int outLen, char* err, int errLen) {
  HWND hwnd = window_.Handle();
  // The handle is cut to 32 bits; when there is no window, 0 is written.
  if (!PutValue32(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hwnd)), out, outLen)) {
    Fail("输出缓冲区不能小于4字节！", err, errLen);
    return 0;
  }
  return 1;
}

int FrameHub::GetMainWndObject(const char*, ParamList*, void* out, int outLen, char* err, int errLen) {
  // The window object is read only while a handle exists; otherwise 0 is written.
  const void* object = window_.Handle() != nullptr ? window_.Object() : nullptr;
  if (!PutValue32(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(object)), out, outLen)) {
    Fail("输出缓冲区不能小于4字节！", err, errLen);
    return 0;
  }
  return 1;
}

int FrameHub::GetWindowColor(const char* command, ParamList*, void* out, int outLen, char* err, int errLen) {
  // The buffer must take the whole 76-byte record.
  if (out == nullptr || outLen < static_cast<int>(sizeof(FrameColors))) {
    Fail("颜色记录缓冲区不能小于76字节！", err, errLen);
    return 0;
  }
  std::memcpy(out, &colors_, sizeof colors_);
  // err (4 bytes): how many of the colours colorref.ini supplied.
  PutValue32(static_cast<uint32_t>(suppliedColors_), err, errLen);
  Log(3, std::string(command) + "：颜色记录76字节，其中" + std::to_string(suppliedColors_) + "项来自colorref.ini。");
  return 1;
}

// out is the address of the caller's pointer variable, and outLen is the byte count to allocate,
// not a buffer size.
int FrameHub::AllocGlobalMemory(const char*, ParamList*, void* out, int outLen, char* err, int errLen) {
  if (out == nullptr) {
    Fail("分配全局内存缺少指针变量的地址！", err, errLen);
    return 0;
  }
  void*& variable = *static_cast<void**>(out);
  // The variable is set to null first, so it holds null after any failure.
  variable = nullptr;
  if (outLen <= 0) {
    Fail("分配全局内存的字节数无效：" + std::to_string(outLen) + "！", err, errLen);
    return 0;
  }
  // Fixed and zero-filled, so the returned pointer is the memory itself.
  variable = ::GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, static_cast<SIZE_T>(outLen));
  if (variable == nullptr) {
    Fail("分配全局内存失败：" + std::to_string(outLen) + "字节！", err, errLen);
    return 0;
  }
  return 1;
}

int FrameHub::FreeGlobalMemory(const char*, ParamList*, void* out, int, char* err, int errLen) {
  if (out == nullptr) {
    Fail("释放全局内存缺少指针变量的地址！", err, errLen);
    return 0;
  }
  void*& variable = *static_cast<void**>(out);
  // A null variable is not an error, so a second free through the same variable does nothing.
  if (variable == nullptr) return 1;  // nothing to free
  // GlobalFree returns null on success; on failure the variable keeps its pointer.
  if (::GlobalFree(variable) != nullptr) {
    Fail("释放全局内存失败！", err, errLen);
    return 0;
  }
  variable = nullptr;
  return 1;
}

// The main window has no key handling of its own: a key-down the host offers goes on to
// the order-window module (F4 brings its ticket up), whose answer decides whether the
// key is consumed. Without that module the key takes its normal way. Keys are never
// written to the log: they include what the user types into password entries.
int FrameHub::ReciveMessage(const char* command, ParamList* params, void*, int, char*, int) {
  // Without the order module this returns 0, so the key takes its normal way.
  if (modules_.Find(bus_name::kPopupOrder) == nullptr) return 0;
  char moduleErr[1024] = "";
  // A nonzero answer from the module means the key is consumed.
  if (Route(false, bus_name::kPopupOrder, command, params, nullptr, 0, moduleErr, sizeof moduleErr)) return 1;
  // Only the module's error text is logged, never the key's items.
  if (moduleErr[0] != '\0') Log(1, std::string(bus_name::kPopupOrder) + "：" + moduleErr);
  return 0;
}

int FrameHub::LogOnly(const char* command, ParamList* params, void*, int, char*, int) {
  std::string line = std::string(command) + "：";
  // Joins all items with "|" after the command name.
  for (int i = 0; i < ParamList::CountOf(params); ++i) line += (i ? "|" : "") + Item(params, i);
  Log(3, line);
  return 1;
}

int FrameHub::Terminate(const char*, ParamList*, void*, int, char*, int) {
  Log(3, "终止接口模块。");
  // Modules are terminated before the window is closed.
  modules_.TerminateAll([this](int level, const std::string& text) { Log(level, text); });
  window_.Close();
  // Unregisters the classes only once no window handle remains, as the destructor does.
  if (window_.Handle() == nullptr) FrameWindow::UnregisterClasses(instance_);
  board_.Clear();
  reloginAsked_ = false;
  // Clears the kept form copy along with the relogin flag.
  std::memset(reloginForm_, 0, sizeof reloginForm_);
  connectStatus_[0] = 0;
  connectStatus_[1] = 0;
  // Clearing this lets a later Initialize run again.
  initialized_ = false;
  return 1;
}
