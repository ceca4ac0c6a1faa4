// The back end's web port: the launcher's update document and pages served from the
// operator's folder, a new folder prepared with a document naming the port, and nothing
// served from outside the folder.
#include "backend/server/web_server.h"

#include <httplib.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "tests/backend/server/server_fixture.h"

namespace backend_test {
namespace {

// Writes the bytes in binary mode, replacing any existing file. A missing folder fails without a
// sound, which the later read would expose.
void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Reads the whole file as raw bytes for byte-for-byte comparison; a file that cannot be opened
// gives an empty string.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The served root is the "web" subfolder of the temporary folder, so secret.txt, written in the
// temporary folder itself, sits one level above the root.
TEST(WebServer, ServesTheOperatorsFilesByteForByteAndNothingOutsideTheFolder) {
  TempFolder folder;
  const std::string root = folder.path() + "/web";
  backend::WebServer web(root);
  std::string error;
  // Port 0 lets the server bind any free port; port() then reports the one actually bound.
  ASSERT_TRUE(web.start("127.0.0.1", 0, &error)) << error;
  ASSERT_GT(web.port(), 0);
  // The operator's own document (GBK) is kept when the folder is prepared.
  ASSERT_TRUE(backend::prepareWebFolder(root, "http://127.0.0.1:1", &error)) << error;
  const std::string own = "<?xml version=\"1.0\" encoding=\"gbk\"?><更新><最新版本>6.2</最新版本></更新>";
  Write(root + "/update/jiaoyi/update.xml", own);
  // The first prepare must create update/jiaoyi for the Write to land. Calling prepare a second
  // time must leave the operator's edited document as it is rather than putting back a default.
  ASSERT_TRUE(backend::prepareWebFolder(root, "http://127.0.0.1:1", &error));
  EXPECT_EQ(Read(root + "/update/jiaoyi/update.xml"), own);
  // Planted just outside the root so that a path escaping the folder would leak this text.
  Write(folder.path() + "/secret.txt", "admin token");

  httplib::Client client("127.0.0.1", web.port());
  // A five-second read timeout makes a hanging server fail the test instead of stalling it.
  client.set_read_timeout(5, 0);
  auto document = client.Get("/update/jiaoyi/update.xml");
  ASSERT_TRUE(document);
  EXPECT_EQ(document->status, 200);
  EXPECT_EQ(document->body, own);
  // The XML document must be labelled with the gbk charset, not only served.
  EXPECT_EQ(document->get_header_value("Content-Type"), "text/xml; charset=gbk");
  // The test never wrote this page; the folder preparation must have supplied it.
  auto page = client.Get("/pages/promotion.htm");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("<title>模拟交易</title>"), std::string::npos);

  // A file that does not exist, a parent-folder step at the root, one after a subfolder, and the
  // same step percent-encoded. Each must get an error status and never the secret's bytes.
  const char* refused[] = {"/no/such/file.xml", "/../secret.txt", "/pages/../../secret.txt",
                           "/%2e%2e/secret.txt"};
  for (const char* path : refused) {
    SCOPED_TRACE(path);
    auto answer = client.Get(path);
    ASSERT_TRUE(answer);
    EXPECT_GE(answer->status, 400);
    EXPECT_EQ(answer->body.find("admin token"), std::string::npos);
  }
  web.stop();
  // Once stopped, nothing answers on that port, so the request has no result.
  EXPECT_FALSE(httplib::Client("127.0.0.1", web.port()).Get("/update/jiaoyi/update.xml"));
}

// Both servers share a folder; the second asks for the port the first holds and must fail with an
// error mentioning "cannot bind" instead of sharing the port.
TEST(WebServer, APortInUseIsReportedNotServed) {
  TempFolder folder;
  backend::WebServer first(folder.path() + "/web");
  std::string error;
  ASSERT_TRUE(first.start("127.0.0.1", 0, &error)) << error;
  backend::WebServer second(folder.path() + "/web");
  EXPECT_FALSE(second.start("127.0.0.1", first.port(), &error));
  EXPECT_NE(error.find("cannot bind"), std::string::npos);
}

// Each POST to /register is answered "1|text" on success or "0|reason", ending in a newline. Only
// the forms that pass every check may call the registrar; the registrar here accepts all and
// records what it got.
TEST(WebServer, RegistrationsWithUnsoundFieldsNeverReachTheRegistrar) {
  TempFolder folder;
  backend::WebServer web(folder.path() + "/web");
  std::vector<backend::Registration> reached;
  web.setRegistrar([&](const backend::Registration& r) {
    reached.push_back(r);
    return backend::RegistrationAnswer{true, "账号" + r.account + "注册成功"};
  });
  std::string error;
  ASSERT_TRUE(web.start("127.0.0.1", 0, &error)) << error;
  httplib::Client client("127.0.0.1", web.port());
  struct Case {
    const char* name;
    httplib::Params form;
    std::string answer;
  };
  // The account must be 4 to 10 digits, so "80a2", eleven digits and a missing account fail. "abc"
  // is too short for a password, and '|' is refused in the password and in the name because it
  // separates the answer's fields. A 21-character name is too long, and a missing name is
  // accepted.
  const Case cases[] = {
      {"sound", {{"account", "80021"}, {"password", "abc123"}, {"name", "张三"}}, "1|账号80021注册成功\n"},
      {"no name", {{"account", "8003"}, {"password", "abc123"}}, "1|账号8003注册成功\n"},
      {"letters in the account", {{"account", "80a2"}, {"password", "abc123"}}, "0|账号应为4到10位数字\n"},
      {"account too long", {{"account", "12345678901"}, {"password", "abc123"}}, "0|账号应为4到10位数字\n"},
      {"no account", {{"password", "abc123"}}, "0|账号应为4到10位数字\n"},
      {"short password", {{"account", "8004"}, {"password", "abc"}}, "0|密码应为6到16位字母或数字\n"},
      {"a field separator in the password", {{"account", "8004"}, {"password", "abc|123"}}, "0|密码应为6到16位字母或数字\n"},
      {"a field separator in the name", {{"account", "8004"}, {"password", "abc123"}, {"name", "a|b"}}, "0|姓名含有不能使用的字符\n"},
      {"name too long", {{"account", "8004"}, {"password", "abc123"}, {"name", std::string(21, 'x')}}, "0|姓名太长\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto answer = client.Post("/register", c.form);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->body, c.answer);
  }
  // Only "sound" and "no name" get through, in that order, and the first one's fields arrive
  // unchanged, the Chinese name included.
  ASSERT_EQ(reached.size(), 2u);
  EXPECT_EQ(reached[0].account, "80021");
  EXPECT_EQ(reached[0].password, "abc123");
  EXPECT_EQ(reached[0].name, "张三");
}

// The web port is known only after the server process has started, so it is polled up to 100 times
// at 50 ms, about five seconds.
TEST(WebServer, TheServerProgramServesANewFoldersDocumentNamingItsOwnPort) {
  TempFolder folder;
  ServerProcess process(folder.path());
  ASSERT_TRUE(process.started());
  int port = 0;
  for (int i = 0; i < 100 && port == 0; ++i) {
    port = process.port("web");
    if (port == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_GT(port, 0);
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(5, 0);
  auto document = client.Get("/update/jiaoyi/update.xml");
  ASSERT_TRUE(document);
  EXPECT_EQ(document->status, 200);
  // A freshly prepared folder serves the default document built for the bound port, which names
  // version 6.1 and is thus distinguishable from the operator's 6.2 above.
  EXPECT_EQ(document->body, backend::defaultUpdateDocument("http://127.0.0.1:" + std::to_string(port)));
  EXPECT_NE(document->body.find("<最新版本>6.1</最新版本>"), std::string::npos);
  // Every page the document names is served.
  for (const char* page : {"/pages/upgrade.htm", "/pages/promotion.htm", "/pages/page1.htm", "/pages/page3.htm",
                           "/pages/link8.htm"}) {
    // Each page must be named in the document and also served with status 200.
    SCOPED_TRACE(page);
    EXPECT_NE(document->body.find(page), std::string::npos);
    auto answer = client.Get(page);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
  }
  // A registration creates the account once.
  const httplib::Params form = {{"account", "80077"}, {"password", "pass77"}, {"name", "李四"}};
  // The server program's own registrar creates the account, answering with the success line.
  auto created = client.Post("/register", form);
  ASSERT_TRUE(created);
  EXPECT_EQ(created->body, "1|账号80077注册成功\n");
  auto again = client.Post("/register", form);
  ASSERT_TRUE(again);
  // The same form again must be refused, so only the "0|" prefix is checked and not the reason.
  EXPECT_EQ(again->body.compare(0, 2, "0|"), 0) << again->body;
  // The admin tool, run on the same folder, must show the account, which proves the registration
  // reached the server's account store.
  const std::vector<std::string> shown = Admin(folder.path(), {"account", "show", "80077"});
  ASSERT_FALSE(shown.empty());
  EXPECT_NE(shown.front().compare(0, 8, "refused:"), 0) << shown.front();
  EXPECT_NE(shown.front().find("80077"), std::string::npos) << shown.front();
}

}  // namespace
}  // namespace backend_test
