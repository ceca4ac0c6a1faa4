// The few file-system steps the local-data files need beyond reading and writing a
// stream, one implementation per platform (file_system_posix.cpp, file_system_win32.cpp).
// Paths are 8-bit texts as the rest of the system uses them.
#pragma once

#include <string>

namespace localdata {

// Separator used when a file name is appended to a folder.
#if defined(_WIN32)
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// folder + separator + name (no separator added when the folder already ends in one).
std::string joinPath(const std::string& folder, const char* name);

// The whole file, read with one sequential read; false when it cannot be opened or read
// (or is too large to hold).
bool readWholeFile(const std::string& path, std::string* bytes);

// Writes the bytes to a temporary file beside path and puts it in place of path only
// when it is complete; on any failure path is left as it was. False when not written.
bool writeFileReplacing(const std::string& path, const std::string& bytes);

// Makes every directory along the path: at each "\" or "/" and at its end, a prefix that
// names a file is deleted and created as a directory, a prefix that names nothing is
// created, a directory is left alone. True when the whole path is a directory afterwards.
bool makeDirectories(const std::string& path);

// Renames the file to a dated name beside it ("<path>.<YYYYMMDD-HHMMSS>.damaged", with
// "-2", "-3" ... before ".damaged" when that name is taken), so that nothing replaces it.
// The new path, or "" when the file could not be renamed.
std::string moveFileAside(const std::string& path);

// Puts the file `from` in place of `to` in one step, replacing an existing `to`; on
// failure `to` is left as it was. Both must be in the same folder.
bool moveFileOver(const std::string& from, const std::string& to);

}  // namespace localdata
