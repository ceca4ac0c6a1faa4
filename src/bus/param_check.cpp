/*
 * Checks that a parameter list exists and holds enough items, and writes an error text into the
 * caller's buffer when it does not.
 */
#include "bus/param_check.h"

#include <string>

#include "bus/bus_texts.h"
#include "bus/error_text.h"
#include "bus/param_list.h"

bool RequireItems(const ParamList* params, int needed, char* err, int errLen) {
  if (params == nullptr) {
    CopyErrorText(bus_text::kListEmpty, err, errLen);
    return false;
  }
  if (params->Count() >= needed) return true;
  static const char* const kNumerals[] = {"一", "二", "三", "四", "五", "六", "七", "八", "九"};
  // Counts 1 to 9 take the matching numeral from the table (needed 2 gives kNumerals[1]), and 10
  // or more are written in digits.
  const std::string count = needed >= 1 && needed <= 9 ? kNumerals[needed - 1] : std::to_string(needed);
  CopyErrorText(("参数表必须包含" + count + "个参数！").c_str(), err, errLen);
  return false;
}
