/*
 * ModuleBus routes a module's two exported entries. "_CreateDllLink" is accepted whatever the
 * target; commands aimed at the module's own name go to its handler; all others are forwarded
 * through the hub entries saved from that handshake, or fail with a not-linked text. AcceptLink
 * fills link_ from the four list items and writes the module's name back.
 */
#include "bus/module_bus.h"

#include <cstring>

#include "bus/bus_texts.h"
#include "bus/bus_value.h"
#include "bus/error_text.h"
#include "bus/param_check.h"
#include "bus/param_list.h"

namespace {
// A null on either side means no match, so a null target is forwarded to the hub.
bool same(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }
}  // namespace

ModuleBus::ModuleBus(const char* ownName, CommandHandler handler, void* context)
    : ownName_(ownName), handler_(handler), context_(context), link_{} {}

void ModuleBus::SetHandler(CommandHandler handler, void* context) {
  handler_ = handler;
  context_ = context;
}

int ModuleBus::DoDataTransfer(const char* target, const char* command, ParamList* params,
                              void* out, int outLen, char* err, int errLen) {
  // The link command is checked first, because it arrives before any hub entry exists.
  bool isLink = same(command, bus_name::kCreateDllLink);
  if (!isLink && !same(target, ownName_)) {
    if (link_.hubDoDataTransfer == nullptr) {
      CopyErrorText(bus_text::kNotLinked, err, errLen);
      return 0;
    }
    return link_.hubDoDataTransfer(target, command, params, out, outLen, err, errLen);
  }
  if (!isLink) {
    if (command == nullptr || handler_ == nullptr) return 0;
    return handler_(context_, command, params, out, outLen, err, errLen);
  }
  return AcceptLink(params, out, outLen, err, errLen);
}

int ModuleBus::SADoDataTransfer(const char* target, const char* command, ParamList* params,
                                void* out, int outLen, char* err, int errLen) {
  // The second channel never serves its own module; such calls return 0 without err.
  if (same(target, ownName_)) return 0;
  if (link_.hubSADoDataTransfer == nullptr) {
    CopyErrorText(bus_text::kNotLinked, err, errLen);
    return 0;
  }
  return link_.hubSADoDataTransfer(target, command, params, out, outLen, err, errLen);
}

int ModuleBus::AcceptLink(ParamList* params, void* out, int outLen, char* err, int errLen) {
  // Needs the four items: caller instance, the two hub entries, the hub's name.
  if (!RequireItems(params, 4, err, errLen)) return 0;
  link_.callerInstance = static_cast<uint32_t>(BusToAddressBits(params->Item(0)));
  link_.hubDoDataTransfer = BusToPointer<BusEntry>(params->Item(1));
  link_.hubSADoDataTransfer = BusToPointer<BusEntry>(params->Item(2));
  // Zeroing first and copying at most 259 bytes keeps hubName terminated.
  std::memset(link_.hubName, 0, sizeof link_.hubName);
  std::strncpy(link_.hubName, params->Item(3), sizeof link_.hubName - 1);
  // The linking side hands a 260-byte buffer for our name; never write past outLen.
  if (out != nullptr && outLen > 0) {
    char* name = static_cast<char*>(out);
    // With outLen 260 at most 259 name bytes are copied, and the NUL goes at out[259].
    std::strncpy(name, ownName_, static_cast<std::size_t>(outLen) - 1);
    name[outLen - 1] = '\0';
  }
  return 1;
}
