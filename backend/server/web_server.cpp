/*
 * Prepares and serves the launcher's web folder. prepareWebFolder creates the folders, then writes
 * the default update document and the pages it names, but only where no file exists yet.
 * WebServer::start creates the root, configures an httplib server (socket options, GBK content
 * types, timeouts, body limit), adds the POST /register handler, mounts the folder, binds, and
 * runs the listen loop on its own thread. Registration fields must pass checkRegistration before
 * the registrar sees them, and its answer goes back as one "1|" or "0|" line. stop, which the
 * destructor also calls, stops the loop, joins the thread and drops the server.
 */
#include "backend/server/web_server.h"

#include <httplib.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>


// The texts below are GBK: the back end is compiled with the client's execution character
// set.
namespace backend {
namespace {

// True only when stat succeeds and the entry is a directory; a regular file with the same name
// counts as false.
bool isDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool makeDirectories(const std::string& path) {
  // Works like mkdir -p, creating each prefix up to the next '/'. The search starts at index 1 so
  // that a leading '/' does not give an empty prefix: "/a/b" tries "/a" and then "/a/b", and
  // "data/web" tries "data" and then "data/web".
  for (std::size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    // An existing directory is skipped; the first prefix mkdir cannot create ends the walk with
    // false.
    if (!isDirectory(part) && ::mkdir(part.c_str(), 0755) != 0) return false;
    // npos means the prefix just handled was the whole path.
    if (slash == std::string::npos) return true;
  }
}

bool writeIfMissing(const std::string& path, const std::string& bytes) {
  struct stat info {};
  // Any existing entry at the path, whatever its content, counts as done, so an operator's edited
  // file is never replaced.
  if (::stat(path.c_str(), &info) == 0) return true;
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  // The stream's state after writing reports a failed open or write alike.
  return static_cast<bool>(out);
}

std::string page(const std::string& title, const std::string& text) {
  return "<html><head><meta charset=\"gbk\"><title>" + title + "</title></head><body><p>" + text +
         "</p></body></html>\n";
}

}  // namespace

// base is pasted before every path: with base "B", k = 2 gives "B/pages/page2.htm". The order is
// the version, the two pop-up pages, three numbered pages, a message, then eight links.
std::string defaultUpdateDocument(const std::string& base) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"gbk\"?>\n<更新>\n<最新版本>6.1</最新版本>\n";
  xml += "<有最新版本弹出网页地址>" + base + "/pages/upgrade.htm</有最新版本弹出网页地址>\n";
  xml += "<无最新版本弹出网页地址>" + base + "/pages/promotion.htm</无最新版本弹出网页地址>\n";
  for (int k = 1; k <= 3; ++k) {
    const std::string n = std::to_string(k);
    xml += "<网页" + n + "地址>" + base + "/pages/page" + n + ".htm</网页" + n + "地址>\n";
  }
  xml += "<最新消息内容>模拟交易服务器运行正常，欢迎使用。</最新消息内容>\n";
  const char* titles[8] = {"合作网站一", "合作网站二", "合作网站三", "系统展示1",
                           "系统展示2",  "系统展示3",  "系统展示4",  "系统展示5"};
  for (int k = 1; k <= 8; ++k) {
    const std::string n = std::to_string(k);
    // Link k takes titles[k - 1]; its title and address share one line.
    xml += "<友情链接" + n + "标题>" + titles[k - 1] + "</友情链接" + n + "标题>";
    xml += "<友情链接" + n + "地址>" + base + "/pages/link" + n + ".htm</友情链接" + n + "地址>\n";
  }
  return xml + "</更新>\n";
}

// Both subfolders come first. The file names written here match the addresses
// defaultUpdateDocument gives, so the default document never points at a missing page.
bool prepareWebFolder(const std::string& root, const std::string& base, std::string* error) {
  if (!makeDirectories(root + "/update/jiaoyi") || !makeDirectories(root + "/pages")) {
    if (error) *error = "cannot create the web folder " + root;
    return false;
  }
  // `ok &&` short-circuits, so after the first failed write no later file is attempted.
  bool ok = writeIfMissing(root + "/update/jiaoyi/update.xml", defaultUpdateDocument(base));
  ok = ok && writeIfMissing(root + "/pages/upgrade.htm", page("新版本", "有新版本，请下载升级包。"));
  ok = ok && writeIfMissing(root + "/pages/promotion.htm", page("模拟交易", "交易软件正在启动，请稍候。"));
  for (int k = 1; k <= 3; ++k) {
    ok = ok && writeIfMissing(root + "/pages/page" + std::to_string(k) + ".htm",
                              page("网页" + std::to_string(k), "模拟交易服务器的网页。"));
  }
  for (int k = 1; k <= 8; ++k) {
    ok = ok && writeIfMissing(root + "/pages/link" + std::to_string(k) + ".htm",
                              page("链接" + std::to_string(k), "模拟交易服务器的网页。"));
  }
  // One message covers any failed write; it does not say which file.
  if (!ok && error) *error = "cannot write the web folder " + root;
  return ok;
}

// Checks the account, then the password, then the name, returning the first refusal. The account
// must be 4 to 10 ASCII digits ("0012" passes, "12a4" fails). The password must be 6 to 16 ASCII
// letters or digits.
std::string checkRegistration(const Registration& r) {
  if (r.account.size() < 4 || r.account.size() > 10 || r.account.find_first_not_of("0123456789") != std::string::npos) {
    return "账号应为4到10位数字";
  }
  if (r.password.size() < 6 || r.password.size() > 16 ||
      r.password.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") !=
          std::string::npos) {
    return "密码应为6到16位字母或数字";
  }
  // The limit counts bytes, so a GBK name of two-byte characters holds at most 10 of them; an
  // empty name passes.
  if (r.name.size() > 20) return "姓名太长";
  for (unsigned char c : r.name) {
    // Control bytes, DEL and '|' are refused; bytes 0x80 and above pass, which lets GBK text
    // through.
    if (c < 0x20 || c == '|' || c == 0x7f) return "姓名含有不能使用的字符";
  }
  return "";
}

WebServer::WebServer(std::string root) : root_(std::move(root)) {}

// Stopping here joins the thread before the std::thread member is destroyed; destroying it while
// still joinable would terminate the program.
WebServer::~WebServer() { stop(); }

bool WebServer::start(const std::string& host, int port, std::string* error) {
  // The root is created here as well, so start works even when prepareWebFolder was never called.
  if (!makeDirectories(root_)) {
    if (error) *error = "cannot create the web folder " + root_;
    return false;
  }
  server_ = std::make_unique<httplib::Server>();
  // The library's default also sets SO_REUSEPORT, with which a second server would share
  // a port in use without a word: only SO_REUSEADDR (a restart rebinds at once).
  server_->set_socket_options([](socket_t socket) {
    int yes = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  // GBK texts: the launcher decodes them by their declaration, browsers by the header.
  server_->set_file_extension_and_mimetype_mapping("xml", "text/xml; charset=gbk");
  server_->set_file_extension_and_mimetype_mapping("htm", "text/html; charset=gbk");
  server_->set_file_extension_and_mimetype_mapping("html", "text/html; charset=gbk");
  // A slow client cannot hold a worker for long.
  server_->set_read_timeout(5, 0);
  server_->set_write_timeout(5, 0);
  // Request bodies over 64 KiB are refused by the library before any handler runs.
  server_->set_payload_max_length(64 * 1024);
  server_->Post("/register", [this](const httplib::Request& request, httplib::Response& response) {
    // get_param_value gives an empty string for a missing field, so a request without an account
    // fails the account check.
    Registration registration{request.get_param_value("account"), request.get_param_value("password"),
                              request.get_param_value("name")};
    RegistrationAnswer answer;
    answer.text = checkRegistration(registration);
    if (answer.text.empty()) {
      // The registrar is called only for fields checkRegistration accepted; with none set, the
      // answer is a refusal with a fixed reason.
      answer = registrar_ ? registrar_(registration) : RegistrationAnswer{false, "服务器暂不受理注册"};
    }
    // A created account whose text is "T" is answered "1|T\n"; any refusal starts with "0|".
    response.set_content((answer.created ? "1|" : "0|") + answer.text + "\n", "text/plain; charset=gbk");
  });
  // The mount fails when the root cannot be served, for example when it is not a directory.
  if (!server_->set_mount_point("/", root_)) {
    if (error) *error = "cannot serve " + root_;
    return false;
  }
  // With port 0 the library picks a free port and returns it, or a negative value on failure.
  // Otherwise bind_to_port's result maps to the requested port or -1.
  port_ = port == 0 ? server_->bind_to_any_port(host.c_str()) : (server_->bind_to_port(host.c_str(), port) ? port : -1);
  if (port_ <= 0) {
    if (error) *error = "cannot bind the web port " + host + ":" + std::to_string(port);
    // On failure the server is dropped and port_ goes back to 0, so port() does not report a port
    // that was never bound.
    server_.reset();
    port_ = 0;
    return false;
  }
  // listen_after_bind blocks this thread until stop().
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // Serving before the caller goes on: a stop() before the loop runs would not end it.
  for (int i = 0; i < 500 && !server_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return true;
}

// Every step checks first, so a second stop, or a stop before start, does nothing more.
void WebServer::stop() {
  if (server_) server_->stop();
  if (thread_.joinable()) thread_.join();
  // Reset only after the join, because the serving thread uses server_ until it returns.
  server_.reset();
}

}  // namespace backend
