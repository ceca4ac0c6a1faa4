/*
 * Runs one HTTP GET or POST on a worker thread while the calling thread waits, up to the deadline,
 * for the worker's completion event. A heap-allocated Job carries the request in and the Response
 * out, and holds a two-count reference count so that whichever thread finishes last deletes it. On
 * timeout the caller marks the job abandoned and closes its WinINet session handle, which ends the
 * worker's blocked call. The session handle is handed over under the job's lock, so exactly one
 * side closes it.
 */
#include "webclient/web_fetch.h"

#include <wininet.h>

namespace web {
namespace {

// Shared between the caller and the worker; the last of the two to let go frees it.
struct Job {
  // One reference belongs to the calling thread and one to the worker; each drops its own through
  // Release.
  LONG references = 2;
  CRITICAL_SECTION lock;
  HANDLE done = nullptr;
  HINTERNET session = nullptr;  // closed by whoever gets it first
  // Set under the lock by a caller that gave up, so that a worker which has not yet stored its
  // session closes that session itself.
  bool abandoned = false;
  std::string url, contentType, body;
  bool post = false;
  Limits limits;
  Response response;

  // A manual-reset event stays signaled once set, so a wait that starts after the worker has
  // finished still sees it.
  Job() { ::InitializeCriticalSection(&lock); done = ::CreateEventA(nullptr, TRUE, FALSE, nullptr); }
  ~Job() {
    ::CloseHandle(done);
    ::DeleteCriticalSection(&lock);
  }
};

void Release(Job* job) {
  // Only the thread whose decrement reaches zero deletes the job, so neither side touches it after
  // its own Release.
  if (::InterlockedDecrement(&job->references) == 0) delete job;
}

void CloseSession(Job* job) {
  ::EnterCriticalSection(&job->lock);
  // The handle is taken and cleared under the lock, so when both threads get here only the first
  // one closes it and the second sees null.
  HINTERNET session = job->session;
  job->session = nullptr;
  ::LeaveCriticalSection(&job->lock);
  if (session) ::InternetCloseHandle(session);
}

// Splits http://host[:port]/path for a POST, which WinINet wants in parts.
bool SplitUrl(const std::string& url, std::string* host, INTERNET_PORT* port, std::string* path,
              bool* secure) {
  URL_COMPONENTSA parts{};
  parts.dwStructSize = sizeof parts;
  // Fixed buffers: InternetCrackUrlA fails when a part does not fit, and SplitUrl then returns
  // false and the POST is never sent.
  char hostName[256] = {}, urlPath[2048] = {}, extra[1024] = {};
  parts.lpszHostName = hostName;
  parts.dwHostNameLength = sizeof hostName;
  parts.lpszUrlPath = urlPath;
  parts.dwUrlPathLength = sizeof urlPath;
  parts.lpszExtraInfo = extra;
  parts.dwExtraInfoLength = sizeof extra;
  if (!::InternetCrackUrlA(url.c_str(), 0, 0, &parts)) return false;
  *host = hostName;
  *port = parts.nPort;
  *path = std::string(urlPath) + extra;
  *secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  return true;
}

void Run(Job* job) {
  Response& response = job->response;
  HINTERNET session = ::InternetOpenA("Quorvel", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  // When no session opens, the response keeps its default outcome, Failed.
  if (!session) return;
  ::EnterCriticalSection(&job->lock);
  // The flag is read and the session stored under one lock, so a caller that times out either
  // finds the handle to close or has already told the worker to close it.
  const bool abandoned = job->abandoned;
  if (!abandoned) job->session = session;
  ::LeaveCriticalSection(&job->lock);
  if (abandoned) {
    ::InternetCloseHandle(session);
    return;
  }
  DWORD timeout = job->limits.timeoutMs;
  // The same limit goes to each WinINet timeout; these do not cover every wait, so the caller's
  // deadline still applies.
  for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT,
                       INTERNET_OPTION_RECEIVE_TIMEOUT}) {
    ::InternetSetOptionA(session, option, &timeout, sizeof timeout);
  }
  // Always fetches from the server, stores nothing in the cache, sends no cookies and never shows
  // dialogs.
  const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                      INTERNET_FLAG_PRAGMA_NOCACHE | INTERNET_FLAG_NO_COOKIES |
                      INTERNET_FLAG_NO_UI;
  HINTERNET connection = nullptr;
  HINTERNET request = nullptr;
  if (!job->post) {
    request = ::InternetOpenUrlA(session, job->url.c_str(), nullptr, 0, flags, 0);
  } else {
    std::string host, path;
    INTERNET_PORT port = 0;
    bool secure = false;
    if (SplitUrl(job->url, &host, &port, &path, &secure)) {
      // HTTPS uses the same HTTP service; only the request's INTERNET_FLAG_SECURE flag differs.
      connection = ::InternetConnectA(session, host.c_str(), port, nullptr, nullptr,
                                      INTERNET_SERVICE_HTTP, 0, 0);
    }
    if (connection) {
      request = ::HttpOpenRequestA(connection, "POST", path.c_str(), nullptr, nullptr, nullptr,
                                   flags | (secure ? INTERNET_FLAG_SECURE : 0), 0);
    }
    if (request) {
      const std::string headers = "Content-Type: " + job->contentType + "\r\n";
      // WinINet takes the body as a non-const pointer, hence the cast; a failed send drops the
      // request, so the outcome stays Failed.
      if (!::HttpSendRequestA(request, headers.c_str(), static_cast<DWORD>(headers.size()),
                              const_cast<char*>(job->body.data()),
                              static_cast<DWORD>(job->body.size()))) {
        ::InternetCloseHandle(request);
        request = nullptr;
      }
    }
  }
  if (request) {
    DWORD status = 0, length = sizeof status;
    // If the status cannot be read it stays 0, and a complete body then counts as an HttpError.
    if (::HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status,
                         &length, nullptr)) {
      response.status = status;
    }
    std::string body;
    char buffer[8192];
    DWORD read = 0;
    bool complete = false;
    // A read of zero bytes after success marks the end; a failing read leaves complete false and
    // the outcome Failed.
    while (::InternetReadFile(request, buffer, sizeof buffer, &read)) {
      if (read == 0) {
        complete = true;
        break;
      }
      body.append(buffer, read);
      // With maxBytes 1048576 and 8192-byte reads, the 129th read brings 1056768 bytes and stops
      // the loop.
      if (body.size() > job->limits.maxBytes) break;
    }
    // An over-long body is refused without storing any of it; an incomplete one keeps only the
    // status.
    if (body.size() > job->limits.maxBytes) {
      response.outcome = Outcome::TooLarge;
    } else if (complete) {
      response.outcome = status == 200 ? Outcome::Ok : Outcome::HttpError;
      response.body.swap(body);
    }
    ::InternetCloseHandle(request);
  }
  if (connection) ::InternetCloseHandle(connection);
  // Closing the session last lets its child handles close first; after a timeout the caller may
  // already hold it, and then this closes nothing.
  CloseSession(job);
}

DWORD WINAPI Worker(void* parameter) {
  Job* job = static_cast<Job*>(parameter);
  Run(job);
  ::SetEvent(job->done);
  Release(job);
  return 0;
}

// Waits for the worker until the deadline, handling only paint messages meanwhile.
bool WaitFor(HANDLE done, DWORD timeoutMs) {
  const DWORD start = ::GetTickCount();
  for (;;) {
    // Unsigned subtraction still gives the elapsed time across a GetTickCount wraparound.
    const DWORD spent = ::GetTickCount() - start;
    if (spent >= timeoutMs) return false;
    // Wakes on the worker's event or on a paint message only, so no input or other messages run
    // while the caller waits.
    const DWORD result = ::MsgWaitForMultipleObjects(1, &done, FALSE, timeoutMs - spent, QS_PAINT);
    if (result == WAIT_OBJECT_0) return true;
    // Any result other than the event or a message (a failure) is treated like a timeout.
    if (result != WAIT_OBJECT_0 + 1) return false;
    MSG message;
    // PM_QS_PAINT removes only paint messages, so others stay queued for the caller's own loop.
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT)) {
      ::DispatchMessageA(&message);
    }
  }
}

Response Start(Job* job) {
  HANDLE thread = ::CreateThread(nullptr, 0, Worker, job, 0, nullptr);
  if (!thread) {
    // The worker never ran, so its reference is dropped here too; the second call deletes the job.
    Release(job);
    Release(job);
    return Response();
  }
  ::CloseHandle(thread);
  Response response;
  if (WaitFor(job->done, job->limits.timeoutMs)) {
    // The worker wrote the response before setting the event, so it is complete when copied.
    response = job->response;
  } else {
    ::EnterCriticalSection(&job->lock);
    // Set under the lock that Run uses when storing its session, so the worker cannot miss it.
    job->abandoned = true;
    ::LeaveCriticalSection(&job->lock);
    CloseSession(job);  // ends the worker's blocked call; it lets go of the job itself
    response.outcome = Outcome::TimedOut;
  }
  // After a timeout this may not delete the job: the worker still holds its reference and frees
  // the job when it returns.
  Release(job);
  return response;
}

}  // namespace

Response Get(const std::string& url, const Limits& limits) {
  Job* job = new Job;
  job->url = url;
  job->limits = limits;
  // Blocks until the response arrives or the limit passes.
  return Start(job);
}

Response Post(const std::string& url, const std::string& contentType, const std::string& body,
              const Limits& limits) {
  Job* job = new Job;
  job->url = url;
  job->contentType = contentType;
  job->body = body;
  job->post = true;
  job->limits = limits;
  return Start(job);
}

bool Connected() {
  DWORD flags = 0;
  // The flags that describe the connection are not used.
  return ::InternetGetConnectedState(&flags, 0) != FALSE;
}

const char* Describe(Outcome outcome) {
  switch (outcome) {
    case Outcome::Ok: return "ok";
    case Outcome::Failed: return "no answer";
    case Outcome::HttpError: return "HTTP error";
    case Outcome::TooLarge: return "too large";
    case Outcome::TimedOut: return "timed out";
  }
  // Reached only for a value outside the enumeration.
  return "";
}

}  // namespace web
