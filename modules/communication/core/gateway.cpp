/*
 * Runs one back-end connection with its own reading thread. Login connects, sends a login frame,
 * starts Run and waits on answered_ for the answer. Call sends a numbered request and blocks until
 * the thread fills its Pending entry. Send registers an entry whose answer reaches the listener's
 * OnAnswer under the caller's ticket. The thread cuts frames, matches answers to pending_ by frame
 * number, hands each numbered push on once, sends heartbeats and, after a successful login,
 * redials when the connection drops. mutex_ guards phase, pending entries and login data, while
 * writeMutex_ orders writes and closes of the socket.
 */
#include "modules/communication/core/gateway.h"

#include <algorithm>
#include <cstdlib>

#include "modules/communication/core/comm_texts.h"
#include "requests/line_format.h"

namespace comm_core {

namespace {

bool StatusYes(const std::string& line) {
  // The login counts as accepted only when field 4 is Y or y. A '|' is appended to the line before
  // the field is read.
  const std::string status = requests::field((line + "|").c_str(), 4);
  return status == "Y" || status == "y";
}

long NumberField(const std::string& line, int n) {
  // Field numbers of 0 or less read nothing and give 0, which both callers treat as no value.
  if (n <= 0) return 0;
  return std::atol(requests::field(line.c_str(), n).c_str());
}

// Uses milliseconds on the steady clock, so lastSentTicks_ can be an atomic integer written and
// read from different threads.
int64_t Ticks(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

}  // namespace

Gateway::Gateway(int index, std::string name, GatewayListener& listener, GatewayOptions options)
    : index_(index),
      name_(std::move(name)),
      listener_(listener),
      options_(options),
      heartbeatSeconds_(options.heartbeatSeconds > 0 ? options.heartbeatSeconds : 10) {}

Gateway::~Gateway() {
  // The owner stops the gateway before it goes (Terminate). A library being unloaded
  // must not wait for a thread here: the thread is told to end and left to it.
  if (thread_.joinable()) {
    stop_ = true;
    autoReconnect_ = false;
    socket_.Shutdown();
    thread_.detach();
  }
}

bool Gateway::Connected() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return phase_ == Phase::Connected;
}

uint32_t Gateway::LastSequence() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lastSequence_;
}

void Gateway::Report(int status) {
  // The exchange makes each change of status reach the listener once. A repeated Report of the
  // same status stays silent.
  if (reported_.exchange(status) != status) listener_.OnStatus(index_, status);
}

bool Gateway::SendFrame(FrameType type, uint32_t number, const std::string& body) {
  // Every line of a body ends with a line feed; a heartbeat has no body.
  const std::string bytes =
      EncodeFrame(type, number, body.empty() || body.back() == '\n' ? body : body + '\n');
  // writeMutex_ keeps frames from several threads whole on the wire, and it keeps a Close from
  // running in the middle of a write.
  std::lock_guard<std::mutex> lock(writeMutex_);
  if (!socket_.SendAll(bytes.data(), bytes.size())) return false;
  lastSentTicks_ = Ticks(Clock::now());
  return true;
}

bool Gateway::Login(const Endpoint& endpoint, LoginLineMaker makeLine, std::string* statusLine,
                    std::string* error) {
  // Any earlier thread and connection are ended first. autoReconnect_ stays off until
  // HandleLoginAnswer accepts a login, so a failure here never starts redialing.
  StopThread();
  stop_ = false;
  autoReconnect_ = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    endpoint_ = endpoint;
    makeLine_ = std::move(makeLine);
  }
  std::string reason;
  if (!socket_.Connect(endpoint.host, endpoint.port, options_.connectTimeoutMs, &stop_, &reason)) {
    *error = reason;
    return false;
  }
  // connection_ numbers each connection, so Run can tell a drop asked for this one from a drop
  // asked for an earlier one.
  ++connection_;
  auto pending = std::make_shared<Pending>();
  uint32_t number = 0;
  uint32_t sequence = 0;
  LoginLineMaker maker;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    number = nextNumber_++;
    loginNumber_ = number;
    loginPending_ = pending;
    manualLogin_ = true;
    phase_ = Phase::LoggingIn;
    sequence = lastSequence_;
    maker = makeLine_;
  }
  splitter_.Reset();
  lastReceived_ = loginSent_ = Clock::now();
  // The login frame goes out before the reading thread exists. maker is given the highest report
  // number seen so far.
  if (!SendFrame(FrameType::Login, number, maker(sequence))) {
    StopThread();
    *error = text::kSendFailed;
    return false;
  }
  thread_ = std::thread(&Gateway::Run, this);

  std::unique_lock<std::mutex> lock(mutex_);
  // Waits up to loginTimeoutMs for HandleLoginAnswer, Drop or StopThread to mark pending done.
  // Only a real answer sets arrived, so after a drop the pending error is returned instead.
  const bool done = answered_.wait_for(lock, std::chrono::milliseconds(options_.loginTimeoutMs),
                                       [&] { return pending->done; });
  lock.unlock();
  if (!done || !pending->answer.arrived) {
    StopThread();
    *error = done ? pending->answer.error : std::string(text::kLoginTimeout);
    return false;
  }
  *statusLine = pending->answer.lines.empty() ? std::string() : pending->answer.lines[0];
  // A refused login still returns true. The caller learns of the refusal from the status line.
  if (!StatusYes(*statusLine)) StopThread();  // a refused login keeps no connection
  return true;
}

// Blocks the caller until the reading thread fills the entry or timeoutMs passes. On timeout the
// entry is erased, so HandleFrame drops a late answer.
Answer Gateway::Call(const std::string& line, int timeoutMs) {
  Answer answer;
  auto pending = std::make_shared<Pending>();
  uint32_t number = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (phase_ != Phase::Connected) {
      answer.error = text::kNotConnected;
      return answer;
    }
    number = nextNumber_++;
    pending_[number] = pending;
  }
  if (!SendFrame(FrameType::Request, number, line)) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      pending_.erase(number);
    }
    AskDrop();  // the reading thread drops the connection and reconnects
    answer.error = text::kSendFailed;
    return answer;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  if (!answered_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return pending->done; })) {
    pending_.erase(number);
    answer.error = text::kAnswerTimeout;
    return answer;
  }
  return pending->answer;
}

// This is the non-blocking form of Call. The answer, or a failure from Drop or StopThread, reaches
// listener_.OnAnswer with this ticket on the thread that settles it.
bool Gateway::Send(const std::string& line, uint64_t ticket, std::string* error) {
  auto pending = std::make_shared<Pending>();
  pending->async = true;
  pending->ticket = ticket;
  uint32_t number = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (phase_ != Phase::Connected) {
      *error = text::kNotConnected;
      return false;
    }
    number = nextNumber_++;
    pending_[number] = pending;
  }
  if (!SendFrame(FrameType::Request, number, line)) {
    bool stillMine = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stillMine = pending_.erase(number) > 0;
    }
    AskDrop();
    if (!stillMine) return true;  // a drop already answered it through the listener
    *error = text::kSendFailed;
    return false;
  }
  return true;
}

void Gateway::Disconnect() {
  autoReconnect_ = false;
  AskDrop();
}

// Run drops the connection only if this value still equals connection_ when it looks. Run resets
// the value to 0, which means no drop is asked.
void Gateway::AskDrop() { dropAsked_ = connection_.load(); }

void Gateway::Stop() {
  StopThread();
}

void Gateway::StopThread() {
  stop_ = true;
  autoReconnect_ = false;
  // The thread looks at stop_ at least every pollMs and closes nothing after that; the
  // socket is not shut down under it: a shutdown while the thread waits in select() on
  // the same socket has crashed Wine's server (an assertion in its socket polling), which
  // left every program attached to it hanging.
  if (thread_.joinable()) thread_.join();
  {
    std::lock_guard<std::mutex> lock(writeMutex_);
    socket_.Close();
  }
  std::vector<std::pair<uint64_t, Answer>> async;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Once the phase is Idle, Call and Send refuse new requests.
    phase_ = Phase::Idle;
    if (loginPending_) {
      loginPending_->done = true;
      loginPending_->answer.error = text::kClosed;
      loginPending_.reset();
    }
    loginNumber_ = 0;
    // Async entries are collected here and answered after the lock is released, so OnAnswer never
    // runs while mutex_ is held.
    FailPending(text::kClosed, &async);
  }
  answered_.notify_all();
  for (auto& [ticket, answer] : async) listener_.OnAnswer(ticket, std::move(answer));
  reported_ = kStatusDisconnected;  // a closed gateway reports nothing more
}

void Gateway::FailPending(const std::string& reason, std::vector<std::pair<uint64_t, Answer>>* async) {
  for (auto& [number, pending] : pending_) {
    pending->done = true;
    pending->answer.arrived = false;
    pending->answer.error = reason;
    // Only async entries need a listener call. A blocking Call wakes, sees done and returns the
    // error itself.
    if (pending->async) async->emplace_back(pending->ticket, pending->answer);
  }
  pending_.clear();
}

void Gateway::Run() {
  // After Login starts it, only this thread reads the socket and uses splitter_.
  std::vector<char> buffer(65536);
  while (!stop_) {
    if (!socket_.IsOpen()) {
      // Without autoReconnect_ the thread ends once its socket is closed. This is the case before
      // a login is accepted, after Disconnect, and after a refused relogin.
      if (!autoReconnect_) break;
      Reconnect();
      continue;
    }
    // A drop asked for by another thread, for this very connection (one asked for an
    // earlier connection is void).
    const uint32_t asked = dropAsked_.exchange(0);
    if (asked != 0 && asked == connection_.load()) {
      Drop(text::kPeerClosed);
      continue;
    }
    switch (socket_.WaitReadable(options_.pollMs)) {
      case TcpSocket::Wait::Failed:
        Drop(text::kReadFailed);
        continue;
      case TcpSocket::Wait::Readable: {
        const int n = socket_.Receive(buffer.data(), static_cast<int>(buffer.size()));
        if (n <= 0) {
          Drop(n == 0 ? text::kPeerClosed : text::kReadFailed);
          continue;
        }
        lastReceived_ = Clock::now();
        splitter_.Feed(buffer.data(), static_cast<std::size_t>(n));
        FrameHeader header;
        std::string body;
        for (;;) {
          const auto result = splitter_.Next(&header, &body);
          if (result == FrameSplitter::Result::NeedMore) break;
          if (result == FrameSplitter::Result::Broken) {
            Drop(text::kBrokenFrame);
            break;
          }
          HandleFrame(header, body);
          // HandleFrame may have closed the socket after a refused relogin. Frames still in the
          // buffer are then not handled.
          if (!socket_.IsOpen()) break;
        }
        break;
      }
      case TcpSocket::Wait::Timeout:
        break;
    }
    // The timeout and heartbeat checks run after every wait, so they run at least every pollMs.
    if (socket_.IsOpen()) CheckTimers();
  }
}

void Gateway::HandleFrame(const FrameHeader& header, const std::string& body) {
  switch (static_cast<FrameType>(header.type)) {
    case FrameType::Heartbeat:
      return;
    case FrameType::Answer: {
      std::vector<std::string> lines = BodyLines(body);
      // An empty answer body still gets one empty line, so HandleLoginAnswer can always read
      // lines[0].
      if (lines.empty()) lines.emplace_back();
      std::shared_ptr<Pending> pending;
      bool login = false;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // The login answer is matched by loginNumber_ only while logging in, because it has no
        // pending_ entry.
        if (phase_ == Phase::LoggingIn && header.number == loginNumber_) {
          login = true;
        } else {
          auto it = pending_.find(header.number);
          if (it == pending_.end()) return;  // late (given up) or unknown: dropped
          pending = it->second;
          pending_.erase(it);
          pending->answer.arrived = true;
          pending->answer.rows = (header.flags & kFlagRows) != 0;
          pending->answer.lines = std::move(lines);
          pending->done = true;
        }
      }
      // lines is moved from only in the other branch, so it is still whole here.
      if (login) {
        HandleLoginAnswer(lines);
      } else if (pending->async) {
        // An async answer is handed on on this thread. For a blocking Call, the waiting caller is
        // woken and copies the answer itself.
        listener_.OnAnswer(pending->ticket, pending->answer);
      } else {
        answered_.notify_all();
      }
      return;
    }
    case FrameType::Push: {
      std::vector<std::string> lines = BodyLines(body);
      if (lines.empty() || lines[0].empty()) return;
      // Pushes numbered 0 skip the duplicate check and are always passed on. Example: with
      // lastSequence_ at 57, a replayed 55 is dropped, while 58 is passed on and becomes the new
      // mark.
      if (header.number > 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Reports are numbered per account: one already seen (a replay overlapping what
        // arrived before the drop) is not handed on twice.
        if (header.number <= lastSequence_) return;
        lastSequence_ = header.number;
      }
      listener_.OnPush(index_, header.number, lines[0]);
      return;
    }
    default:
      return;  // a frame type the client has no use for
  }
}

void Gateway::HandleLoginAnswer(const std::vector<std::string>& lines) {
  const std::string status = lines[0];
  const bool ok = StatusYes(status);
  const std::string line = status + "|";
  std::shared_ptr<Pending> pending;
  bool manual = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    manual = manualLogin_;
    pending = loginPending_;
    loginPending_.reset();
    loginNumber_ = 0;
    if (ok) {
      phase_ = Phase::Connected;
      const long heartbeat = NumberField(line, options_.loginHeartbeatField);
      // Example: a field value of 30 gives 30-second heartbeats, so 90 seconds of silence drops
      // the line. A value of 0, or of 3600 and above, keeps the previous interval.
      if (heartbeat > 0 && heartbeat < 3600) heartbeatSeconds_ = static_cast<int>(heartbeat);
      // At the first login of the process the account's earlier reports are history that
      // the session's queries cover: only what comes after them is handed on.
      if (!haveSequence_ && options_.loginSequenceField > 0) {
        const long highest = NumberField(line, options_.loginSequenceField);
        if (highest > 0) lastSequence_ = std::max(lastSequence_, static_cast<uint32_t>(highest));
      }
      // Once haveSequence_ is set, later relogins keep the count they already have.
      haveSequence_ = true;
    } else {
      phase_ = Phase::Idle;
    }
  }
  if (ok) {
    autoReconnect_ = true;
    Report(kStatusConnected);
    // Only a relogin made by the thread goes to OnRelogin. A caller of Login reads the status from
    // its own return.
    if (!manual) listener_.OnRelogin(index_, status);
  } else {
    {
      std::lock_guard<std::mutex> lock(writeMutex_);
      socket_.Close();
    }
    if (!manual) {
      // Refused after a drop (password changed elsewhere, account frozen): the user logs
      // in again by hand.
      autoReconnect_ = false;
      Report(kStatusDisconnected);
    }
  }
  // pending is set only for a Login that is still waiting. A relogin's answer has no pending
  // entry.
  if (pending) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      pending->answer.arrived = true;
      pending->answer.lines = lines;
      pending->done = true;
    }
    answered_.notify_all();
  }
}

void Gateway::Drop(const std::string& reason) {
  std::vector<std::pair<uint64_t, Answer>> async;
  std::shared_ptr<Pending> login;
  bool wasConnected = false;
  {
    std::lock_guard<std::mutex> lock(writeMutex_);
    socket_.Close();
  }
  splitter_.Reset();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    wasConnected = phase_ == Phase::Connected;
    phase_ = Phase::Idle;
    login = loginPending_;
    loginPending_.reset();
    loginNumber_ = 0;
    if (login) {
      login->done = true;
      login->answer.error = reason;
    }
    FailPending(reason, &async);
  }
  answered_.notify_all();
  for (auto& [ticket, answer] : async) listener_.OnAnswer(ticket, std::move(answer));
  // A failed attempt while reconnecting leaves the status at "reconnecting".
  if (wasConnected || !autoReconnect_) Report(kStatusDisconnected);
}

void Gateway::Reconnect() {
  Report(kStatusReconnecting);
  // Example: with a first pause of 500 and a maximum of 8000, the waits are 500, 1000, 2000, 4000,
  // 8000, 8000 and so on.
  int pause = options_.reconnectFirstMs;
  while (!stop_ && autoReconnect_) {
    Endpoint endpoint;
    LoginLineMaker maker;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      endpoint = endpoint_;
      maker = makeLine_;
    }
    std::string reason;
    if (maker && socket_.Connect(endpoint.host, endpoint.port, options_.connectTimeoutMs, &stop_, &reason)) {
      ++connection_;
      uint32_t number = 0;
      uint32_t sequence = 0;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        number = nextNumber_++;
        loginNumber_ = number;
        manualLogin_ = false;
        phase_ = Phase::LoggingIn;
        sequence = lastSequence_;
      }
      lastReceived_ = loginSent_ = Clock::now();
      // Once the login frame is sent, control returns to Run. There HandleLoginAnswer or the login
      // timer in CheckTimers decides the outcome.
      if (SendFrame(FrameType::Login, number, maker(sequence))) return;
      std::lock_guard<std::mutex> lock(writeMutex_);
      socket_.Close();
    }
    // Sleep returns false when the gateway is stopped or autoReconnect_ is cleared, which ends the
    // loop.
    if (!Sleep(pause)) return;
    pause = std::min(pause * 2, options_.reconnectMaxMs);
  }
}

void Gateway::CheckTimers() {
  const auto now = Clock::now();
  int heartbeat = 10;
  bool loggingIn = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    heartbeat = heartbeatSeconds_;
    loggingIn = phase_ == Phase::LoggingIn;
  }
  // This timer covers relogins, which have no waiting caller. A manual Login also has its own
  // wait.
  if (loggingIn && now - loginSent_ > std::chrono::milliseconds(options_.loginTimeoutMs)) {
    Drop(text::kLoginTimeout);
    return;
  }
  // Example: with 10-second heartbeats, 30 seconds without any received byte drops the connection.
  if (now - lastReceived_ >= std::chrono::seconds(3 * heartbeat)) {
    Drop(text::kHeartbeatLost);
    return;
  }
  // A heartbeat goes out only after a whole interval with nothing sent, because SendFrame updates
  // lastSentTicks_ for every frame.
  if (Ticks(now) - lastSentTicks_.load() >= heartbeat * 1000LL) {
    if (!SendFrame(FrameType::Heartbeat, 0, std::string())) Drop(text::kSendFailed);
  }
}

bool Gateway::Sleep(int ms) {
  const auto until = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < until) {
    if (stop_ || !autoReconnect_) return false;
    // Sleeps in slices of at most 20 ms, so Stop or Disconnect cuts the pause short quickly.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 20)));
  }
  return !stop_;
}

}  // namespace comm_core
