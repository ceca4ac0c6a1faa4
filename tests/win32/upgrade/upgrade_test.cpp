// The upgrade program's job: a package of the announced digest is run over the
// installation once the client has ended and the client is started again; a wrong or
// truncated package, a server that fails and a package that fails leave the installation
// as it was, the user's files included.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "modules/upgrade/upgrade_job.h"
#include "tests/kit/win32/test_http_server.h"

namespace upgrade {
namespace {

// Cuts the running test executable's full path at its last backslash, giving the folder where the
// installer and launcher programs are looked up.
std::string OwnFolder() {
  char path[MAX_PATH] = {};
  ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder = path;
  return folder.substr(0, folder.find_last_of('\\'));
}

// Reads the whole file as raw bytes; a missing file yields an empty string, which then fails the
// content comparisons.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Binary mode stores the bytes without newline translation; the temporary stream flushes and
// closes at the end of the statement.
void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// True for any path that GetFileAttributesA can query, directories included.
bool Exists(const std::string& path) { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

class UpgradeTest : public testing::Test {
 protected:
  // Builds a fresh installation per process id under the temp folder: an old client, a settings
  // file under Config and a log. It then copies in the program to restart and serves the installer
  // executable's bytes at /package.exe.
  void SetUp() override {
    char temp[MAX_PATH] = {};
    ::GetTempPathA(MAX_PATH, temp);
    dir_ = std::string(temp) + "quorvel-upgrade-test-" + std::to_string(::GetCurrentProcessId());
    ::CreateDirectoryA(dir_.c_str(), nullptr);
    ::CreateDirectoryA((dir_ + "\\Config").c_str(), nullptr);
    Write(dir_ + "\\Carvost.exe", "old client");
    Write(dir_ + "\\Config\\Frame.ini", "user's settings");
    Write(dir_ + "\\orders.klg", "user's log");
    // The tests take a Restart.exe.started file beside this copy as the sign that the job started
    // it.
    ASSERT_TRUE(::CopyFileA((OwnFolder() + "\\launcher_fake_program.exe").c_str(), (dir_ + "\\Restart.exe").c_str(), FALSE));
    // The same bytes feed the digest in MakeJob, so the served package matches the announced
    // digest unless a case replaces the route.
    package_ = Read(OwnFolder() + "\\upgrade_fake_installer.exe");
    ASSERT_FALSE(package_.empty());
    server_.Set("/package.exe", {200, package_});
  }
  // Deletes every file any test may leave, then the directories innermost first, because
  // RemoveDirectoryA removes only empty directories.
  void TearDown() override {
    for (const char* name : {"Carvost.exe", "Config\\Frame.ini", "orders.klg", "Restart.exe", "Restart.exe.started",
                             "Dlls\\New.dll", "fail-install"}) {
      ::DeleteFileA((dir_ + "\\" + name).c_str());
    }
    ::RemoveDirectoryA((dir_ + "\\Dlls").c_str());
    ::RemoveDirectoryA((dir_ + "\\Config").c_str());
    ::RemoveDirectoryA(dir_.c_str());
  }

  // The digest comes from package_, and the directory is given with a trailing backslash. The
  // parse test shows that backslash being dropped. A parse failure prints the reason but still
  // returns the job.
  Job MakeJob() {
    Job job;
    std::string why;
    EXPECT_TRUE(ParseArguments({"--app=vantrel", "--package=" + server_.Url("/package.exe"),
                                "--sha256=" + Sha256Hex(package_), "--dir=" + dir_ + "\\",
                                "--program=" + dir_ + "\\Restart.exe", "--keep=.klg;.fdb", "--wait-pid=0"},
                               &job, &why))
        << why;
    // Set after parsing, so the case whose server never answers ends its download within about two
    // seconds.
    job.downloadTimeoutMs = 2000;
    return job;
  }

  // Checks exactly the state SetUp left: old client, no new module, both user files intact, and no
  // sign of a restart.
  void ExpectUntouched() {
    EXPECT_EQ(Read(dir_ + "\\Carvost.exe"), "old client");
    EXPECT_FALSE(Exists(dir_ + "\\Dlls\\New.dll"));
    EXPECT_EQ(Read(dir_ + "\\Config\\Frame.ini"), "user's settings");
    EXPECT_EQ(Read(dir_ + "\\orders.klg"), "user's log");
    EXPECT_FALSE(Exists(dir_ + "\\Restart.exe.started"));
  }

  std::string dir_;
  std::string package_;
  TestHttpServer server_;
};

TEST_F(UpgradeTest, TheAnnouncedPackageUpgradesAfterTheClientEndsAndStartsItAgain) {
  Job job = MakeJob();
  // A client that ends after a while: the package runs only then.
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION client{};
  // With --sleep=700 the installer program only waits 700 ms and exits, so it acts as a running
  // client that ends on its own.
  std::string commandLine = "\"" + OwnFolder() + "\\upgrade_fake_installer.exe\" --sleep=700";
  ASSERT_TRUE(::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &client));
  // Replaces the 0 that MakeJob parsed, so Run has to wait for this process before running the
  // package.
  job.waitPid = client.dwProcessId;
  std::string status;
  EXPECT_EQ(upgrade::Run(job, &status), Result::Upgraded);
  EXPECT_EQ(status, "升级完成");
  // A zero-timeout wait that finds the handle signaled shows the client had already ended when Run
  // returned.
  EXPECT_EQ(::WaitForSingleObject(client.hProcess, 0), WAIT_OBJECT_0);
  ::CloseHandle(client.hThread);
  ::CloseHandle(client.hProcess);
  EXPECT_EQ(Read(dir_ + "\\Carvost.exe"), "new client");
  EXPECT_EQ(Read(dir_ + "\\Dlls\\New.dll"), "new module");
  // Neither user file is written by the package, and their .ini and .klg contents survive the
  // upgrade.
  EXPECT_EQ(Read(dir_ + "\\Config\\Frame.ini"), "user's settings");
  EXPECT_EQ(Read(dir_ + "\\orders.klg"), "user's log");
  // The restarted program may create its marker after Run returns, so this polls up to 100 times
  // 50 ms, about five seconds.
  for (int i = 0; i < 100 && !Exists(dir_ + "\\Restart.exe.started"); ++i) ::Sleep(50);
  EXPECT_TRUE(Exists(dir_ + "\\Restart.exe.started"));
}

TEST_F(UpgradeTest, PackagesThatCannotBeTrustedLeaveTheInstallationAsItWas) {
  struct Case {
    const char* name;
    Route route;
    Result result;
  };
  // Appending one byte or cutting to half changes the digest. The 404 route and the route whose
  // third field is true, named as never answering, both end as download failures.
  const Case cases[] = {
      {"another package", {200, package_ + "x"}, Result::DigestMismatch},
      {"truncated", {200, package_.substr(0, package_.size() / 2)}, Result::DigestMismatch},
      {"an error page", {404, "not found"}, Result::DownloadFailed},
      {"a server that never answers", {200, "", true}, Result::DownloadFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_.Set("/package.exe", c.route);
    std::string status;
    // Each case builds a fresh job, and the installation is checked after every case, so a case
    // that changed files also shows up in the checks that follow.
    EXPECT_EQ(upgrade::Run(MakeJob(), &status), c.result);
    EXPECT_NE(status.find("已安装的版本不变"), std::string::npos) << status;
    ExpectUntouched();
  }
}

TEST_F(UpgradeTest, APackageThatFailsIsRolledBack) {
  // With this file present, the installer writes the new Carvost.exe and exits with 2, so Run has
  // to put the old client back.
  Write(dir_ + "\\fail-install", "");
  std::string status;
  EXPECT_EQ(upgrade::Run(MakeJob(), &status), Result::PackageFailed);
  EXPECT_EQ(status, "升级失败，已恢复原来的版本");
  ExpectUntouched();
  EXPECT_TRUE(Exists(dir_ + "\\fail-install"));  // the installation's own files restored
}

TEST(UpgradeArguments, RequiredArgumentsAndTheDigest) {
  Job job;
  std::string why;
  // A missing --package is reported even though the digest given is valid.
  EXPECT_FALSE(ParseArguments({"--sha256=" + std::string(64, 'a'), "--dir=C:\\Q"}, &job, &why));
  EXPECT_EQ(why, "没有升级包地址");
  job = Job();
  // Three hex characters are rejected as a digest; the accepted form has 64.
  EXPECT_FALSE(ParseArguments({"--package=http://x/p.exe", "--sha256=abc", "--dir=C:\\Q"}, &job, &why));
  EXPECT_EQ(why, "升级包摘要无效");
  job = Job();
  ASSERT_TRUE(ParseArguments({"--package=http://x/p.exe", "--sha256=" + std::string(64, 'A'), "--dir=C:\\Q\\",
                              "--keep=.klg;.fdb", "--wait-pid=42"},
                             &job, &why));
  // The uppercase digest is stored lowercased.
  EXPECT_EQ(job.sha256, std::string(64, 'a'));
  // The trailing backslash of --dir is removed.
  EXPECT_EQ(job.dir, "C:\\Q");
  // --keep is split at ';' into separate suffixes.
  ASSERT_EQ(job.keep.size(), 2u);
  EXPECT_EQ(job.keep[1], ".fdb");
  EXPECT_EQ(job.waitPid, 42u);
  // The digest of a known text.
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace upgrade
