/*
 * Speaks the framed line protocol to a server as a test trading or quote client. Every frame it
 * reads goes through ReceiveOne, which records push lines, the highest push number in
 * lastSequence, and heartbeat numbers. Await and WaitPushes pick answers by their request number.
 * Answers that arrive for other requests are parked in early_ so a later Await can still find
 * them. Send numbers each request from nextNumber and, when asked, adds the session code from the
 * last Login plus the account and password.
 */
#include "tests/backend/server/test_client.h"

#include <chrono>

#include "vocabulary/request_fields.h"

namespace backend_test {

using backend::FrameType;
using backend::LineReader;
using backend::LineWriter;

// Trimmed, so spaces around Y still count as success.
bool Answer::ok() const { return LineReader(status).trimmed(vocabulary::reply_field::kStatus) == "Y"; }

std::string Answer::field(int n) const { return LineReader(status).text(n); }

int Pushed::function() const {
  return static_cast<int>(LineReader(line).integer(vocabulary::request_field::kFunction));
}

namespace {

Answer AnswerOf(const backend::ReceivedFrame& frame) {
  Answer a;
  a.number = frame.header.number;
  a.flags = frame.header.flags;
  const auto lines = backend::splitLines(frame.body);
  if (!lines.empty()) a.status = std::string(lines[0]);
  // The first body line is the status and each later line becomes a row, so an empty body gives an
  // empty status and no rows.
  for (std::size_t i = 1; i < lines.size(); ++i) a.rows.emplace_back(lines[i]);
  return a;
}

}  // namespace

bool TestClient::Connect(int port) { return client_.connect("127.0.0.1", port); }

bool TestClient::ReceiveOne(backend::ReceivedFrame* frame, int timeoutMs) {
  if (!client_.receive(frame, timeoutMs)) return false;
  if (frame->header.type == FrameType::Push) {
    for (std::string_view line : backend::splitLines(frame->body)) {
      // One push frame may carry several lines; each line is stored on its own, tagged with the
      // frame number.
      pushes.push_back({frame->header.number, std::string(line)});
    }
    // Keeps only the highest number seen, even if frames arrive out of order.
    if (frame->header.number > lastSequence) lastSequence = frame->header.number;
  } else if (frame->header.type == FrameType::Heartbeat) {
    heartbeats.push_back(frame->header.number);
  }
  return true;
}

std::string TestClient::Login(const std::string& id, const std::string& pw, int64_t last) {
  account = id;
  password = pw;
  LineWriter w;
  w.add("T").add("00-11").add("F1").add(id).add(pw).add("6.0.0.1").add("0").add("").add(static_cast<long long>(last));
  // Login draws from the same number sequence as requests, so its answer is matched like any
  // other.
  const uint32_t number = nextNumber++;
  if (!client_.send(FrameType::Login, number, w.str() + "\n")) return "";
  Answer answer;
  if (!Await(number, &answer)) return "";
  // Kept for later requests sent with header set.
  session = LineReader(answer.status).trimmed(vocabulary::login_reply::kSessionCode);
  return answer.status;
}

std::string TestClient::QuoteLogin() {
  const uint32_t number = nextNumber++;
  if (!client_.send(FrameType::Login, number, "Q|00-11|F1|6.0.0.1||\n")) return "";
  Answer answer;
  return Await(number, &answer) ? answer.status : "";
}

uint32_t TestClient::Send(int function, const std::vector<std::string>& items, bool header) {
  const uint32_t number = nextNumber++;
  LineWriter w;
  w.add("R").add("00-11").add(static_cast<long long>(number)).add(function);
  if (header) w.add(session).add("F1").add(account).add(password);
  for (const std::string& item : items) w.add(item);
  // The send result is ignored; a failed send shows up as Await timing out.
  client_.send(FrameType::Request, number, w.str() + "\n");
  return number;
}

bool TestClient::Await(uint32_t number, Answer* answer, int timeoutMs) {
  // Answers parked by earlier waits are checked first, since they will not be received again.
  for (auto it = early_.begin(); it != early_.end(); ++it) {
    if (it->number == number) {
      *answer = *it;
      early_.erase(it);
      return true;
    }
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    backend::ReceivedFrame frame;
    // The time left shrinks each round, so a steady stream of pushes or heartbeats cannot stretch
    // the wait past timeoutMs.
    if (left.count() <= 0 || !ReceiveOne(&frame, static_cast<int>(left.count()))) return false;
    if (frame.header.type != FrameType::Answer) continue;
    const Answer a = AnswerOf(frame);
    if (a.number == number) {
      *answer = a;
      return true;
    }
    early_.push_back(a);
  }
}

Answer TestClient::Request(int function, const std::vector<std::string>& items, bool header) {
  Answer answer;
  // If Await times out, the answer stays default with an empty status, so ok() is false.
  Await(Send(function, items, header), &answer);
  return answer;
}

bool TestClient::WaitPushes(std::size_t count, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // count is the total of pushes recorded so far, including ones gathered earlier, not a number of
  // new pushes.
  while (pushes.size() < count) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    backend::ReceivedFrame frame;
    if (left.count() <= 0 || !ReceiveOne(&frame, static_cast<int>(left.count()))) return false;
    // Answers met while waiting are parked for a later Await rather than dropped.
    if (frame.header.type == FrameType::Answer) early_.push_back(AnswerOf(frame));
  }
  return true;
}

}  // namespace backend_test
