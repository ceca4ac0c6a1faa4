// The operator's commands, run against the engine: by the server for its admin port, and
// by the operator tool directly on the database when no server runs.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "backend/core/engine.h"

namespace backend {

// What only a running server can do; the offline tool leaves these empty.
struct AdminHooks {
  std::function<void(int milliseconds)> delayReplies;
  std::function<std::vector<std::string>()> sessions;
  std::function<std::vector<std::string>()> stats;
};

struct AdminResult {
  bool ok = true;
  std::vector<std::string> lines;  // what the command prints (GBK)
};

// words: the command and its arguments ("account", "create", "8001", ...).
AdminResult runAdmin(Engine& engine, const std::vector<std::string>& words, Effects& effects,
                     const AdminHooks& hooks);

// The commands' usage, one line each.
std::vector<std::string> adminUsage();

}  // namespace backend
