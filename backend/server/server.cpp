/*
 * Runs the TCP server on one asio event loop: the trading, quote and admin ports feed frames to
 * the engine, whose Effects are split into records for the group committer and into answers,
 * pushes and drops for an outbox. Each outbox item carries the submission number it depends on and
 * is delivered only after the committer reports that number durable, a report that reaches the
 * loop through asio::post. As a result a trading or admin client is not shown a change before the
 * store has written it. Quote-port answers and quote pushes skip this wait: quote pushes go out
 * from the tick timer, while heartbeats and silence checks run once a second. Connection state is
 * handled on the loop's thread, and the committer's callbacks and stop only post into it.
 */
#include "backend/server/server.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <asio.hpp>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <spdlog/spdlog.h>

#include "backend/core/wire.h"
#include "backend/server/admin.h"
#include "backend/server/crypt_hasher.h"
#include "backend/server/gbk.h"
#include "backend/server/group_commit.h"
#include "backend/server/sqlite_store.h"
#include "vocabulary/push_fields.h"
#include "vocabulary/request_fields.h"

namespace backend {

namespace {

using asio::ip::tcp;
using Steady = std::chrono::steady_clock;

enum class PortKind { Trading = 0, Quote = 1, Admin = 2 };

// 32 << 20 is 33554432 bytes of unsent output.
constexpr std::size_t kMaxBuffered = 32u << 20;  // a client that reads nothing is dropped
// A connection survives 16 bad requests; on the 17th the handler returns false and read closes it.
constexpr int kMaxProtocolErrors = 16;
// After the third refused login, the refusal is written and the connection is then closed.
constexpr int kMaxFailedLogins = 3;

// Per-socket state held by shared_ptr, so asio handlers keep it alive after close removes it from
// connections.
struct Connection {
  Connection(asio::io_context& io, uint64_t id_, PortKind kind_)
      : socket(io), id(id_), kind(kind_), reader(kMaxClientBody) {}
  tcp::socket socket;
  uint64_t id;
  PortKind kind;
  FrameReader reader;
  std::array<char, 4096> buffer{};
  // outgoing collects bytes while writing is on the wire; startWrite swaps the two so that only
  // one async_write runs at a time.
  std::string outgoing;
  std::string writing;
  bool writeActive = false;
  // Closes the socket as soon as everything queued has been written.
  bool closeAfterWrite = false;
  // Once closed is set, send and startWrite do nothing, and a second close returns at once.
  bool closed = false;
  SessionInfo session;
  bool quoteLoggedIn = false;
  bool registered = false;  // receives its account's pushes
  bool adminAuthed = false;
  int64_t lastSent = 0;     // highest push sequence sent
  int failedLogins = 0;
  int protocolErrors = 0;
  // Contract indices this quote connection subscribes to, mirrored in quoteSubscribers.
  std::vector<int> quotes;
  // lastReceived drives the silence check and lastWrite the heartbeat interval.
  Steady::time_point lastReceived = Steady::now();
  Steady::time_point lastWrite = Steady::now();
  std::string peer;
};

// An answer or push waiting until the changes it reports are durable.
struct Pending {
  // Frame is an answer for one connection; Push is a report routed by account; LoginDone is a
  // login answer followed by the missed reports; Drop disconnects every connection of an account.
  enum Kind { Frame, Push, LoginDone, Drop } kind = Frame;
  // The submission number that must be durable first; any number at or below committed is
  // deliverable.
  uint64_t batch = 0;
  uint64_t connection = 0;
  std::string frame;
  PushOut push;
  std::string account;
  // lastSequence is the client's last seen report, and upTo is the account's sequence at login,
  // which bounds the replay.
  int64_t lastSequence = 0;
  int64_t upTo = 0;
  // Whether the login succeeded.
  bool ok = false;
};

// Builds the text from random bytes read one at a time with getrandom, falling back to rand for a
// byte that could not be read; 16 bytes give 32 hex characters.
std::string randomHex(int bytes) {
  std::string out;
  unsigned char b = 0;
  for (int i = 0; i < bytes; ++i) {
    if (getrandom(&b, 1, 0) != 1) b = static_cast<unsigned char>(std::rand());
    char text[4];
    std::snprintf(text, sizeof text, "%02x", b);
    out += text;
  }
  return out;
}

// The whole text goes out in one write call, and a short write counts as a failure. The mode
// applies only when the file is created.
bool writeFile(const std::string& path, const std::string& text, mode_t mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

}  // namespace

// ---- the simulated clock ----

bool parseStart(const std::string& text, int64_t* seconds) {
  // Reads a four-digit year, a two-digit month and a two-digit day, then the time after a space,
  // all as local time; mktime normalises out-of-range fields rather than rejecting them.
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  if (std::sscanf(text.c_str(), "%4d%2d%2d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) != 6) return false;
  std::tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  // -1 lets mktime decide whether daylight saving time applies.
  t.tm_isdst = -1;
  const time_t v = std::mktime(&t);
  if (v == static_cast<time_t>(-1)) return false;
  *seconds = static_cast<int64_t>(v);
  return true;
}

// A non-positive speed becomes 1, and an empty or unparsable start becomes the real current time.
ScaledClock::ScaledClock(const std::string& start, double speed)
    : realStart_(Steady::now()), speed_(speed > 0 ? speed : 1) {
  if (start.empty() || !parseStart(start, &startSeconds_)) startSeconds_ = static_cast<int64_t>(std::time(nullptr));
}

Now ScaledClock::now() const {
  const double elapsed = std::chrono::duration<double>(Steady::now() - realStart_).count();
  // Simulated time is the start plus the real elapsed seconds times the speed, truncated; for
  // example, speed 60 after 2.5 real seconds gives the start plus 150.
  const time_t t = static_cast<time_t>(startSeconds_ + static_cast<int64_t>(elapsed * speed_));
  // The date text and seconds of day are recomputed only when the simulated second changes.
  if (t == cachedSecond_) return cached_;
  std::tm local{};
  localtime_r(&t, &local);
  char date[16];
  std::snprintf(date, sizeof date, "%04d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  cachedSecond_ = t;
  // Seconds of the day; for example, 09:30:05 gives 34205.
  cached_ = {date, local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec};
  return cached_;
}

// ---- the server ----

struct Server::Impl {
  // options is declared before clock, so clock is built from the options already moved in; io is
  // declared before the timers and signal set that need it.
  explicit Impl(ServerOptions o)
      : options(std::move(o)), clock(options.clockStart, options.clockSpeed), tickTimer(io), beatTimer(io),
        signals(io) {}

  ServerOptions options;
  asio::io_context io;
  ScaledClock clock;
  CryptHasher hasher;
  std::unique_ptr<SqliteStore> store;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<GroupCommitter> committer;
  std::vector<std::unique_ptr<tcp::acceptor>> acceptors;
  asio::steady_timer tickTimer;
  asio::steady_timer beatTimer;
  asio::signal_set signals;
  // connections owns the live connections by id. byAccount lists each account's registered trading
  // connections and must lose an id whenever close or a new login removes it.
  std::unordered_map<uint64_t, std::shared_ptr<Connection>> connections;
  std::unordered_map<std::string, std::vector<uint64_t>> byAccount;
  // Indexed by contract: the subscribing quote connections, and a flag that keeps each contract in
  // dirtyQuotes at most once until flushQuotes runs.
  std::vector<std::vector<uint64_t>> quoteSubscribers;
  std::vector<char> quoteDirty;
  std::vector<int> dirtyQuotes;
  // Waiting items in submission order, taken only from the front, so a later item never overtakes
  // an earlier one.
  std::deque<Pending> outbox;
  uint64_t nextId = 1;
  // submitted is the number of the last submission handed to the committer; committed is the
  // highest number reported durable.
  uint64_t submitted = 0;
  uint64_t committed = 0;
  bool failed = false;
  bool stopping = false;
  // The operator's reply delay; it applies to answers through answer only, not to pushes.
  int delayMs = 0;
  std::string adminToken;
  Steady::time_point lastStep = Steady::now();
  int lockFd = -1;

  bool open(std::string* error, int* ports);
  void accept(std::size_t index, PortKind kind);
  void read(const std::shared_ptr<Connection>& c);
  bool handle(const std::shared_ptr<Connection>& c, const FrameHeader& h, const std::string& body);
  bool handleTrading(const std::shared_ptr<Connection>& c, const FrameHeader& h, const std::string& body);
  bool handleQuote(const std::shared_ptr<Connection>& c, const FrameHeader& h, const std::string& body);
  bool handleAdmin(const std::shared_ptr<Connection>& c, const FrameHeader& h, const std::string& body);
  uint64_t apply(Effects& effects);
  void enqueue(Pending p);
  void committedUpTo(uint64_t n);
  void deliver(Pending& p);
  void deliverPush(const PushOut& push);
  void send(const std::shared_ptr<Connection>& c, const std::string& bytes);
  void answer(const std::shared_ptr<Connection>& c, std::string bytes);
  void startWrite(const std::shared_ptr<Connection>& c);
  void close(const std::shared_ptr<Connection>& c);
  void tick();
  void heartbeat();
  void flushQuotes();
  void shutdown();
  void drainThenStop(int attempts);
  // An answer that waits for everything submitted so far.
  Pending answerFrame(uint64_t connection, std::string bytes) {
    Pending p;
    p.kind = Pending::Frame;
    // Tied to the latest submission, so the answer is not sent before earlier requests' changes
    // are durable.
    p.batch = submitted;
    p.connection = connection;
    p.frame = std::move(bytes);
    return p;
  }
  std::shared_ptr<Connection> find(uint64_t id) {
    auto it = connections.find(id);
    return it == connections.end() ? nullptr : it->second;
  }
};

bool Server::Impl::open(std::string* error, int* ports) {
  ::mkdir(options.dataDir.c_str(), 0755);
  // The order matters: the lock is taken before the database is opened, the engine is loaded
  // before its contract count sizes the quote tables, and the committer exists before any port
  // accepts connections. The lock's descriptor stays in lockFd until the Server is destroyed.
  lockFd = ::open((options.dataDir + "/lock").c_str(), O_RDWR | O_CREAT, 0644);
  if (lockFd < 0 || flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
    *error = "another server uses " + options.dataDir;
    return false;
  }
  store = std::make_unique<SqliteStore>(options.dataDir + "/backend.db");
  if (!store->ok()) {
    *error = store->error();
    return false;
  }
  engine = std::make_unique<Engine>(clock, hasher, options.engine);
  engine->load(*store);
  engine->setStore(store.get());
  if (!engine->initialised()) {
    Effects effects;
    engine->initialise(effects);
    if (options.demoAccount) {
      std::string ignored;
      engine->createAccount("8001", "888888", "模拟账户", 100000000, effects, &ignored);
      // The demo account, notice and marquee are created only in a new database.
      engine->setNotice("欢迎使用模拟交易。\n本环境的行情与成交均为模拟，不构成任何投资建议。", effects);
      engine->setMarquee("模拟交易环境：行情与成交均为模拟", effects);
    }
    std::string writeError;
    // A new database's first records are written directly, because the committer does not exist
    // yet.
    if (!store->write(effects.records, &writeError)) {
      *error = writeError;
      return false;
    }
    spdlog::info("new database in {} (trading day {})", options.dataDir, engine->tradingDay());
  }
  quoteSubscribers.assign(engine->reference().contracts().size(), {});
  quoteDirty.assign(engine->reference().contracts().size(), 0);
  // Both callbacks run on the committer's thread and only post into io, so committedUpTo and the
  // failure handling run on the loop's thread.
  committer = std::make_unique<GroupCommitter>(
      *store, [this](uint64_t n) { asio::post(io, [this, n] { committedUpTo(n); }); },
      [this](const std::string& message) {
        asio::post(io, [this, message] {
          spdlog::critical("the database refused a write ({}); stopping without acknowledging it", message);
          failed = true;
          // failed also stops enqueue and committedUpTo from delivering anything, so what waits in
          // outbox is never sent.
          io.stop();
        });
      });

  // Index i of wanted, ports and acceptors is PortKind value i.
  const int wanted[3] = {options.tradingPort, options.quotePort, options.adminPort};
  for (int i = 0; i < 3; ++i) {
    const auto kind = static_cast<PortKind>(i);
    asio::error_code ec;
    // The admin port always binds to loopback, whatever --host says.
    const auto address = asio::ip::make_address(kind == PortKind::Admin ? "127.0.0.1" : options.host, ec);
    if (ec) {
      *error = "bad listening address " + options.host;
      return false;
    }
    auto acceptor = std::make_unique<tcp::acceptor>(io);
    const tcp::endpoint endpoint(address, static_cast<unsigned short>(wanted[i]));
    acceptor->open(endpoint.protocol(), ec);
    // Each step runs only if the previous one succeeded, so ec holds the first failure.
    if (!ec) acceptor->set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor->bind(endpoint, ec);
    if (!ec) acceptor->listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
      *error = "cannot listen on port " + std::to_string(wanted[i]) + ": " + ec.message();
      return false;
    }
    // The bound port, so a requested 0 is reported as the port the system chose.
    ports[i] = acceptor->local_endpoint().port();
    acceptors.push_back(std::move(acceptor));
  }
  // A new admin token is made at every start; an admin connection must send it before any command.
  adminToken = randomHex(16);
  // Mode 0600 applies when the file is new.
  writeFile(options.dataDir + "/admin.token", adminToken + "\n", 0600);
  writeFile(options.dataDir + "/server.ports",
            "trading " + std::to_string(ports[0]) + "\nquote " + std::to_string(ports[1]) + "\nadmin " +
                std::to_string(ports[2]) + "\n",
            0644);
  // One accept is armed per port before the loop runs.
  for (std::size_t i = 0; i < acceptors.size(); ++i) accept(i, static_cast<PortKind>(i));
  Effects effects;
  // One tick without a market step runs before the loop starts, and its effects go through apply
  // like any other.
  engine->tick(effects, false);
  apply(effects);
  spdlog::info("listening: trading {} quote {} admin {} (trading day {}, status {})", ports[0], ports[1], ports[2],
               engine->tradingDay(), engine->tradeStatus());
  return true;
}

// Each call arms one accept with a new Connection and the next id. The handler re-arms it, so
// every port keeps one accept outstanding until its acceptor is closed.
void Server::Impl::accept(std::size_t index, PortKind kind) {
  auto c = std::make_shared<Connection>(io, nextId++, kind);
  acceptors[index]->async_accept(c->socket, [this, index, kind, c](const asio::error_code& ec) {
    if (ec) {
      // operation_aborted comes from shutdown closing the acceptor; other errors retry unless the
      // server is stopping.
      if (ec != asio::error::operation_aborted && !stopping) accept(index, kind);
      return;
    }
    asio::error_code ignored;
    c->socket.set_option(tcp::no_delay(true), ignored);
    const auto remote = c->socket.remote_endpoint(ignored);
    c->peer = remote.address().to_string() + ":" + std::to_string(remote.port());
    // On top of binding to loopback, any admin peer that is not loopback is closed without being
    // registered.
    if (kind == PortKind::Admin && !remote.address().is_loopback()) {
      c->socket.close(ignored);
    } else {
      // Only accepted connections enter connections, where heartbeat, shutdown and the hooks see
      // them.
      connections[c->id] = c;
      spdlog::debug("connection {} from {} on the {} port", c->id, c->peer,
                    kind == PortKind::Trading ? "trading" : kind == PortKind::Quote ? "quote" : "admin");
      read(c);
    }
    accept(index, kind);
  });
}

void Server::Impl::read(const std::shared_ptr<Connection>& c) {
  c->socket.async_read_some(asio::buffer(c->buffer), [this, c](const asio::error_code& ec, std::size_t n) {
    if (ec) {
      close(c);
      return;
    }
    c->lastReceived = Steady::now();
    // feed appends the received bytes to the reader, and next yields complete frames one at a time
    // while keeping a partial frame for the next read.
    c->reader.feed(c->buffer.data(), n);
    FrameHeader header;
    std::string body;
    for (;;) {
      const FrameReader::Result r = c->reader.next(&header, &body);
      if (r == FrameReader::Result::NeedMore) break;
      // A bad header cannot be resynchronised, so the connection is closed.
      if (r == FrameReader::Result::Error) {
        spdlog::warn("connection {} ({}): unacceptable frame header; closed", c->id, c->peer);
        close(c);
        return;
      }
      if (!handle(c, header, body)) {
        spdlog::warn("connection {} ({}): frame type {} not accepted here; closed", c->id, c->peer,
                     static_cast<int>(header.type));
        close(c);
        return;
      }
      // A handler that closed the connection or set closeAfterWrite ends reading: frames still in
      // the reader are dropped and no new read is armed.
      if (c->closed || c->closeAfterWrite) return;
    }
    // The next read is armed only after every complete frame has been handled.
    read(c);
  });
}

// Heartbeats only refresh lastReceived, which read has already done; every other frame goes to the
// handler for the connection's port.
bool Server::Impl::handle(const std::shared_ptr<Connection>& c, const FrameHeader& h, const std::string& body) {
  if (h.type == FrameType::Heartbeat) return true;
  switch (c->kind) {
    case PortKind::Trading: return handleTrading(c, h, body);
    case PortKind::Quote: return handleQuote(c, h, body);
    case PortKind::Admin: return handleAdmin(c, h, body);
  }
  // Reached for no PortKind value.
  return false;
}

namespace {

// The single line of a login or request body; empty when the body is not one line.
bool singleLine(const std::string& body, std::string* line) {
  // Requires exactly one line, at most kLineMax long and free of NUL bytes; line is written only
  // on success.
  const std::vector<std::string_view> lines = splitLines(body);
  if (lines.size() != 1 || lines[0].size() > kLineMax || lines[0].find('\0') != std::string_view::npos) {
    return false;
  }
  *line = std::string(lines[0]);
  return true;
}

// Fields in order: A, function 0, the frame number, N, an empty field and the message. Its "A|0|"
// prefix is what handleTrading counts as a protocol error.
std::string badRequest(uint32_t number) {
  LineWriter w;
  w.add("A").add("0").add(static_cast<long long>(number)).add("N").add("").add("请求格式错误");
  return w.str() + "\n";
}

}  // namespace

bool Server::Impl::handleTrading(const std::shared_ptr<Connection>& c, const FrameHeader& h,
                                 const std::string& body) {
  std::string line;
  if (h.type == FrameType::Login) {
    if (!singleLine(body, &line)) {
      // A malformed login still gets an answer through the outbox before the error count decides
      // whether the connection stays open.
      ++c->protocolErrors;
      enqueue(answerFrame(c->id, frame(FrameType::Answer, h.number, badRequest(h.number))));
      return c->protocolErrors <= kMaxProtocolErrors;
    }
    Effects effects;
    LoginResult result = engine->loginTrading(line, c->peer, effects);
    Pending p;
    p.kind = Pending::LoginDone;
    p.connection = c->id;
    p.ok = result.ok;
    p.frame = frame(FrameType::Answer, h.number, result.reply.body());
    if (result.ok) {
      // A connection that logs in as another account stops getting the first one's reports.
      if (c->registered && c->session.account != result.account) {
        // The connection leaves the previous account's list, and lastSent resets so the new
        // account's replay starts from that account's own numbers.
        auto& list = byAccount[c->session.account];
        list.erase(std::remove(list.begin(), list.end(), c->id), list.end());
        c->registered = false;
        c->lastSent = 0;
      }
      c->session.connection = c->id;
      c->session.account = result.account;
      c->session.sessionCode = result.sessionCode;
      p.account = result.account;
      p.lastSequence = result.lastSequence;
      // upTo freezes the account's sequence at login, so the replay covers reports up to this
      // point and later reports arrive as live pushes.
      p.upTo = engine->findAccount(result.account)->sequence;
      spdlog::info("connection {} ({}): account {} logged in, last sequence {}", c->id, c->peer, result.account,
                   result.lastSequence);
    } else {
      // Counted against kMaxFailedLogins when the refusal is delivered.
      ++c->failedLogins;
      spdlog::info("connection {} ({}): login refused", c->id, c->peer);
    }
    // The login's effects are submitted first, so p.batch covers them.
    p.batch = apply(effects);
    enqueue(std::move(p));
    return true;
  }
  // Only Login and Request frames are accepted on the trading port.
  if (h.type != FrameType::Request) return false;
  if (!singleLine(body, &line)) {
    ++c->protocolErrors;
    enqueue(answerFrame(c->id, frame(FrameType::Answer, h.number, badRequest(h.number))));
    return c->protocolErrors <= kMaxProtocolErrors;
  }
  Effects effects;
  const Reply reply = engine->handle(c->session, line, effects);
  // An engine reply whose status begins with function 0, as badRequest's does, also counts as a
  // protocol error.
  if (reply.status.compare(0, 4, "A|0|") == 0) ++c->protocolErrors;
  const uint64_t batch = apply(effects);
  Pending p;
  p.kind = Pending::Frame;
  p.batch = batch;
  p.connection = c->id;
  // The rows flag is set when the reply has rows after its status.
  p.frame = frame(FrameType::Answer, h.number, reply.body(), reply.rowsFollow ? kFlagRows : 0);
  enqueue(std::move(p));
  return c->protocolErrors <= kMaxProtocolErrors;
}

// Quote answers and pushes are sent at once instead of through the outbox, because nothing here
// submits records.
bool Server::Impl::handleQuote(const std::shared_ptr<Connection>& c, const FrameHeader& h,
                               const std::string& body) {
  std::string line;
  if (h.type == FrameType::Login) {
    // A malformed quote login closes the connection without an answer.
    if (!singleLine(body, &line)) return false;
    const Reply reply = engine->loginQuote(line);
    // The login counts as accepted when the reply's status contains a Y field.
    c->quoteLoggedIn = reply.status.find("|Y|") != std::string::npos;
    send(c, frame(FrameType::Answer, h.number, reply.body()));
    return true;
  }
  if (h.type != FrameType::Request) return false;
  if (!singleLine(body, &line)) {
    ++c->protocolErrors;
    send(c, frame(FrameType::Answer, h.number, badRequest(h.number)));
    return c->protocolErrors <= kMaxProtocolErrors;
  }
  namespace rf = vocabulary::request_field;
  namespace qi = vocabulary::quote_item;
  const LineReader request(line);
  const int function = static_cast<int>(request.integer(rf::kFunction));
  const std::string number = request.text(rf::kRequestNumber);
  auto reply = [&](bool ok, const std::string& message) {
    LineWriter w;
    w.add("A").add(function).add(number).add(ok ? "Y" : "N").add("").add(message);
    send(c, frame(FrameType::Answer, h.number, w.str() + "\n"));
  };
  if (!c->quoteLoggedIn) {
    reply(false, "请先登录");
    return true;
  }
  if (function != vocabulary::function_no::kRegisterQuotes) {
    reply(false, "该网关不支持此功能");
    return true;
  }
  const std::vector<int> wanted = engine->parseQuoteList(request.text(qi::kContractList));
  // Flag 2 adds to the current subscriptions; any other flag replaces them, after this connection
  // is removed from each old contract's list.
  if (request.trimmed(qi::kFlag) != "2") {
    for (int q : c->quotes) {
      auto& subscribers = quoteSubscribers[q];
      subscribers.erase(std::remove(subscribers.begin(), subscribers.end(), c->id), subscribers.end());
    }
    c->quotes.clear();
  }
  for (int q : wanted) {
    // A contract is listed once per connection.
    if (std::find(c->quotes.begin(), c->quotes.end(), q) != c->quotes.end()) continue;
    c->quotes.push_back(q);
    quoteSubscribers[q].push_back(c->id);
  }
  reply(true, "");
  // Each requested contract's current quote follows the answer, including contracts that were
  // already subscribed.
  for (int q : wanted) send(c, frame(FrameType::Push, 0, engine->quoteLine(q)));
  return true;
}

bool Server::Impl::handleAdmin(const std::shared_ptr<Connection>& c, const FrameHeader& h,
                               const std::string& body) {
  // Only Command frames made of a single line are accepted; anything else closes the admin
  // connection.
  if (h.type != FrameType::Command) return false;
  std::string line;
  if (!singleLine(body, &line)) return false;
  const LineReader command(line);
  std::vector<std::string> words;
  // LineReader fields are numbered from 1.
  for (int n = 1; n <= command.count(); ++n) words.push_back(command.text(n));
  auto status = [](bool ok) { return std::string("A|C|0|") + (ok ? "Y" : "N") + "|\n"; };
  if (!c->adminAuthed) {
    // The first command must be exactly auth followed by the token. Any other first command is
    // answered N, and the false return closes the connection.
    c->adminAuthed = words.size() == 2 && words[0] == "auth" && words[1] == adminToken;
    send(c, frame(FrameType::Answer, h.number, status(c->adminAuthed)));
    return c->adminAuthed;
  }
  AdminHooks hooks;
  // A negative delay becomes 0, which turns the delay off in answer.
  hooks.delayReplies = [this](int ms) { delayMs = ms < 0 ? 0 : ms; };
  hooks.sessions = [this] {
    std::vector<std::string> lines;
    for (const auto& [id, conn] : connections) {
      // One line per connection: id, peer, then the port with the account or the number of
      // contracts.
      lines.push_back(std::to_string(id) + " " + conn->peer + " " +
                      (conn->kind == PortKind::Trading ? "trading " + conn->session.account
                       : conn->kind == PortKind::Quote ? "quote " + std::to_string(conn->quotes.size()) + " contracts"
                                                       : std::string("admin")));
    }
    return lines;
  };
  hooks.stats = [this] {
    return std::vector<std::string>{"transactions " + std::to_string(committer->transactions()),
                                    "submissions " + std::to_string(submitted),
                                    "connections " + std::to_string(connections.size()),
                                    "waiting " + std::to_string(outbox.size())};
  };
  Effects effects;
  AdminResult result = runAdmin(*engine, words, effects, hooks);
  // The command is logged after conversion to UTF-8.
  spdlog::info("operator: {} -> {}", gbkToUtf8(line), result.ok ? "done" : "refused");
  std::string out = status(result.ok);
  for (const std::string& l : result.lines) out += l + "\n";
  Pending p;
  p.kind = Pending::Frame;
  // The answer waits until the command's changes are durable.
  p.batch = apply(effects);
  p.connection = c->id;
  p.frame = frame(FrameType::Answer, h.number, out, result.lines.empty() ? 0 : kFlagRows);
  enqueue(std::move(p));
  return true;
}

// Records are submitted only when there are some, so submitted moves only with real writes. Every
// push and drop still gets the latest submitted number, which keeps it behind earlier changes even
// when this call wrote nothing.
uint64_t Server::Impl::apply(Effects& effects) {
  if (!effects.records.empty()) submitted = committer->submit(std::move(effects.records));
  for (PushOut& push : effects.pushes) {
    Pending p;
    p.kind = Pending::Push;
    p.batch = submitted;
    p.push = std::move(push);
    enqueue(std::move(p));
  }
  for (const std::string& account : effects.dropAccounts) {
    Pending p;
    p.kind = Pending::Drop;
    p.batch = submitted;
    p.account = account;
    enqueue(std::move(p));
  }
  // Indices outside the contract table are ignored, and each contract enters dirtyQuotes once
  // until flushQuotes clears its flag.
  for (int q : effects.quotes) {
    if (q >= 0 && q < static_cast<int>(quoteDirty.size()) && !quoteDirty[q]) {
      quoteDirty[q] = 1;
      dirtyQuotes.push_back(q);
    }
  }
  return submitted;
}

// Delivers at once only when nothing waits and the batch is already durable; otherwise the item
// joins the queue, so order holds even for items that are already durable. After a failed write,
// nothing is delivered or queued.
void Server::Impl::enqueue(Pending p) {
  if (failed) return;
  if (outbox.empty() && p.batch <= committed) {
    deliver(p);
  } else {
    outbox.push_back(std::move(p));
  }
}

// Delivers from the front while items are covered; for example, committed 5 with batches 3, 5 and
// 7 delivers the first two and keeps 7 waiting.
void Server::Impl::committedUpTo(uint64_t n) {
  committed = n;
  while (!failed && !outbox.empty() && outbox.front().batch <= committed) {
    Pending p = std::move(outbox.front());
    outbox.pop_front();
    deliver(p);
  }
}

void Server::Impl::deliver(Pending& p) {
  switch (p.kind) {
    case Pending::Frame:
      // An answer for a connection that has since closed is dropped.
      if (auto c = find(p.connection)) answer(c, std::move(p.frame));
      return;
    case Pending::Push:
      deliverPush(p.push);
      return;
    case Pending::LoginDone: {
      auto c = find(p.connection);
      if (!c) return;
      send(c, p.frame);
      if (!p.ok) {
        // Only a refusal that reaches the limit closes the connection, after the refusal has been
        // written.
        if (c->failedLogins >= kMaxFailedLogins) {
          c->closeAfterWrite = true;
          startWrite(c);
        }
        return;
      }
      // Every report the client has not seen, then the live ones.
      int64_t last = p.lastSequence;
      // The reports pushesAfter returns between lastSequence and upTo are sent as pushes numbered
      // by their sequence.
      for (const auto& [sequence, line] : engine->pushesAfter(p.account, p.lastSequence, p.upTo)) {
        send(c, frame(FrameType::Push, static_cast<uint32_t>(sequence), line));
        last = sequence;
      }
      // max never lowers lastSent, so pushes already sent are not repeated.
      c->lastSent = std::max(c->lastSent, last);
      // Registration happens only after the replay, so live pushes that follow are checked against
      // what was replayed.
      if (!c->registered) {
        c->registered = true;
        byAccount[p.account].push_back(c->id);
      }
      return;
    }
    case Pending::Drop: {
      auto it = byAccount.find(p.account);
      if (it == byAccount.end()) return;
      // The loop runs over a copy because send can close a connection, and close edits byAccount.
      for (uint64_t id : std::vector<uint64_t>(it->second)) {
        auto c = find(id);
        if (!c) continue;
        LineWriter w;
        w.add("P").add(p.account).add("0").add(vocabulary::push_kind::kConnectionInterrupted);
        w.add(engine->tradingDay()).add("").add("0").add("").add("服务器断开了连接");
        send(c, frame(FrameType::Push, 0, w.str()));
        c->closeAfterWrite = true;
        startWrite(c);
      }
      return;
    }
  }
}

// A push with a positive sequence reaches each registered connection at most once, and only if it
// is newer than that connection's lastSent; sequence 0 pushes are never filtered. An empty account
// means every registered trading connection, and the frame is built once for the first recipient.
void Server::Impl::deliverPush(const PushOut& push) {
  std::string bytes;
  auto to = [&](const std::shared_ptr<Connection>& c) {
    if (!c->registered) return;
    if (push.sequence > 0) {
      if (push.sequence <= c->lastSent) return;
      c->lastSent = push.sequence;
    }
    if (bytes.empty()) bytes = frame(FrameType::Push, static_cast<uint32_t>(push.sequence), push.line);
    send(c, bytes);
  };
  if (push.account.empty()) {
    for (const auto& [id, c] : connections) {
      if (c->kind == PortKind::Trading) to(c);
    }
    return;
  }
  auto it = byAccount.find(push.account);
  if (it == byAccount.end()) return;
  for (uint64_t id : it->second) {
    if (auto c = find(id)) to(c);
  }
}

void Server::Impl::answer(const std::shared_ptr<Connection>& c, std::string bytes) {
  if (delayMs <= 0) {
    send(c, bytes);
    return;
  }
  // The timer keeps itself alive through its handler's capture; send skips the connection if it
  // closed during the delay.
  auto timer = std::make_shared<asio::steady_timer>(io, std::chrono::milliseconds(delayMs));
  timer->async_wait([this, c, timer, bytes = std::move(bytes)](const asio::error_code&) { send(c, bytes); });
}

// Appends to the queue and starts a write if none is running. Past kMaxBuffered, the connection is
// closed and the bytes are dropped.
void Server::Impl::send(const std::shared_ptr<Connection>& c, const std::string& bytes) {
  if (c->closed) return;
  c->outgoing += bytes;
  if (c->outgoing.size() > kMaxBuffered) {
    spdlog::warn("connection {} ({}) reads too slowly; closed", c->id, c->peer);
    close(c);
    return;
  }
  startWrite(c);
}

// With nothing queued, a pending closeAfterWrite closes the connection here, after the last write
// has finished.
void Server::Impl::startWrite(const std::shared_ptr<Connection>& c) {
  if (c->closed || c->writeActive) return;
  if (c->outgoing.empty()) {
    if (c->closeAfterWrite) close(c);
    return;
  }
  // The swap hands the queued bytes to writing, which must stay unchanged until async_write
  // completes.
  c->writing.swap(c->outgoing);
  c->outgoing.clear();
  c->writeActive = true;
  c->lastWrite = Steady::now();
  asio::async_write(c->socket, asio::buffer(c->writing), [this, c](const asio::error_code& ec, std::size_t) {
    c->writeActive = false;
    c->writing.clear();
    // The empty write buffer gives its memory back only after it has grown past 16384 bytes.
    if (c->writing.capacity() > 16384) c->writing.shrink_to_fit();
    if (ec) {
      close(c);
      return;
    }
    startWrite(c);
  });
}

// Removes the connection from connections, from its account's list and from every quote list;
// handlers that still hold the shared_ptr then see closed and do nothing.
void Server::Impl::close(const std::shared_ptr<Connection>& c) {
  if (c->closed) return;
  c->closed = true;
  asio::error_code ignored;
  c->socket.shutdown(tcp::socket::shutdown_both, ignored);
  c->socket.close(ignored);
  connections.erase(c->id);
  if (c->registered) {
    auto& list = byAccount[c->session.account];
    list.erase(std::remove(list.begin(), list.end(), c->id), list.end());
  }
  for (int q : c->quotes) {
    auto& subscribers = quoteSubscribers[q];
    subscribers.erase(std::remove(subscribers.begin(), subscribers.end(), c->id), subscribers.end());
  }
  spdlog::debug("connection {} ({}) closed", c->id, c->peer);
}

// Ticks the engine every time but steps the market only once quoteIntervalMs has passed since the
// last step, then sends the dirty quotes before re-arming the timer.
void Server::Impl::tick() {
  if (stopping) return;
  const auto now = Steady::now();
  bool step = false;
  if (options.quoteIntervalMs > 0 && now - lastStep >= std::chrono::milliseconds(options.quoteIntervalMs)) {
    step = true;
    lastStep = now;
  }
  Effects effects;
  engine->tick(effects, step);
  apply(effects);
  flushQuotes();
  // The market steps no more often than the timer ticks.
  const int interval = options.quoteIntervalMs > 0 ? std::min(options.tickMs, options.quoteIntervalMs) : options.tickMs;
  // For example, tickMs 100 and quoteIntervalMs 50 give a 50 ms timer.
  tickTimer.expires_after(std::chrono::milliseconds(interval));
  tickTimer.async_wait([this](const asio::error_code& ec) {
    // A timer cancelled by shutdown ends the chain.
    if (!ec) tick();
  });
}

// Clears every dirty flag, including those of unsubscribed contracts, and sends one shared frame
// per contract with its quote as it stands now.
void Server::Impl::flushQuotes() {
  for (int q : dirtyQuotes) {
    quoteDirty[q] = 0;
    const auto& subscribers = quoteSubscribers[q];
    if (subscribers.empty()) continue;
    const std::string bytes = frame(FrameType::Push, 0, engine->quoteLine(q));
    // The loop runs over a copy because send may close a subscriber, and close edits this list.
    for (uint64_t id : std::vector<uint64_t>(subscribers)) {
      if (auto c = find(id)) send(c, bytes);
    }
  }
  dirtyQuotes.clear();
}

// Runs every second. It closes connections silent for more than three heartbeat intervals and
// sends a heartbeat to those idle for at least one interval with nothing queued or in flight; for
// example, heartbeatSeconds 10 closes a connection after 30 s of silence.
void Server::Impl::heartbeat() {
  if (stopping) return;
  const auto now = Steady::now();
  const auto interval = std::chrono::seconds(options.engine.heartbeatSeconds);
  std::vector<std::shared_ptr<Connection>> all;
  // A snapshot, because close erases from connections.
  for (const auto& [id, c] : connections) all.push_back(c);
  for (const auto& c : all) {
    // Silence is measured from the last received bytes, so a client's heartbeats keep its
    // connection open.
    if (now - c->lastReceived > 3 * interval) {
      spdlog::info("connection {} ({}) silent for three heartbeats; closed", c->id, c->peer);
      close(c);
    } else if (now - c->lastWrite >= interval && !c->writeActive && c->outgoing.empty()) {
      send(c, frame(FrameType::Heartbeat, 0, ""));
    }
  }
  beatTimer.expires_after(std::chrono::seconds(1));
  beatTimer.async_wait([this](const asio::error_code& ec) {
    if (!ec) heartbeat();
  });
}

// Stops accepting, cancels the timers and signals, tells registered trading clients the server is
// closing, and marks every connection to close once its output is written.
void Server::Impl::shutdown() {
  if (stopping) return;
  stopping = true;
  spdlog::info("stopping");
  asio::error_code ignored;
  for (auto& a : acceptors) a->close(ignored);
  tickTimer.cancel();
  beatTimer.cancel();
  signals.cancel(ignored);
  std::vector<std::shared_ptr<Connection>> all;
  for (const auto& [id, c] : connections) all.push_back(c);
  for (const auto& c : all) {
    if (c->kind == PortKind::Trading && c->registered) {
      LineWriter w;
      w.add("P").add(c->session.account).add("0").add(vocabulary::push_kind::kConnectionInterrupted);
      w.add(engine->tradingDay()).add("").add("0").add("").add("服务器关闭");
      send(c, frame(FrameType::Push, 0, w.str()));
    }
    c->closeAfterWrite = true;
    startWrite(c);
  }
  // The clients get what is written to them (at most two seconds); whatever still waits
  // for the disk is written by the committer's stop.
  drainThenStop(40);
}

// Polls every 50 ms; with 40 attempts io stops after about two seconds, or sooner once every
// connection has closed.
void Server::Impl::drainThenStop(int attempts) {
  if (connections.empty() || attempts <= 0) {
    io.stop();
    return;
  }
  auto timer = std::make_shared<asio::steady_timer>(io, std::chrono::milliseconds(50));
  timer->async_wait([this, timer, attempts](const asio::error_code&) { drainThenStop(attempts - 1); });
}

Server::Server(ServerOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

// The committer's stop writes what is still pending before the lock is released.
Server::~Server() {
  if (impl_->committer) impl_->committer->stop();
  if (impl_->lockFd >= 0) ::close(impl_->lockFd);
}

bool Server::open(std::string* error) { return impl_->open(error, ports_); }

bool Server::failed() const { return impl_->failed; }

void Server::run() {
  Impl& s = *impl_;
  s.signals.add(SIGINT);
  s.signals.add(SIGTERM);
  s.signals.async_wait([&s](const asio::error_code& ec, int) {
    if (!ec) s.shutdown();
  });
  s.tick();
  s.heartbeat();
  s.io.run();
  // Once the loop has ended, any pending submissions are written.
  s.committer->stop();
}

// Posted so that shutdown runs on the loop's thread.
void Server::stop() {
  asio::post(impl_->io, [this] { impl_->shutdown(); });
}

}  // namespace backend
