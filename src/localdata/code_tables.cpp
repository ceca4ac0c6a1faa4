#include "localdata/code_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>

#include "bus/contracts/global_data_commands.h"
#include "requests/request_command.h"
#include "requests/request_record.h"

namespace localdata {

namespace {

struct CodeText {
  const char* code;
  const char* text;
};

const CodeText kDirections[] = {{"0", "买入"}, {"1", "卖出"}};
const CodeText kOffsets[] = {{"0", "开仓"}, {"1", "平仓"}, {"2", "平今"}};
const CodeText kHedges[] = {{"0", "投机"}, {"1", "保值"}, {"2", "套利"}};
const CodeText kOrderStates[] = {
    {"n", "等待发出"}, {"a", "已经报入"}, {"p", "部分成交"}, {"c", "全部成交"},
    {"f", "等待撤除"}, {"d", "已经撤销"}, {"q", "场内拒绝"}, {"m", "主机撤单"},
    {"e", "错误委托"}, {"b", "部成部撤"}, {"g", "撤单发出"}, {"s", "正在申报"}};

template <std::size_t N>
const char* lookUp(const CodeText (&table)[N], const char* code) {
  if (code == nullptr) return "";
  for (const CodeText& entry : table) {
    if (std::strcmp(entry.code, code) == 0) return entry.text;
  }
  return "";
}

bool isBlank(const char* text) {
  if (text == nullptr) return true;
  for (; *text != '\0'; ++text) {
    if (*text != ' ') return false;
  }
  return true;
}

// Appends text to out (length *used, capacity outSize including the terminator).
void append(char* out, int outSize, int* used, const char* text) {
  const int room = outSize - 1 - *used;
  if (room <= 0 || text == nullptr) return;
  const int n = static_cast<int>(std::min<std::size_t>(std::strlen(text), room));
  std::memcpy(out + *used, text, n);
  *used += n;
  out[*used] = '\0';
}

// Runs fn on the first contract row whose slot 2 equals the code (null when none) and
// frees the chain through the hub; the result of "_GetContractInfo".
template <typename Fn>
int withContractRow(BusEntry bus, const char* code, Fn fn) {
  void* head = nullptr;
  const int answered = gdata::GetContractInfo(bus, code != nullptr ? code : "", &head);
  auto* rows = static_cast<requests::FieldRow*>(head);
  const requests::FieldRow* match = nullptr;
  const char* wanted = code != nullptr ? code : "";
  for (const requests::FieldRow* row = rows; row != nullptr; row = row->next) {
    // Slots are 1024 bytes; a slot without its terminator is compared within its width.
    if (row->slotCount > 2 &&
        std::strncmp(requests::SlotOf(row, 2), wanted, requests::kSlotSize) == 0 &&
        std::strlen(wanted) < static_cast<std::size_t>(requests::kSlotSize)) {
      match = row;
      break;
    }
  }
  fn(match);
  requests::freeRows(bus, rows);
  return answered;
}

std::string slotText(const requests::FieldRow* row, int slot, std::size_t maxLength) {
  if (row == nullptr || slot >= row->slotCount) return std::string();
  const char* text = requests::SlotOf(row, slot);
  std::size_t length = 0;
  while (length < maxLength && text[length] != '\0') ++length;
  return std::string(text, length);
}

std::string contractColumn(BusEntry bus, const char* code, int column) {
  std::string text;
  withContractRow(bus, code, [&](const requests::FieldRow* row) {
    text = slotText(row, column, kContractTextMax);
  });
  return text;
}

}  // namespace

const char* directionText(const char* code) { return lookUp(kDirections, code); }
const char* offsetText(const char* code) { return lookUp(kOffsets, code); }
const char* hedgeText(const char* code) { return lookUp(kHedges, code); }
const char* orderStateText(const char* code) { return lookUp(kOrderStates, code); }

bool isErrorState(const char* code) {
  return std::strstr(kErrorStates, code != nullptr ? code : "") != nullptr;
}

void joinLegs(char* out, int outSize, int n, const char* text1, const char* text2,
              const char* text3, const char* text4) {
  if (n < 1 || n > 4 || out == nullptr || outSize <= 0) return;
  const char* texts[4] = {text1, text2, text3, text4};
  int used = 0;
  out[0] = '\0';
  append(out, outSize, &used, texts[0]);
  for (int i = 1; i < n; ++i) {
    if (isBlank(texts[i])) break;
    append(out, outSize, &used, "&");
    append(out, outSize, &used, texts[i]);
  }
}

std::string contractColumn1(BusEntry bus, const char* code) { return contractColumn(bus, code, 1); }
std::string contractColumn3(BusEntry bus, const char* code) { return contractColumn(bus, code, 3); }

namespace {

// priceTick, and whether the module answered the lookup.
double lookUpPriceTick(BusEntry bus, const char* code, bool* answered) {
  double tick = 0.0;
  *answered = withContractRow(bus, code, [&](const requests::FieldRow* row) {
    if (row == nullptr) return;
    const std::string text = slotText(row, 12, requests::kSlotSize - 1);
    tick = std::floor(std::strtod(text.c_str(), nullptr) * 10000 + 0.5) * 0.0001;
  }) != 0;
  return (tick == 0.0 || !std::isfinite(tick)) ? 1.0 : tick;
}

// The decimals of recently quoted contracts: direct-mapped by a hash of the code, each
// entry valid for the bus and table generation it was read under.
struct DecimalsCache {
  static constexpr std::size_t kEntries = 256;
  static constexpr std::size_t kCodeRoom = 32;  // codes of up to 31 bytes are kept
  struct Entry {
    char code[kCodeRoom];  // zero-padded
    BusEntry bus;
    uint32_t generation;
    int decimals;
    bool valid;
  };
  Entry entries[kEntries];
};

}  // namespace

double priceTick(BusEntry bus, const char* code) {
  bool answered = false;
  return lookUpPriceTick(bus, code, &answered);
}

int priceDecimals(BusEntry bus, const char* code) {
  thread_local DecimalsCache cache{};
  const char* wanted = code != nullptr ? code : "";
  // Every quote asks: the code is measured, hashed and copied zero-padded in one pass (it
  // is a few bytes long), and the entries are compared whole, without a call.
  char key[DecimalsCache::kCodeRoom] = {};
  uint32_t hash = 2166136261u;  // FNV-1a
  std::size_t length = 0;
  for (; length < DecimalsCache::kCodeRoom && wanted[length] != '\0'; ++length) {
    key[length] = wanted[length];
    hash = (hash ^ static_cast<unsigned char>(wanted[length])) * 16777619u;
  }
  const uint32_t generation = gdata::TableGeneration();
  DecimalsCache::Entry* entry = nullptr;
  if (length < DecimalsCache::kCodeRoom) {
    entry = &cache.entries[hash % DecimalsCache::kEntries];
    if (entry->valid && entry->bus == bus && entry->generation == generation &&
        std::memcmp(entry->code, key, sizeof key) == 0) {
      return entry->decimals;
    }
  }
  bool answered = false;
  const int decimals = decimalsOf(lookUpPriceTick(bus, wanted, &answered), 8);
  if (entry != nullptr && answered) {
    std::memcpy(entry->code, key, sizeof key);
    entry->bus = bus;
    entry->generation = generation;
    entry->decimals = decimals;
    entry->valid = true;
  }
  return decimals;
}

int decimalsOf(double value, int maxDecimals) {
  const double p = power10(maxDecimals);
  double c = std::floor(std::fabs(value) * p + 0.5) / p;
  int n = 0;
  // The fractional part is moved one decimal to the left per step at a resolution of
  // 1e-8; it runs out after at most a few steps more than that resolution allows, the
  // bound only guards against values that are not finite numbers.
  while (c - std::floor(c) > 0 && n < 64) {
    ++n;
    c = std::floor((c - std::floor(c)) * 100000000 + 0.5) * 0.0000001;
  }
  return n;
}

double roundTo(const char* text, int d) {
  const double x = text != nullptr ? std::strtod(text, nullptr) : 0.0;
  const double p = power10(d);
  return std::floor(x * p + 0.5) / p;
}

double roundOffset(double base, const char* text, int d) {
  if (text == nullptr || text[0] == '\0') return 0.0;
  const double p = power10(d);
  return std::floor((std::strtod(text, nullptr) + base) * p + 0.5) / p;
}

}  // namespace localdata
