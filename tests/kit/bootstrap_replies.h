// Test kit: the back end's answers to the reference-data queries of the session's
// bootstrap (notices, exchanges, order types, combinations and strategies, trading
// codes, one contract with tick 0.2, the marquee) and to the logout, all successful.
// The version query's reply stays with each test: which version it names decides the
// update check.
#pragma once

#include "tests/kit/fake_communication.h"

namespace kit {

void ScriptReferenceData(FakeCommunication& comm);

}  // namespace kit
