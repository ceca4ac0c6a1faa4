/*
 * POSIX versions of directory creation and file replacement, built on stat, unlink, mkdir and
 * rename.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "localdata/file_system.h"

namespace localdata {

namespace {

// One prefix: a directory afterwards, or false.
bool makeDirectory(const std::string& prefix) {
  struct stat info {};
  if (::stat(prefix.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return true;
    // A plain file in the way is deleted so that the directory can take its name.
    if (::unlink(prefix.c_str()) != 0) return false;
  }
  // A failed mkdir still counts when the prefix is a directory afterwards, such as one made
  // meanwhile by another caller.
  return ::mkdir(prefix.c_str(), 0777) == 0 ||
         (::stat(prefix.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
}

}  // namespace

bool makeDirectories(const std::string& path) {
  bool ok = true;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/' && path[i] != '\\') continue;
    const std::string prefix = path.substr(0, i);
    // For "a/b" the prefixes "a" and "a/b" are made; the empty prefix before a leading slash and
    // "." or ".." are skipped.
    if (prefix.empty() || prefix == "." || prefix == "..") continue;
    ok = makeDirectory(prefix);
  }
  return ok;
}

bool moveFileOver(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace localdata
