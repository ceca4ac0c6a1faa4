// testmods\SessionFakes.dll: the test kit's fake communication, global-data and login
// modules served to the real hub. ModelDll.ini lists the library three times; each link
// answers the next of the three bus names, so that one fake hub inside the library
// answers all of them and records one sequence of calls. The back end behind the fakes
// answers a whole bootstrap successfully; the login module fills the form with the
// scenario's entries. Every call is written to the process's calls file as it returns.
//
// The blocks the fakes hand out go to the host and come back to the real hub's
// "_FreeGlobalMemory" (both allocate with GlobalAlloc); the fakes therefore live until
// the process ends, since their hub would free those blocks a second time.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bus/bus_texts.h"
#include "bus/bus_value.h"
#include "bus/error_text.h"
#include "bus/param_list.h"
#include "session/session_records.h"
#include "tests/kit/bootstrap_replies.h"
#include "tests/kit/fake_communication.h"
#include "tests/kit/fake_global_data.h"
#include "tests/kit/fake_hub.h"
#include "tests/win32/session_process/session_scenario.h"
#include "vocabulary/request_fields.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

namespace scenario = session_scenario;
using kit::Reply;

// The trading login's reply: a login like yesterday's, nothing to change or confirm.
std::string TradingReply() {
  namespace lr = vocabulary::login_reply;
  const std::map<int, std::string> fields = {
      {lr::kBackEndVersion, "6.0"},       {lr::kTradingDay, scenario::kBackEndDay},
      {lr::kLastLoginDate, scenario::kBackEndDay}, {lr::kSettlementRequired, "0"},
      {lr::kNoticeFlag, "0"},             {lr::kPasswordStates, "00"},
      {lr::kSessionCode, "S0001"}};
  std::string line = "A|B|0|Y";
  for (int n = lr::kFirstUnpacked; n < lr::kFirstUnpacked + lr::kUnpackedCount; ++n) {
    auto it = fields.find(n);
    line += "|" + (it != fields.end() ? it->second : std::string());
  }
  return line;
}

// What the bootstrap asks of the back end, answered successfully; the newest version
// is the client's own, so the update check goes on quietly.
void ScriptBackEnd(kit::FakeCommunication& comm) {
  std::string version = "A|B|C|Y|0|ok|" QUORVEL_CLIENT_VERSION;
  for (int field = 8; field < vocabulary::version_reply::kReleaseNotes; ++field) version += "|";
  comm.Script("查询版本信息", Reply{.lines = {version + "|说明|"}});
  kit::ScriptReferenceData(comm);
  comm.tradingLogins = {TradingReply()};
  comm.quoteLogins = {"A|B|C|Y|0|登录成功|"};
}

std::string ProgramDirectory() {
  char path[MAX_PATH] = "";
  ::GetModuleFileNameA(nullptr, path, sizeof path);
  std::string text = path;
  return text.substr(0, text.find_last_of('\\'));
}

struct Fakes {
  FakeHub hub;
  kit::FakeCommunication comm{hub};
  kit::FakeGlobalData data{hub};
  const char* names[3] = {kit::FakeCommunication::kName, kit::FakeGlobalData::kName, "_Login"};
  int linked = 0;
  BusEntry frame = nullptr;  // the real hub's DoDataTransfer
  std::FILE* calls = nullptr;
  std::vector<std::string> loginItems;  // what the host gave the login window
  int loginWindows = 0;
  HWND window = nullptr;

  Fakes() {
    ScriptBackEnd(comm);
    // The batch-relation table's lock is the global-data module's critical section, as
    // in the real module (a zero-filled one would never be entered).
    ::InitializeCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(data.set->batchRelations.lock));
    hub.Module("_Login").On("_CreateWindow", Answer::Do([this](const BusCall& c) { return LoginWindow(c); }));
    const std::string path = ProgramDirectory() + "\\" + scenario::kCallsFilePrefix +
                             std::to_string(::GetCurrentProcessId()) + ".txt";
    calls = std::fopen(path.c_str(), "wb");
    if (calls != nullptr) {
      std::fprintf(calls, "%s\t%s\n", scenario::kCommandLineMark, ::GetCommandLineA());
      std::fflush(calls);
    }
  }

  // The login window, as the user fills it: the first time with the login's password,
  // afterwards (a relogin's form) with the relogin's.
  int LoginWindow(const BusCall& c) {
    if (c.out == nullptr || c.outLen < static_cast<int>(session::kLoginFormSize)) return 0;
    if (loginWindows++ == 0) loginItems = c.Items();
    auto* form = static_cast<session::LoginForm*>(c.out);
    std::memset(form, 0, sizeof *form);
    std::strcpy(form->accountId, scenario::kAccount);
    std::strcpy(form->tradePassword, loginWindows == 1 ? scenario::kPassword : scenario::kReloginPassword);
    std::strcpy(form->loginFormCode, scenario::kFormCode);
    std::strcpy(form->certType, "0");
    std::strcpy(form->serverGroupHead + 68, "127.0.0.1");
    return 1;
  }

  void Write(const char* target, const char* command, int result, ParamList* params) {
    if (calls == nullptr || std::strcmp(command, "_ReceiveComData") == 0) return;  // the pump's polling
    std::string line = std::string(target ? target : "") + "\t" + command + "\t" + std::to_string(result);
    const bool request = std::strcmp(command, "_DoFunction") == 0 || std::strcmp(command, "_SADoFunction") == 0;
    if (request && !comm.sent.empty()) {
      line += "\t" + comm.sent.back().name;
    } else {
      for (int i = 0; i < ParamList::CountOf(params); ++i) line += std::string("\t") + params->Item(i);
    }
    std::fprintf(calls, "%s\n", line.c_str());
    std::fflush(calls);
  }

  // Asks the login module for a form through the hub, as a relogin menu does, and hands
  // it to the hub.
  void AskRelogin() {
    static session::LoginForm form;  // in the image: its address fits the bus's texts
    ParamList items(10);
    for (const std::string& item : loginItems) items.Add(item.c_str());
    char err[1024] = "";
    if (!frame("_Login", "_CreateWindow", &items, &form, sizeof form, err, sizeof err)) return;
    ParamList relogin(10);
    relogin.AddInt(AddressToBus(&form));
    frame(bus_name::kHub, "_Relogin", &relogin, nullptr, 0, err, sizeof err);
  }
};

Fakes* g_fakes = nullptr;

LRESULT CALLBACK FakesWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == scenario::kAskRelogin && g_fakes != nullptr) {
    g_fakes->AskRelogin();
    return 0;
  }
  return ::DefWindowProcA(hwnd, message, wParam, lParam);
}

void CreateFakesWindow(Fakes& fakes) {
  const auto instance = reinterpret_cast<HINSTANCE>(&__ImageBase);
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = &FakesWindowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = scenario::kFakesWindowClass;
  ::RegisterClassA(&windowClass);
  fakes.window = ::CreateWindowExA(0, scenario::kFakesWindowClass, "session fakes", WS_POPUP, 0, 0, 0, 0,
                                   nullptr, nullptr, instance, nullptr);
}

int Link(ParamList* params, void* out, int outLen, char* err, int errLen) {
  if (g_fakes == nullptr) {
    g_fakes = new Fakes;  // lives until the process ends (see above)
    CreateFakesWindow(*g_fakes);
  }
  Fakes& fakes = *g_fakes;
  if (fakes.linked >= 3 || ParamList::CountOf(params) < 4) {
    CopyErrorText("SessionFakes: every bus name is linked", err, errLen);
    return 0;
  }
  fakes.frame = BusToPointer<BusEntry>(params->Item(1));
  const char* name = fakes.names[fakes.linked++];
  if (out != nullptr && outLen > 0) {
    std::strncpy(static_cast<char*>(out), name, static_cast<std::size_t>(outLen) - 1);
    static_cast<char*>(out)[outLen - 1] = '\0';
  }
  return 1;
}

int Serve(bool second, const char* target, const char* command, ParamList* params, void* out, int outLen,
           char* err, int errLen) {
  if (command != nullptr && std::strcmp(command, bus_name::kCreateDllLink) == 0)
    return Link(params, out, outLen, err, errLen);
  if (g_fakes == nullptr || command == nullptr) return 0;
  const int result = (second ? FakeHub::SAEntry() : FakeHub::Entry())(target, command, params, out, outLen, err,
                                                                       errLen);
  g_fakes->Write(target, command, result, params);
  return result;
}

}  // namespace

extern "C" __declspec(dllexport) int BUS_CALL DoDataTransfer(const char* target, const char* command,
                                                             ParamList* params, void* out, int outLen, char* err,
                                                             int errLen) {
  return Serve(false, target, command, params, out, outLen, err, errLen);
}

extern "C" __declspec(dllexport) int BUS_CALL SADoDataTransfer(const char* target, const char* command,
                                                               ParamList* params, void* out, int outLen,
                                                               char* err, int errLen) {
  return Serve(true, target, command, params, out, outLen, err, errLen);
}
