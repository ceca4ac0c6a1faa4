// printf-style formatting into a string of whatever length the result has.
#pragma once

#include <string>

namespace vendrix {

std::string FormatText(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

}  // namespace vendrix
