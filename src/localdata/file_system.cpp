/*
 * Implements the platform-neutral file steps with the C stream library: joining a folder and a
 * name, reading a whole file, renaming a damaged file aside under a dated name, and replacing a
 * file through a temporary written beside it. writeFileReplacing leaves the final step to
 * moveFileOver, which each platform file supplies.
 */
#include "localdata/file_system.h"

#include <cstdio>
#include <ctime>
#include <new>

namespace localdata {

std::string joinPath(const std::string& folder, const char* name) {
  std::string path = folder;
  // An empty folder gets no separator, so the result is just the name; a folder already ending in
  // either slash kind is not given another.
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += kPathSeparator;
  path += name;
  return path;
}

bool readWholeFile(const std::string& path, std::string* bytes) {
  bytes->clear();
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  bool ok = false;
  long size = -1;
  // The size comes from seeking to the end; a failed seek or ftell leaves size at -1, the read is
  // skipped and false is returned.
  if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
  if (size >= 0 && std::fseek(file, 0, SEEK_SET) == 0) {
    try {
      bytes->resize(static_cast<std::size_t>(size));
      ok = size == 0 || std::fread(bytes->data(), 1, bytes->size(), file) == bytes->size();
      ok = ok && std::fgetc(file) == EOF;  // the file did not grow meanwhile
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  std::fclose(file);
  if (!ok) bytes->clear();
  return ok;
}

std::string moveFileAside(const std::string& path) {
  const std::time_t now = std::time(nullptr);
  char stamp[32] = "undated";
  if (const std::tm* local = std::localtime(&now)) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", local);
  // Tries up to 99 names, the first without a number and then "-2" to "-99"; a name that can be
  // opened for reading is taken and skipped.
  for (int n = 1; n < 100; ++n) {
    const std::string aside =
        path + "." + stamp + (n > 1 ? "-" + std::to_string(n) : std::string()) + ".damaged";
    if (std::FILE* taken = std::fopen(aside.c_str(), "rb")) {
      std::fclose(taken);
      continue;
    }
    return std::rename(path.c_str(), aside.c_str()) == 0 ? aside : std::string();
  }
  return std::string();
}

bool writeFileReplacing(const std::string& path, const std::string& bytes) {
  const std::string temporary = path + ".tmp";
  std::FILE* file = std::fopen(temporary.c_str(), "w+b");
  if (file == nullptr) return false;
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Flush and close are each checked, so a buffered write error still fails the save before the
  // temporary can replace path.
  ok = std::fflush(file) == 0 && ok;
  ok = std::fclose(file) == 0 && ok;
  if (ok) ok = moveFileOver(temporary, path);
  // On any failure the temporary is removed and path stays as it was.
  if (!ok) std::remove(temporary.c_str());
  return ok;
}

}  // namespace localdata
