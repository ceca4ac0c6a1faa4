// Dlls\Communication.dll: the module's one Communicator, the notice to the host's
// user-interface thread (thread message 1224 for every record that waits), and the
// settings of Config\Common\Communication.ini:
//   [Communication]
//   RequestTimeoutSeconds=30   how long "_DoFunction" waits for an answer
//   ConnectTimeoutSeconds=5    how long a connection attempt may take
//   [CertPolicy]
//   Count=1, Type1=1, Password1=1, Name1=文件证书   the certificate policy
#include <windows.h>

#include <atomic>
#include <string>

#include "bus/module_bus.h"
#include "messages/messages.h"
#include "modules/communication/core/communicator.h"

namespace {

class Win32CommPlatform : public comm_core::CommPlatform {
 public:
  void Initialized() override {
    // A thread gets its message queue with its first window call: made here, so that no
    // notice posted before the host's first message loop is lost.
    MSG message;
    ::PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
    uiThread_ = ::GetCurrentThreadId();
  }
  void RecordWaiting() override {
    if (DWORD thread = uiThread_.load()) ::PostThreadMessageA(thread, messages::thread::kFetchPush, 0, 0);
  }

 private:
  std::atomic<DWORD> uiThread_{0};
};

std::string ProgramDirectory() {
  char path[MAX_PATH] = "";
  ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string directory(path);
  const std::size_t slash = directory.find_last_of("\\/");
  return slash == std::string::npos ? std::string(".") : directory.substr(0, slash);
}

comm_core::CommOptions ReadOptions() {
  comm_core::CommOptions options = comm_core::Communicator::DefaultOptions();
  const std::string ini = ProgramDirectory() + "\\Config\\Common\\Communication.ini";
  const UINT request = ::GetPrivateProfileIntA("Communication", "RequestTimeoutSeconds", 30, ini.c_str());
  const UINT connect = ::GetPrivateProfileIntA("Communication", "ConnectTimeoutSeconds", 5, ini.c_str());
  if (request > 0 && request < 3600) options.requestTimeoutMs = static_cast<int>(request) * 1000;
  if (connect > 0 && connect < 600) {
    options.trading.connectTimeoutMs = options.quote.connectTimeoutMs = static_cast<int>(connect) * 1000;
  }
  const int count = static_cast<int>(::GetPrivateProfileIntA("CertPolicy", "Count", -1, ini.c_str()));
  if (count >= 0) {
    options.certPolicy.clear();
    for (int i = 1; i <= count && i <= comm_core::kCertPolicyEntries; ++i) {
      const std::string n = std::to_string(i);
      comm_core::CertPolicyEntry entry;
      entry.type = static_cast<int32_t>(::GetPrivateProfileIntA("CertPolicy", ("Type" + n).c_str(), 0, ini.c_str()));
      entry.needsPassword =
          static_cast<int32_t>(::GetPrivateProfileIntA("CertPolicy", ("Password" + n).c_str(), 0, ini.c_str()));
      char name[132] = "";
      ::GetPrivateProfileStringA("CertPolicy", ("Name" + n).c_str(), "", name, sizeof name, ini.c_str());
      entry.name = name;
      options.certPolicy.push_back(entry);
    }
  }
  return options;
}

Win32CommPlatform g_platform;
comm_core::Communicator g_communicator(g_platform, ReadOptions());

}  // namespace

BUS_EXPORT_ENTRIES(g_communicator.Bus())
