/*
 * Host-side wrappers for the "_Communication" commands. Each one fills its items in the fixed
 * order the header gives, sends them through the contract_call helpers, and returns the bus result
 * unchanged. Output buffers are preset before the call and terminated after it. The caller
 * therefore sees a defined value even when Send refuses an incomplete list or the bus pointer is
 * null, since neither case calls the bus. The login commands share SendLogin, and
 * "_ReceiveComData" goes through SendOutAddress.
 */
#include "bus/contracts/communication_commands.h"

#include "bus/bus_texts.h"
#include "bus/contracts/contract_call.h"

using contract_detail::Items;
using contract_detail::Send;
using contract_detail::SendErr1024;
using contract_detail::SendOutAddress;

namespace comm {
namespace {
constexpr const char* kTarget = bus_name::kCommunication;

// The callbacks travel as addresses: their bits, not their type, cross the bus.
template <typename Function>
const void* CodeAddress(Function function) {
  // The callback is a function pointer, so it passes through an integer. Items::Address then keeps
  // only its low 32 bits.
  return reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(function));
}

// Sends a login command whose reply line lands in a 1024-byte buffer that is always
// terminated; with no caller buffer a buffer of its own takes the line.
int SendLogin(BusEntry bus, const char* command, Items* items, char* reply, char* err,
              int errLen) {
  char own[kReplyLineSize];
  // With a null reply, the line still needs somewhere to land. Own takes it and is discarded.
  char* line = reply ? reply : own;
  // The line is preset empty so a refused or failed send leaves "" rather than stale bytes.
  line[0] = '\0';
  int result = Send(bus, kTarget, command, items, line, kReplyLineSize, err, errLen);
  // The last byte is forced to a terminator even when the module fills all kReplyLineSize bytes.
  line[kReplyLineSize - 1] = '\0';
  return result;
}
}  // namespace

int Initialize(BusEntry bus, ConnectionStatusCallback statusCallback, LineCallback lineCallback,
               char* err, int errLen) {
  Items items;
  // The three leading texts are fixed and come before the two callback addresses. The module reads
  // the items by position.
  items.Text("vantrel").Text("6.00").Text("3");
  items.Address(CodeAddress(statusCallback)).Address(CodeAddress(lineCallback));
  return SendErr1024(bus, kTarget, "_Initialize", &items, nullptr, 0, err, errLen);
}

int LoginExch(BusEntry bus, const char* loginFormCode, const char* accountId,
              const char* tradePassword, const char* clientVersion, const char* entry4,
              const char* entry5, char* reply, char* err, int errLen) {
  Items items;
  // The first item is always an empty text, ahead of the login fields.
  items.Text("").Text(loginFormCode).Text(accountId).Text(tradePassword).Text(clientVersion);
  items.Text(entry4).Text(entry5);
  return SendLogin(bus, "_LoginExch", &items, reply, err, errLen);
}

int LoginQuo(BusEntry bus, const char* loginFormCode, const char* clientVersion, char* reply,
             char* err, int errLen) {
  Items items;
  items.Text("").Text(loginFormCode).Text(clientVersion);
  return SendLogin(bus, "_LoginQuo", &items, reply, err, errLen);
}

int DoFunction(BusEntry bus, void* record, char* err, int errLen) {
  Items items;
  items.Address(record);
  return Send(bus, kTarget, "_DoFunction", &items, nullptr, 0, err, errLen);
}

int SADoFunction(BusEntry bus, void* record, char* err, int errLen) {
  Items items;
  items.Address(record);
  return Send(bus, kTarget, "_SADoFunction", &items, nullptr, 0, err, errLen);
}

int MakeRequestNo(BusEntry bus, int32_t* number) {
  // value starts at 0, so *number ends 0 whenever nothing writes the 4-byte answer.
  int32_t value = 0;
  if (number != nullptr) *number = 0;
  int result = Send(bus, kTarget, "_MakeRequestNo", nullptr, &value, sizeof value, nullptr, 0);
  if (number != nullptr) *number = value;
  return result;
}

int GetLocalMacAddress(BusEntry bus, char* text, int textLen) {
  // With no usable buffer, nothing is sent. Text[textLen - 1] would otherwise fall outside it.
  if (text == nullptr || textLen <= 0) return 0;
  text[0] = '\0';
  int result = Send(bus, kTarget, "_GetLocalMacAddress", nullptr, text, textLen, nullptr, 0);
  // The text is terminated within textLen whatever the module wrote.
  text[textLen - 1] = '\0';
  return result;
}

int ReceiveComData(BusEntry bus, void** record, char* err, int errLen) {
  // True selects the own 1024-byte error buffer.
  return SendOutAddress(bus, kTarget, "_ReceiveComData", nullptr, record, err, errLen, true);
}

int GetCertPolicy(BusEntry bus, void* buffer) {
  Items items;
  items.Address(buffer);
  return Send(bus, kTarget, "_GetCertPolicy", &items, nullptr, 0, nullptr, 0);
}

int Disconnect(BusEntry bus, int gateway) {
  Items items;
  // The gateway travels as decimal text through Number.
  items.Number(gateway);
  return Send(bus, kTarget, "_Disconnect", &items, nullptr, 0, nullptr, 0);
}

int Terminate(BusEntry bus, char* err, int errLen) {
  return SendErr1024(bus, kTarget, "_Terminate", nullptr, nullptr, 0, err, errLen);
}

}  // namespace comm
