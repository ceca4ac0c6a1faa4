// HTTP GET and POST that always end within their time limit. WinINet's own timeouts do
// not cover every wait (name resolution, a server that accepts and never answers), so the
// request runs on a worker thread and the caller stops waiting at the deadline; closing
// the request's handles then ends the worker's blocked call.
#pragma once

#include <windows.h>

#include <string>

namespace web {

struct Limits {
  DWORD timeoutMs = 5000;          // the whole request, connection to last byte
  std::size_t maxBytes = 1 << 20;  // a longer answer is refused
};

enum class Outcome {
  Ok,
  Failed,     // no connection, refused, or the server broke off
  HttpError,  // an answer whose status is not 200
  TooLarge,
  TimedOut,
};

struct Response {
  Outcome outcome = Outcome::Failed;
  DWORD status = 0;  // the HTTP status when there was an answer
  std::string body;
};

// While the caller waits, paint messages of its windows are still handled, so that a
// window that shows progress keeps showing it; nothing else is dispatched.
Response Get(const std::string& url, const Limits& limits);
Response Post(const std::string& url, const std::string& contentType, const std::string& body,
              const Limits& limits);

// The system's view of the internet connection.
bool Connected();

// A short text for an outcome, for logs and status lines.
const char* Describe(Outcome outcome);

}  // namespace web
