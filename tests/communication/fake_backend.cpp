/*
 * Stands in for a gateway as a TCP server on 127.0.0.1. Building a Backend binds a port and starts
 * an accept thread that polls the listener every 20 ms, and each accepted socket gets a Connection
 * with its own reader thread. The reader splits the byte stream into frames and stores each one in
 * a shared list under the backend's mutex. It then wakes WaitFor and calls the current handler
 * outside the lock, so the handler may send on its connection. Close only marks a connection; its
 * reader sees the mark within 20 ms and closes the socket. Helper functions build answer, login
 * and push lines and make the fake hub serve a server group that points at two ports.
 */
#include "tests/communication/fake_backend.h"

#include <chrono>
#include <cstring>

#include "bus/bus_value.h"
#include "tests/kit/fake_hub.h"

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
using SocketHandle = SOCKET;
namespace {
void CloseSocket(intptr_t s) { ::closesocket(static_cast<SOCKET>(s)); }
void ShutdownSocket(intptr_t s) { ::shutdown(static_cast<SOCKET>(s), SD_BOTH); }
bool StartNetwork() {
  // The function-local static runs WSAStartup once, and every later call returns the cached
  // result.
  static bool started = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}
using socklen_type = int;
}  // namespace
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
using SocketHandle = int;
namespace {
void CloseSocket(intptr_t s) { ::close(static_cast<int>(s)); }
void ShutdownSocket(intptr_t s) { ::shutdown(static_cast<int>(s), SHUT_RDWR); }
bool StartNetwork() { return true; }
using socklen_type = socklen_t;
}  // namespace
#endif

namespace fake_backend {

namespace {

// Waits until the socket is readable (1) or ms pass (0); -1 when the wait failed.
int Readable(intptr_t s, int ms) {
  fd_set set;
  FD_ZERO(&set);
#if defined(_WIN32)
  FD_SET(static_cast<SOCKET>(s), &set);
#else
  FD_SET(static_cast<int>(s), &set);
#endif
  // Splits milliseconds into seconds and microseconds; for example, 20 becomes {0, 20000}.
  timeval wait{ms / 1000, (ms % 1000) * 1000};
  const int result = ::select(static_cast<int>(s) + 1, &set, nullptr, nullptr, &wait);
  return result > 0 ? 1 : result < 0 ? -1 : 0;
}

}  // namespace

void Connection::Send(comm_core::FrameType type, uint32_t number, const std::string& body, uint8_t flags) {
  SendRaw(comm_core::EncodeFrame(type, number, body, flags));
}

void Connection::SendRaw(const std::string& bytes) {
  // The mutex keeps frames from the test thread and from handlers from interleaving. closed_ is
  // checked under it, so nothing is written once Close has run.
  std::lock_guard<std::mutex> lock(writeMutex_);
  if (closed_) return;
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const int n = ::send(static_cast<SocketHandle>(socket_), bytes.data() + sent,
                         static_cast<int>(bytes.size() - sent), 0);
    // On an error or a zero-byte send, the rest of the bytes are dropped without notice.
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

// The reader closes the socket itself within 20 ms: shutting it down under the reader
// waiting on it has crashed Wine's server.
void Connection::Close() {
  // closed_ stops further sends at once, and closeAsked_ ends the reader, which then closes the
  // socket itself.
  std::lock_guard<std::mutex> lock(writeMutex_);
  closed_ = true;
  closeAsked_ = true;
}

Backend::Backend() { Listen(); }

// Accepting stops first, so no connection is added while the others are being closed. The readers
// are joined outside the lock because they take mutex_ themselves.
Backend::~Backend() {
  StopListening();
  DropAll();
  std::vector<std::unique_ptr<Connection>> connections;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    connections.swap(connections_);
  }
  for (auto& connection : connections) {
    if (connection->reader_.joinable()) connection->reader_.join();
  }
}

void Backend::SetHandler(Handler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  handler_ = std::move(handler);
}

bool Backend::Listen() {
  if (!StartNetwork()) return false;
  const intptr_t s = static_cast<intptr_t>(::socket(AF_INET, SOCK_STREAM, 0));
  int one = 1;
  ::setsockopt(static_cast<SocketHandle>(s), SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&one),
               sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port_));
  if (::bind(static_cast<SocketHandle>(s), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(static_cast<SocketHandle>(s), 16) != 0) {
    CloseSocket(s);
    return false;
  }
  // getsockname reads back the port that was actually bound, which Port() then reports.
  socklen_type length = sizeof address;
  ::getsockname(static_cast<SocketHandle>(s), reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  listener_ = s;
  stopping_ = false;
  acceptor_ = std::thread(&Backend::AcceptLoop, this);
  return true;
}

void Backend::StopListening() {
  stopping_ = true;
  // The acceptor is joined before the listener is closed, so it never waits on a closed socket.
  // The exchange makes sure the listener is closed only once.
  if (acceptor_.joinable()) acceptor_.join();
  const intptr_t s = listener_.exchange(-1);
  if (s != -1) CloseSocket(s);
}

void Backend::AcceptLoop() {
  const intptr_t s = listener_.load();
  while (!stopping_) {
    // The 20 ms wait lets the loop notice stopping_ promptly.
    if (Readable(s, 20) <= 0) continue;
    const intptr_t accepted = static_cast<intptr_t>(::accept(static_cast<SocketHandle>(s), nullptr, nullptr));
    if (accepted == -1) continue;
    auto connection = std::make_unique<Connection>();
    connection->socket_ = accepted;
    Connection* raw = connection.get();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Ids count from 1 in accept order, which matches the connection's position in connections_.
      raw->id_ = static_cast<int>(connections_.size()) + 1;
      connections_.push_back(std::move(connection));
    }
    ++accepted_;
    // The reader starts only after the connection is in the list, so Last and DropAll can already
    // reach it.
    raw->reader_ = std::thread(&Backend::ReadLoop, this, raw);
  }
}

void Backend::ReadLoop(Connection* connection) {
  // Frames with bodies up to 1 MiB are accepted from the client.
  comm_core::FrameSplitter splitter(1u << 20);
  char buffer[65536];
  while (!connection->closeAsked_) {
    const int ready = Readable(connection->socket_, 20);
    if (ready < 0) break;
    if (ready == 0) continue;
    const int n = ::recv(static_cast<SocketHandle>(connection->socket_), buffer, sizeof buffer, 0);
    if (n <= 0) break;
    splitter.Feed(buffer, static_cast<std::size_t>(n));
    Frame frame;
    frame.connection = connection->id_;
    // Every whole frame in the buffer is handled before the next read; a partial frame waits in
    // the splitter.
    while (splitter.Next(&frame.header, &frame.body) == comm_core::FrameSplitter::Result::Frame) {
      Handler handler;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        frames_.push_back(frame);
        // The handler is copied under the lock and called after it is released, so a handler can
        // send or SetHandler can replace it without deadlock.
        handler = handler_;
      }
      changed_.notify_all();
      if (handler) handler(*connection, frame);
    }
  }
  {
    // closed_ is set under the write mutex, so no SendRaw uses the socket once it is being closed.
    std::lock_guard<std::mutex> lock(connection->writeMutex_);
    connection->closed_ = true;
  }
  if (connection->closeAsked_) ShutdownSocket(connection->socket_);  // the client sees the end at once
  CloseSocket(connection->socket_);
  changed_.notify_all();
}

std::vector<Frame> Backend::Frames() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return frames_;
}

std::vector<Frame> Backend::FramesOfType(comm_core::FrameType type) const {
  std::vector<Frame> out;
  for (const Frame& frame : Frames()) {
    if (frame.header.type == static_cast<uint8_t>(type)) out.push_back(frame);
  }
  return out;
}

bool Backend::WaitFor(const std::function<bool(const std::vector<Frame>&)>& predicate) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate is checked under the lock after each new frame or closed connection, with 15
  // seconds as the limit.
  return changed_.wait_for(lock, std::chrono::seconds(15), [&] { return predicate(frames_); });
}

void Backend::DropAll() {
  std::vector<Connection*> open;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Raw pointers stay valid because the connections remain owned by connections_ until the
    // destructor.
    for (auto& connection : connections_) open.push_back(connection.get());
  }
  for (Connection* connection : open) connection->Close();
}

Connection* Backend::Last() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Returns the most recently accepted connection, which may already be closed.
  return connections_.empty() ? nullptr : connections_.back().get();
}

std::string AnswerLine(const std::vector<std::string>& fields) {
  std::string line;
  // Each field is followed by "|", so {"A","Y"} gives "A|Y|", with no trailing newline.
  for (const std::string& field : fields) line += field + "|";
  return line;
}

std::string LoginAnswer(const std::string& session, int heartbeat, int highest) {
  std::vector<std::string> fields = {"A", "T", "0", "Y"};
  // Thirty-one fields, most of them empty. Index 19 is field 20 when counting from 1, as
  // requests::field does.
  fields.resize(31);
  fields[4] = "8001";
  fields[7] = "20250102";
  fields[19] = session;
  fields[26] = std::to_string(heartbeat);
  fields[27] = std::to_string(highest);
  return AnswerLine(fields);
}

std::string PushLine(int sequence, int function, const std::string& data) {
  // Sequence in field 3, function in field 4, data in field 9.
  return "P|8001|" + std::to_string(sequence) + "|" + std::to_string(function) + "|20250102|10:00:00|0||" +
         data + "|";
}

void ServeServerGroup(FakeHub& hub, login_core::ServerGroupRecord* group, int tradingPort, int quotePort) {
  std::strcpy(group->tradingHost, "127.0.0.1");
  group->tradingPort = tradingPort;
  std::strcpy(group->quoteHost, "127.0.0.1");
  group->quotePort = quotePort;
  // Every _GetServerGroup call copies *group into the address given in item 1. Changes made to
  // group after this setup therefore reach the module on its next call.
  hub.Module("_GlobalData")
      .Always("_GetServerGroup", Answer::Do([group](const BusCall& call) {
        std::memcpy(BusToPointer<void*>(call.Item(1).c_str()), group, sizeof *group);
        return 1;
      }))
      .Always("_SetLoginInfo", Answer::Returns(1));
}

}  // namespace fake_backend
