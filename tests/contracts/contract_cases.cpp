/*
 * Runs the shared contract tables against a fresh fake hub per case. Each check scripts the hub's
 * answer for one target and command, calls the function under test through the hub's entry point,
 * and compares the call the hub recorded with what the case expects. The shape check also installs
 * a counting allocator for the duration of each run, so a parameter list that is never released
 * shows up as a nonzero count. The other two checks probe 32-bit answers, including values above
 * 0x7FFFFFFF, and the 1023/1024-byte limit on text items.
 */
#include "tests/contracts/contract_cases.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "bus/contracts/hub_commands.h"
#include "bus/global_memory.h"
#include "tests/kit/fake_hub.h"

namespace contract_test {
namespace {

// Counts the blocks of the shared allocator, which every parameter list uses.
struct BlockCounter {
  static inline int live = 0;
  static void* Alloc(std::size_t bytes) {
    // A zero-byte request still gets a real block, so a non-null result can be counted and later
    // freed.
    void* block = std::calloc(bytes ? bytes : 1, 1);
    if (block) ++live;
    return block;
  }
  static void Free(void* block) {
    // Freeing null leaves the count unchanged, matching what free itself does with null.
    if (block) --live;
    std::free(block);
  }
};

constexpr const char kModuleErr[] = "module failed";

}  // namespace

void CheckShapes(const std::vector<ShapeCase>& cases) {
  for (const ShapeCase& c : cases) {
    for (int result : {1, 0}) {
      for (int callerLen : {64, 6}) {
        SCOPED_TRACE(std::string(c.name) + " result " + std::to_string(result) + " err " +
                     std::to_string(callerLen));
        // Reset for each run, so a leak in an earlier run does not carry into this run's count.
        BlockCounter::live = 0;
        ScopedGlobalMemory counting(GlobalMemory{&BlockCounter::Alloc, &BlockCounter::Free});
        FakeHub hub;
        hub.Module(c.target).On(c.command, Answer::Returns(result).Err(kModuleErr));
        char err[64];
        // Prefilled and terminated, so the err comparison can never read past the buffer.
        std::memset(err, 'x', sizeof err);
        err[sizeof err - 1] = '\0';

        EXPECT_EQ(c.call(FakeHub::Entry(), err, callerLen), result);

        ASSERT_EQ(hub.Calls().size(), 1u);
        const RecordedCall& call = hub.Calls()[0];
        EXPECT_EQ(call.target, c.target);
        EXPECT_EQ(call.command, c.command);
        EXPECT_EQ(call.hadList, c.hadList);
        EXPECT_EQ(call.items, c.items);
        EXPECT_EQ(call.outLen, c.outLen);
        // kCallersErrLen means the function must hand the module the caller's own length, 64 or 6.
        EXPECT_EQ(call.errLen, c.errLen == kCallersErrLen ? callerLen : c.errLen);
        if (c.passesErr) {
          // With the 6-byte buffer the module's text is cut to 5 characters plus a terminator:
          // "modul".
          EXPECT_EQ(std::string(err), std::string(kModuleErr).substr(0, callerLen - 1));
        }
        EXPECT_EQ(BlockCounter::live, 0) << "a parameter list was not released";
      }
    }
  }
}

void CheckOutValues(const std::vector<OutCase>& cases) {
  for (const OutCase& c : cases) {
    // A value with the top bit set, a plain one and all ones: none may be sign-extended or cut on
    // the way to the caller.
    for (uint32_t value : {0x80001234u, 0x00402000u, 0xFFFFFFFFu}) {
      SCOPED_TRACE(std::string(c.name) + " value " + std::to_string(value));
      FakeHub hub;
      hub.Module(c.target).On(c.command, Answer::Returns(1).OutValue(value));
      uintptr_t bits = 0;
      EXPECT_EQ(c.call(FakeHub::Entry(), &bits), 1);
      EXPECT_EQ(bits, static_cast<uintptr_t>(value));
      ASSERT_EQ(hub.Calls().size(), 1u);
      // Every one of these out values is sized as 4 bytes on the bus.
      EXPECT_EQ(hub.Calls()[0].outLen, 4);
    }
    SCOPED_TRACE(std::string(c.name) + " writes nothing");
    FakeHub hub;
    hub.Module(c.target).On(c.command, Answer::Returns(0));
    uintptr_t bits = 0;
    EXPECT_EQ(c.call(FakeHub::Entry(), &bits), 0);
    // The call lambdas start from a stale value, so 0 here shows the function clearing it.
    EXPECT_EQ(bits, 0u);
  }
}

void CheckLongTexts(const std::vector<TextCase>& cases) {
  // 1023 bytes is the longest accepted text; 1024 is one past it.
  const std::string fits(1023, 'a');
  const std::string tooLong(1024, 'b');
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    {
      FakeHub hub;
      char err[16] = "";
      c.call(FakeHub::Entry(), fits.c_str(), err, sizeof err);
      ASSERT_EQ(hub.Calls().size(), 1u);
      const std::vector<std::string>& items = hub.Calls()[0].items;
      int whole = 0;
      // Counts only items equal to the whole text, so a text that is split or cut gives 0.
      for (const std::string& item : items) whole += item == fits;
      EXPECT_EQ(whole, 1) << "the 1023-byte text did not travel as one item";
    }
    FakeHub hub;
    char err[256];
    // Seeded so that functions without an err buffer can be shown to leave it alone.
    std::strcpy(err, "untouched");
    EXPECT_EQ(c.call(FakeHub::Entry(), tooLong.c_str(), err, sizeof err), 0);
    EXPECT_TRUE(hub.Calls().empty()) << "a shorter list was sent";
    EXPECT_STREQ(err, c.hasErr ? contract_text::kItemRejected : "untouched");
  }
}

}  // namespace contract_test
