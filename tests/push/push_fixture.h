// Test fixture of the push handlers: the push world of the test kit (a fake hub whose
// "_GlobalData" keeps real tables, a global table set, login info and contract rows; a
// "_Communication" that hands out queued records and answers requests; a scripted user
// interface). Every test ends with all hub blocks freed exactly once.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/kit/push_world.h"
#include "vocabulary/push_fields.h"

namespace push_test {

namespace Kind = vocabulary::push_kind;

using kit::Fields;
using kit::Line;
using kit::ScriptedUi;
using kit::Table;
using kit::TableWrite;
using kit::UiCall;

// The global-data tables the handlers write, by their names on the bus.
inline constexpr char kOrder[] = "_TableQueryOrder";
inline constexpr char kDeal[] = "_TableQueryDeal";
inline constexpr char kPosition[] = "_TableQueryPosition";
inline constexpr char kTerm[] = "_TableQueryTerm";
inline constexpr char kStop[] = "_TableQueryZSZYD";

class PushFixture : public ::testing::Test, public kit::PushWorld {
 protected:
  void TearDown() override;

  // The single row matching; fails the test when there is not exactly one.
  std::vector<std::string> One(const std::string& table, const Fields& columns);

  // Global table set contents; the test stops when the list refuses them.
  void AddExchange(const char* code, const char* name, const char* text62, bool closeTodayFlag) {
    ASSERT_EQ(PushWorld::AddExchange(code, name, text62, closeTodayFlag), 1);
  }
  void AddStrategy(const char* exchange, const char* code, const char* t12, const char* t14,
                   const char* t16, int ratio1, int ratio2) {
    ASSERT_EQ(PushWorld::AddStrategy(exchange, code, t12, t14, t16, ratio1, ratio2), 1);
  }
};

}  // namespace push_test
