// The operator's terminal speaks UTF-8, the system GBK: texts typed for clients are
// converted on the way in, the server's texts on the way out.
#pragma once

#include <string>

namespace backend {

std::string utf8ToGbk(const std::string& text);  // unchanged when it cannot be converted
std::string gbkToUtf8(const std::string& text);

}  // namespace backend
