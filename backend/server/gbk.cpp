/*
 * Converts text between UTF-8 and GB18030 with iconv in one pass over the whole string. If the
 * converter cannot be opened, or the conversion fails, the input comes back unchanged.
 */
#include "backend/server/gbk.h"

#include <iconv.h>

#include <vector>

namespace backend {

namespace {

std::string convert(const std::string& text, const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return text;
  // The output buffer holds four bytes per input byte plus slack; a conversion that needs more
  // fails, so the input is returned.
  std::vector<char> out(text.size() * 4 + 16);
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  char* outPtr = out.data();
  std::size_t outLeft = out.size();
  const std::size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1)) return text;
  return std::string(out.data(), out.size() - outLeft);
}

}  // namespace

std::string utf8ToGbk(const std::string& text) { return convert(text, "GB18030", "UTF-8"); }
std::string gbkToUtf8(const std::string& text) { return convert(text, "UTF-8", "GB18030"); }

}  // namespace backend
