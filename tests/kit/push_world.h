// The modules the push handlers talk to, faked over the fake hub: a "_GlobalData" that
// keeps real tables (rows stored by key, read by key pairs, replaced on write), a global
// table set, login info and contract rows; a "_Communication" that hands out queued
// records and answers requests; a "_FrameWindow" and a "_PopupOrder" that take the
// display calls; and a scripted user interface. The push tests and the push fuzz target
// both work in it.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "localdata/global_table_set.h"
#include "push/dispatcher.h"
#include "push/push_handlers.h"
#include "push/push_ui.h"
#include "requests/login_info.h"
#include "requests/request_record.h"
#include "tests/kit/fake_global_data.h"
#include "tests/kit/fake_hub.h"

namespace kit {

using Fields = std::map<int, std::string>;

// A pushed line: field 4 the function number, the given fields, count fields in all,
// each followed by "|".
std::string Line(int function, const Fields& fields, int count);

// What the scripted interface was asked.
struct UiCall {
  std::string what;   // "host", "standard", "danger", "announcement", "post"
  std::string title;  // host box title
  std::string text;
  unsigned style = 0;
  requests::BulletinRecord announcement{};
};

class ScriptedUi : public push::PushUi {
 public:
  void hostMessageBox(const char* title, const char* text) override;
  int standardMessageBox(const char* text, unsigned style) override;
  void showDangerWindow(const char* message) override;
  void showAnnouncement(void* parent, const push::Announcement& announcement) override;
  void postThreadMessage(unsigned message) override;

  std::deque<int> answers;  // buttons pressed, in order (kCancel when none is left)
  std::vector<UiCall> calls;
  void* lastParent = nullptr;
};

class PushWorld {
 public:
  PushWorld();
  ~PushWorld();  // frees the list blocks of the global table set
  PushWorld(const PushWorld&) = delete;
  PushWorld& operator=(const PushWorld&) = delete;

  // Tables of the fake global-data module.
  Table& Rows(const std::string& table) { return tables[table]; }
  // Adds a row of width columns with the given columns set.
  void Put(const std::string& table, const Fields& columns, int width);
  // The rows whose columns equal every given value.
  std::vector<std::vector<std::string>> Find(const std::string& table, const Fields& columns);

  // Global table set contents; the results of the list appends.
  int AddExchange(const char* code, const char* name, const char* text62, bool closeTodayFlag);
  int AddStrategy(const char* exchange, const char* code, const char* t12, const char* t14,
                  const char* t16, int ratio1, int ratio2);
  void AddContract(const std::string& code, const std::string& column1, const std::string& column3,
                   const std::string& tick);

  // A record as the communication module keeps it: one reply block whose line 0 is line.
  requests::RequestRecord* MakeRecord(const std::string& line, const char* replyModule = "",
                                      const char* replyCommand = push::kPushReplyCommand);
  void Queue(const std::string& line) { received.push_back(MakeRecord(line)); }
  // Frees the records nobody fetched.
  void FreeQueued();

  // Text items of the recorded calls of one command (items joined by "|").
  std::vector<std::string> Sent(const std::string& target, const std::string& command) const;
  std::vector<std::string> Hints(int channel) const;
  std::vector<std::string> CommandsInOrder() const;

  int Dispatch(const std::string& line) { return push::dispatchPushLine(context, line.c_str()); }

  FakeHub hub;
  BusEntry bus = FakeHub::Entry();
  ScriptedUi ui;
  push::PushFlags flags;
  push::PushContext context{bus, ui, flags};
  std::map<std::string, Table> tables;
  std::vector<TableWrite> writes;
  std::function<void(const TableWrite&)> onWrite;  // runs after each write
  std::unique_ptr<localdata::GlobalTableSet> set;
  std::deque<requests::RequestRecord*> received;
  std::string account = "8001";
  int menuItem23 = 1;
  // Status line of the next requests' replies ("_DoFunction"); empty: the bus call fails.
  std::string replyStatus = "A|B|C|Y|20261212|0930|x|x|x|day|";
  std::vector<std::string> requestLines;
  // When set, answers "_DoFunction" in place of the scripted status line.
  std::function<int(requests::RequestRecord*, const BusCall&)> doFunction;
  // When set, fills the login information in place of the fixed test values.
  std::function<void(requests::LoginInfo*)> loginInfo;
  int disconnectResult = 1;
  struct ContractRow {
    std::string column1, column3, tick;
  };
  std::map<std::string, ContractRow> contracts;
};

}  // namespace kit
