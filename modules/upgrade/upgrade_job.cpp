/*
 * Downloads an upgrade package, checks its SHA-256 digest, waits for the client process to end,
 * backs up the installation's replaceable files and runs the package as a silent installer into
 * the installation folder, putting the backup back when the installer does not exit with 0.
 * ParseArguments fills and checks a Job from "--key=value" arguments, and Run carries it out,
 * giving a Result and a status text for the user. Kept decides for backup and restore which
 * relative paths are left alone: the config folder and files whose extension is in keep. Every
 * failure before the installer starts leaves the installation as it was.
 */
#include "modules/upgrade/upgrade_job.h"

#include <wincrypt.h>

#include <algorithm>

#include "webclient/web_fetch.h"

namespace upgrade {
namespace {

// 256 << 20 is 268,435,456 bytes, the most the download may bring. The whole body is held in
// memory.
constexpr std::size_t kMaxPackageBytes = 256u << 20;

// Lowers byte by byte. The unsigned char cast keeps bytes of multibyte text from reaching tolower
// as negative values.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(::tolower(c)); });
  return text;
}

// Only the extension after the last dot counts, and only when that dot is in the last path part.
// "logs\\a.LOG" is kept with keep ".log", but "data.d\\file" never is. Keep entries must carry the
// dot, so "log" matches nothing. "config\\" must match seven characters, so "configx\\a" is not
// kept.
bool Kept(const Job& job, const std::string& relative) {
  if (Lower(relative).compare(0, 7, "config\\") == 0 || Lower(relative) == "config") return true;
  const std::size_t dot = relative.find_last_of('.');
  if (dot == std::string::npos || relative.find('\\', dot) != std::string::npos) return false;
  const std::string extension = Lower(relative.substr(dot));
  for (const std::string& keep : job.keep) {
    if (Lower(keep) == extension) return true;
  }
  return false;
}

// Every file below root (relative paths), folders first.
void ListFiles(const std::string& root, const std::string& relative, std::vector<std::string>* files,
               std::vector<std::string>* folders) {
  // Depth first: each folder is listed before the things inside it, so parents come before
  // children in folders. A folder that cannot be opened is skipped without notice.
  WIN32_FIND_DATAA found;
  const std::string base = relative.empty() ? root : root + "\\" + relative;
  HANDLE search = ::FindFirstFileA((base + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = found.cFileName;
    if (name == "." || name == "..") continue;
    const std::string path = relative.empty() ? name : relative + "\\" + name;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      folders->push_back(path);
      ListFiles(root, path, files, folders);
    } else {
      files->push_back(path);
    }
  } while (::FindNextFileA(search, &found));
  ::FindClose(search);
}

// Copies the installation's replaceable files into backup; false when one cannot be.
bool BackUp(const Job& job, const std::string& backup) {
  std::vector<std::string> files, folders;
  ListFiles(job.dir, "", &files, &folders);
  ::CreateDirectoryA(backup.c_str(), nullptr);
  for (const std::string& folder : folders) {
    // The folders come parent first, so each parent exists before its child is made.
    if (!Kept(job, folder)) ::CreateDirectoryA((backup + "\\" + folder).c_str(), nullptr);
  }
  for (const std::string& file : files) {
    if (Kept(job, file)) continue;
    // FALSE lets a copy overwrite an existing file. The first file that cannot be copied ends the
    // backup.
    if (!::CopyFileA((job.dir + "\\" + file).c_str(), (backup + "\\" + file).c_str(), FALSE)) return false;
  }
  return true;
}

// Removes what the failed package left and puts the backup back.
bool Restore(const Job& job, const std::string& backup) {
  std::vector<std::string> files, folders;
  ListFiles(job.dir, "", &files, &folders);
  // Removes every replaceable file now in the installation, including any the installer added.
  // Folders stay.
  for (const std::string& file : files) {
    if (!Kept(job, file)) ::DeleteFileA((job.dir + "\\" + file).c_str());
  }
  std::vector<std::string> saved, savedFolders;
  ListFiles(backup, "", &saved, &savedFolders);
  bool ok = true;
  for (const std::string& folder : savedFolders) ::CreateDirectoryA((job.dir + "\\" + folder).c_str(), nullptr);
  for (const std::string& file : saved) {
    // The copy comes before && ok, so it still runs after an earlier failure. Restore puts back as
    // much as it can and reports false if any copy failed.
    ok = ::CopyFileA((backup + "\\" + file).c_str(), (job.dir + "\\" + file).c_str(), FALSE) && ok;
  }
  return ok;
}

void RemoveTree(const std::string& root) {
  std::vector<std::string> files, folders;
  ListFiles(root, "", &files, &folders);
  for (const std::string& file : files) ::DeleteFileA((root + "\\" + file).c_str());
  // Reversing the listing puts children before parents, so each folder is empty when it is
  // removed. Failures are ignored, and a missing root leaves nothing to do.
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) ::RemoveDirectoryA((root + "\\" + *it).c_str());
  ::RemoveDirectoryA(root.c_str());
}

std::string TempPath(const std::string& name) {
  char temp[MAX_PATH] = {};
  ::GetTempPathA(MAX_PATH, temp);
  // GetTempPathA's answer ends in a backslash. The process id and tick count give, for example,
  // "quorvel-backup-4120-983211" in the temp folder, so two runs do not share a name.
  return std::string(temp) + name + "-" + std::to_string(::GetCurrentProcessId()) + "-" +
         std::to_string(::GetTickCount());
}

}  // namespace

bool ParseArguments(const std::vector<std::string>& arguments, Job* job, std::string* why) {
  for (const std::string& argument : arguments) {
    const std::size_t eq = argument.find('=');
    // Arguments without "--" or '=' are skipped. A repeated key overrides the earlier one, except
    // keep, which adds to the list.
    if (argument.compare(0, 2, "--") != 0 || eq == std::string::npos) continue;
    // The key ends at the first '=', so the value may hold more of them.
    const std::string key = argument.substr(2, eq - 2), value = argument.substr(eq + 1);
    if (key == "package") job->package = value;
    // Lowered because Sha256Hex writes lowercase hex and Run compares the strings as they are.
    if (key == "sha256") job->sha256 = Lower(value);
    if (key == "dir") job->dir = value;
    if (key == "program") job->program = value;
    // Text that is not a number gives 0, which Run takes as no process to wait for.
    if (key == "wait-pid") job->waitPid = static_cast<DWORD>(std::strtoul(value.c_str(), nullptr, 10));
    if (key == "keep") {
      std::size_t start = 0;
      // Example: ".log;.ini" (9 bytes) gives end 4 and ".log", then start 5 and end 9 and ".ini",
      // then start 10 ends the loop. Empty pieces such as those of ";;" are skipped.
      while (start <= value.size()) {
        const std::size_t end = std::min(value.find(';', start), value.size());
        if (end > start) job->keep.push_back(value.substr(start, end - start));
        start = end + 1;
      }
    }
  }
  while (!job->dir.empty() && (job->dir.back() == '\\' || job->dir.back() == '/')) job->dir.pop_back();
  // The comma expression sets why and then returns false.
  if (job->package.empty()) return *why = "没有升级包地址", false;
  // 64 lowercase hex digits, which is 32 bytes of SHA-256.
  if (job->sha256.size() != 64 || job->sha256.find_first_not_of("0123456789abcdef") != std::string::npos) {
    return *why = "升级包摘要无效", false;
  }
  if (job->dir.empty()) return *why = "没有安装目录", false;
  return true;
}

std::string Sha256Hex(const std::string& bytes) {
  HCRYPTPROV provider = 0;
  HCRYPTHASH hash = 0;
  std::string hex;
  // The AES provider type is used because it supports CALG_SHA_256. CRYPT_VERIFYCONTEXT needs no
  // key container.
  if (::CryptAcquireContextA(&provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT) &&
      ::CryptCreateHash(provider, CALG_SHA_256, 0, 0, &hash)) {
    bool ok = true;
    // Hashed in 1 MiB pieces because CryptHashData takes a DWORD length.
    for (std::size_t at = 0; ok && at < bytes.size(); at += 1 << 20) {
      const DWORD part = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - at, 1 << 20));
      ok = ::CryptHashData(hash, reinterpret_cast<const BYTE*>(bytes.data() + at), part, 0);
    }
    BYTE digest[32];
    DWORD size = sizeof digest;
    if (ok && ::CryptGetHashParam(hash, HP_HASHVAL, digest, &size, 0) && size == 32) {
      static const char kHex[] = "0123456789abcdef";
      for (BYTE b : digest) {
        hex += kHex[b >> 4];
        hex += kHex[b & 15];
      }
    }
  }
  if (hash) ::CryptDestroyHash(hash);
  if (provider) ::CryptReleaseContext(provider, 0);
  // Empty on any failure. That can never equal a checked 64-digit digest, so Run reports a
  // mismatch.
  return hex;
}

Result Run(const Job& job, std::string* status) {
  web::Limits limits;
  limits.timeoutMs = job.downloadTimeoutMs;
  limits.maxBytes = kMaxPackageBytes;
  const web::Response response = web::Get(job.package, limits);
  if (response.outcome != web::Outcome::Ok) {
    *status = std::string("升级包下载失败（") + web::Describe(response.outcome) + "），已安装的版本不变";
    return Result::DownloadFailed;
  }
  if (Sha256Hex(response.body) != job.sha256) {
    *status = "升级包校验失败，已安装的版本不变";
    return Result::DigestMismatch;
  }
  if (job.waitPid != 0) {
    // If the process cannot be opened, for example because it has already ended, there is no wait.
    if (HANDLE client = ::OpenProcess(SYNCHRONIZE, FALSE, job.waitPid)) {
      const DWORD waited = ::WaitForSingleObject(client, job.clientTimeoutMs);
      ::CloseHandle(client);
      // A timeout or a failed wait both cancel the upgrade before anything is touched.
      if (waited != WAIT_OBJECT_0) {
        *status = "交易软件没有退出，升级取消";
        return Result::ClientStillRunning;
      }
    }
  }
  const std::string package = TempPath("quorvel-upgrade") + ".exe";
  const std::string backup = TempPath("quorvel-backup");
  HANDLE file = ::CreateFileA(package.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  // A short write counts as a failure, just like a failed open.
  const bool saved = file != INVALID_HANDLE_VALUE &&
                     ::WriteFile(file, response.body.data(), static_cast<DWORD>(response.body.size()), &written, nullptr) &&
                     written == response.body.size();
  if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
  // The backup is made before the installer runs. On failure the package file and any partial
  // backup are removed.
  if (!saved || !BackUp(job, backup)) {
    ::DeleteFileA(package.c_str());
    RemoveTree(backup);
    *status = "无法准备升级（磁盘空间不足或文件被占用），已安装的版本不变";
    return Result::PackageFailed;
  }
  // The package is our installer: silently, into the installation.
  std::string commandLine = "\"" + package + "\" /S /D=" + job.dir;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // Starts at 1, so a process that cannot be started or is ended after the time limit counts as a
  // failed install and leads to the restore.
  DWORD exitCode = 1;
  if (::CreateProcessA(package.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &process)) {
    if (::WaitForSingleObject(process.hProcess, job.installTimeoutMs) == WAIT_OBJECT_0) {
      ::GetExitCodeProcess(process.hProcess, &exitCode);
    } else {
      ::TerminateProcess(process.hProcess, 1);
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
  }
  ::DeleteFileA(package.c_str());
  if (exitCode != 0) {
    // Restore reads the backup, so the backup is removed only after it.
    const bool restored = Restore(job, backup);
    RemoveTree(backup);
    *status = restored ? "升级失败，已恢复原来的版本" : "升级失败，原来的版本未能完全恢复，请重新安装";
    return restored ? Result::PackageFailed : Result::RestoreFailed;
  }
  RemoveTree(backup);
  // The program is started with the installation folder as its working directory. Its result is
  // not checked.
  if (!job.program.empty()) {
    ::ShellExecuteA(nullptr, "open", job.program.c_str(), nullptr, job.dir.c_str(), SW_SHOWNORMAL);
  }
  *status = "升级完成";
  return Result::Upgraded;
}

}  // namespace upgrade
