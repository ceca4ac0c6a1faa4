#include "host_commands/message_boxes.h"

#include "bus/bus_texts.h"
#include "bus/param_list.h"
#include "host_commands/gbk_text.h"

namespace host_commands {

namespace {

// A list item holds at most 1023 bytes: longer texts are cut rather than dropped, which
// would make the handler refuse the whole call.
constexpr std::size_t kItemLimit = ParamList::kSlotSize - 1;

}  // namespace

int eqAnswer(int confirmed, int style) {
  if (confirmed) return style == 4 ? answer::kYes : answer::kOk;
  if (style == 4) return answer::kNo;
  if (style == 0 || style == 1) return answer::kCancel;
  return answer::kOk;
}

void ShowMessageBox(BusEntry bus, const char* title, const char* text) {
  ParamList list(2);
  list.Add(gbk::cut(title, kItemLimit).c_str());
  list.Add(gbk::cut(text, kItemLimit).c_str());
  char err[1024] = "";
  bus(bus_name::kHost, "_ShowMessageBox", &list, nullptr, 0, err, sizeof err);
}

int ShowEQMessageBox(BusEntry bus, const char* title, const char* text, int style) {
  ParamList list(10);
  list.Add(gbk::cut(title, kItemLimit).c_str());
  list.Add(gbk::cut(text, kItemLimit).c_str());
  list.AddInt(style);
  char err[1024] = "";
  const int confirmed = bus(bus_name::kHost, "_ShowEQMessageBox", &list, nullptr, 0, err, sizeof err);
  return eqAnswer(confirmed, style);
}

int ShowEQMessageBox(BusEntry bus, const char* title, const std::string& text, int style) {
  return ShowEQMessageBox(bus, title, text.c_str(), style);
}

}  // namespace host_commands
