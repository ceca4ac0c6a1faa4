// The engine behind the client's own code: the push test fixture's fake modules keep the
// client's tables, its "_Communication" hands every request line to the engine and hangs
// the engine's answer on the record as the communication module will, and every line the
// engine pushes to the account goes through the client's push dispatcher.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "backend/core/engine.h"
#include "tests/push/push_fixture.h"

namespace backend_test {

// Passwords kept as "plain:" + text: the tests of the engine need no real hashing.
class PlainHasher : public backend::PasswordHasher {
 public:
  std::string hash(const std::string& password) override { return "plain:" + password; }
  bool verify(const std::string& password, const std::string& hash) override {
    return hash == "plain:" + password;
  }
};

class EngineFixture : public push_test::PushFixture {
 protected:
  EngineFixture();

  // A trading login as the communication module sends it; the reply line.
  std::string Login(const std::string& id, const std::string& password, int64_t lastSequence = 0);
  // A request line (the standard header first) straight to the engine; the reply body.
  backend::Reply Send(int function, const std::vector<std::string>& items);
  // The reply of a request as the reply chain of a record, given to the client's table
  // reception under the table name.
  bool QueryTable(int function, const char* table, int fieldCount, std::vector<std::string> items = {""});
  // Applies what an engine call changed: the records to the store, the account's pushes
  // (and everybody's) through the client's dispatcher, in order.
  void Apply(backend::Effects& effects);
  void Tick();

  // The first contract of a product.
  int ContractOf(const std::string& product) const;
  std::string CodeOf(int contract) const;
  backend::Price Tick(int contract) const { return engine.market().tick(contract); }
  std::string PriceText(backend::Price p) const { return backend::formatPrice(p, 4); }

  // Exchanges of the exchange query in the client's global table set (the login
  // bootstrap's conversion).
  void LoadExchanges();

  backend::ManualClock clock{{"20250106", 10 * 3600}};
  PlainHasher hasher;
  backend::MemoryStore store;
  backend::Engine engine;
  backend::SessionInfo session;
  std::string loginReply;
  std::string password = "888888";
  std::vector<backend::PushOut> delivered;  // the pushes the client processed, in order
  int requestNumber = 100;
  std::string headerSession;  // when set, the session code the requests claim

 private:
  std::deque<std::string> pending_;
  bool delivering_ = false;
};

}  // namespace backend_test
