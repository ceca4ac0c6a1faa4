// The text lines by which the watch-list targets (quote, combo_code) fill the push world
// before their own lines: contract rows, watch-list records and combination-strategy rows.
#pragma once

#include <string>

namespace kit {
class PushWorld;
}

namespace fuzz {

// Takes the line when it is one of these; false for any other line.
//   "C|code|tick|"                     a contract row with that price tick
//   "W|exchange|code|name|last|bid|bid volume|ask|ask volume|"
//                                      a watch-list record (at most 40)
//   "S|exchange|code|side|direction|divisor|multiplier|..."  (up to four legs)
//                                      a strategy row ("0", side, "0")
bool readWatchLine(kit::PushWorld& world, const std::string& line);

}  // namespace fuzz
