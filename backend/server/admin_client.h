// The operator's side of the admin port: authenticates with the data folder's token and
// runs one command on the running server.
#pragma once

#include <string>
#include <vector>

namespace backend {

enum class AdminOutcome { Done, Refused, NoServer };

// words: the command and its arguments. lines receives what the command printed.
AdminOutcome runOnServer(const std::string& dataDir, const std::vector<std::string>& words,
                         std::vector<std::string>* lines);

}  // namespace backend
