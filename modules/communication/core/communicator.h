// The communication module "_Communication": the trading and the quote gateway, each a
// Gateway with its own thread; the bus commands the host sends; the records the back end
// pushes and the delayed replies, kept in arrival order until the host fetches them with
// "_ReceiveComData". Blocks that travel to the host (records, reply blocks) are made on
// the host's thread when it asks, from the hub's global memory.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "bus/contracts/communication_commands.h"
#include "bus/module_bus.h"
#include "modules/communication/core/gateway.h"
#include "modules/communication/core/login_lines.h"
#include "requests/request_record.h"

namespace comm_core {

inline constexpr int kTradingIndex = 0;
inline constexpr int kQuoteIndex = 1;
inline constexpr int kCertPolicyEntries = 16;
inline constexpr int kCertPolicyEntrySize = 140;

// One entry of the certificate policy "_GetCertPolicy" hands out.
struct CertPolicyEntry {
  int32_t type = 0;
  int32_t needsPassword = 0;
  std::string name;  // at most 131 bytes, at entry offset 8
};

struct CommOptions {
  GatewayOptions trading;
  GatewayOptions quote;
  int requestTimeoutMs = 30000;
  // Quotes waiting for the host at most; newer quotes are dropped beyond it (reports and
  // replies never are).
  std::size_t maxQueuedQuotes = 20000;
  // Notices of a waiting record not yet answered by a fetch at most (the host's message
  // queue has a limit).
  int maxOutstandingNotices = 1000;
  std::vector<CertPolicyEntry> certPolicy;
  std::string pushModule = "_Carvost";  // replyModule of pushed records
};

// What the module needs of the platform.
class CommPlatform {
 public:
  virtual ~CommPlatform() = default;
  // Called on the thread that sent "_Initialize" (the host's user-interface thread).
  virtual void Initialized() {}
  // A record waits for "_ReceiveComData" (the host's thread message 1224). Any thread.
  virtual void RecordWaiting() = 0;
};

class Communicator : public GatewayListener {
 public:
  explicit Communicator(CommPlatform& platform, CommOptions options = DefaultOptions());
  ~Communicator() override;
  Communicator(const Communicator&) = delete;
  Communicator& operator=(const Communicator&) = delete;

  static CommOptions DefaultOptions();

  ModuleBus& Bus() { return bus_; }
  int Handle(const char* command, ParamList* params, void* out, int outLen, char* err, int errLen);

  Gateway& TradingGateway() { return trading_; }
  Gateway& QuoteGateway() { return quote_; }
  std::size_t Queued() const;

  // GatewayListener
  void OnStatus(int gateway, int status) override;
  void OnPush(int gateway, uint32_t sequence, const std::string& line) override;
  void OnAnswer(uint64_t ticket, Answer answer) override;
  void OnRelogin(int gateway, const std::string& statusLine) override;

 private:
  struct Received {
    requests::RequestRecord* record = nullptr;  // a delayed reply's record; null for a push
    Answer answer;
    std::string line;  // a pushed line
    bool quote = false;
    std::string gateway;  // the gateway a delayed request went to
  };
  static int Dispatch(void* self, const char* command, ParamList* params, void* out, int outLen,
                      char* err, int errLen);
  int Initialize(ParamList* params, char* err, int errLen);
  int LoginTrading(ParamList* params, void* out, int outLen, char* err, int errLen);
  int LoginQuote(ParamList* params, void* out, int outLen, char* err, int errLen);
  int DoFunction(bool secondCommand, ParamList* params, char* err, int errLen);
  int ReceiveComData(void* out, int outLen, char* err, int errLen);
  int GetCertPolicy(ParamList* params, char* err, int errLen);
  int Disconnect(ParamList* params, char* err, int errLen);
  int Terminate();

  bool GroupEndpoint(bool tradingGateway, Endpoint* endpoint, char* err, int errLen);
  Gateway& GatewayFor(const std::string& requestLine);
  const std::string& MacAddress();
  requests::LineBlock* MakeReplyBlock(const Answer& answer);
  requests::RequestRecord* MakePushRecord(const std::string& line);
  void NoteWaiting();
  void FreeHeldRecords();
  // Hands a session code that an automatic login brought to the global-data module (on
  // the host's thread, where bus calls belong).
  void PassOnSessionCode();
  // A request line built with an earlier session code of this process gets the current one.
  std::string WithCurrentSession(const std::string& line);

  CommPlatform& platform_;
  CommOptions options_;
  ModuleBus bus_;
  Gateway trading_;
  Gateway quote_;

  std::atomic<comm::ConnectionStatusCallback> statusCallback_{nullptr};
  std::atomic<comm::LineCallback> lineCallback_{nullptr};
  std::atomic<int32_t> requestNumber_{0};
  std::atomic<uint64_t> nextTicket_{1};
  std::atomic<int> outstandingNotices_{0};

  mutable std::mutex mutex_;  // guards what follows
  std::deque<Received> received_;
  std::size_t queuedQuotes_ = 0;
  // Delayed requests by ticket, with the gateway each went to.
  std::map<uint64_t, std::pair<requests::RequestRecord*, std::string>> waiting_;
  TradingLogin login_;  // what a reconnection logs in with
  std::string sessionCode_;
  std::vector<std::string> earlierSessionCodes_;
  bool sessionCodeToPass_ = false;
  std::string mac_;
};

}  // namespace comm_core
