// The bus parameter list against a plain model (a list of texts and a capacity): every
// operation's result, the count, the capacity (the step's multiples), every item read
// back as added; a refused text (1024 bytes or more, or no memory) leaves the list as it
// was; the block is released whatever happened.
//
// Input: lines, one command each: "step N" (the list's step, 10 without), "fail N" (the
// allocation numbered N from 0 fails), "add TEXT", "int N" (AddInt), "clear", "release",
// "item N", "move" (the list moves to a new object).
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bus/global_memory.h"
#include "bus/param_list.h"
#include "fuzz/fuzz_support.h"

namespace {

// The allocation with this number fails (counted from 0; -1: none), and which one did.
long allocations = 0;
long failAt = -1;
bool failed = false;
GlobalMemory underneath;

void* failingAlloc(std::size_t bytes) {
  if (allocations++ == failAt) {
    failed = true;
    return nullptr;
  }
  return underneath.alloc(bytes);
}

struct Model {
  std::vector<std::string> items;
  int64_t capacity = 0;
};

void checkSame(const ParamList& list, const Model& model) {
  FUZZ_CHECK(list.Count() == static_cast<int>(model.items.size()), "count");
  FUZZ_CHECK(list.Capacity() == model.capacity, "capacity " + std::to_string(list.Capacity()) + " instead of " +
                                                    std::to_string(model.capacity));
  for (std::size_t i = 0; i < model.items.size(); ++i) {
    const char* item = list.Item(static_cast<int>(i));
    FUZZ_CHECK(item != nullptr && model.items[i] == item, "item " + std::to_string(i));
  }
  FUZZ_CHECK(list.Item(static_cast<int>(model.items.size())) == nullptr && list.Item(-1) == nullptr,
             "items outside the list");
  FUZZ_CHECK(ParamList::CountOf(nullptr) == 0 && ParamList::ItemOf(nullptr, 0) == nullptr, "a null list");
}

// A command's argument as a number (0 when there is none).
long numberAfter(const std::string& line, std::size_t at) {
  return at < line.size() ? std::strtol(line.c_str() + at, nullptr, 10) : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::vector<std::string> lines = fuzz::splitLines(data, size);
  if (lines.size() > 300) lines.resize(300);
  // The first line may set the step and the allocation that fails.
  int32_t step = 10;
  failAt = -1;
  for (const std::string& line : lines) {
    if (line.rfind("step ", 0) == 0) step = static_cast<int32_t>(numberAfter(line, 5));
    if (line.rfind("fail ", 0) == 0) failAt = numberAfter(line, 5);
  }
  const int32_t effectiveStep = step < 1 ? 1 : step;
  if (effectiveStep > 100000 && effectiveStep < 2097152) return 0;  // a first block of gigabytes
  {
    fuzz::CountedGlobalMemory counted;
    underneath = globalMemory();
    ScopedGlobalMemory failing(GlobalMemory{&failingAlloc, underneath.free});
    allocations = 0;

    auto list = std::make_unique<ParamList>(step);
    Model model;
    FUZZ_CHECK(list->Step() == effectiveStep, "a step below 1 is 1");
    for (const std::string& line : lines) {
      const std::string command = line.substr(0, line.find(' '));
      if (command == "add" || command == "int") {
        const bool number = command == "int";
        const long value = numberAfter(line, 4);
        std::string text = number ? std::to_string(value) : line.substr(std::min<std::size_t>(4, line.size()));
        text = text.substr(0, text.find('\0'));
        failed = false;
        const bool added = number ? list->AddInt(value) : list->Add(text.c_str());
        // Refused: a text too long, a block too large for 32 bits, or no memory.
        const bool needsBlock = model.capacity == static_cast<int64_t>(model.items.size());
        const int64_t slots = model.capacity + effectiveStep;
        const bool fits = text.size() < 1024 && (!needsBlock || slots * 1024 + 8 <= INT32_MAX);
        FUZZ_CHECK(added == (fits && !failed),
                   "Add of " + std::to_string(text.size()) + " bytes answered " + std::to_string(added));
        if (added) {
          if (needsBlock) model.capacity = slots;
          model.items.push_back(text);
        }
      } else if (command == "clear") {
        list->Clear();
        model.items.clear();
      } else if (command == "release") {
        FUZZ_CHECK(list->Release() == (model.capacity > 0), "Release answers whether there was a block");
        model.items.clear();
        model.capacity = 0;
      } else if (command == "item") {
        const long index = numberAfter(line, 5);
        const char* item = list->Item(static_cast<int>(index));
        const bool inside = index >= 0 && index < static_cast<long>(model.items.size());
        FUZZ_CHECK(inside ? item != nullptr && model.items[index] == item : item == nullptr, "Item");
      } else if (command == "move") {
        list = std::make_unique<ParamList>(std::move(*list));
      }
      checkSame(*list, model);
    }
    list.reset();
    FUZZ_CHECK(counted.live() == 0, std::to_string(counted.live()) + " list blocks never released");
  }
  return 0;
}
