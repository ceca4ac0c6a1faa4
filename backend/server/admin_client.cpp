/*
 * Runs one admin command on the server named by a data folder's server.ports and admin.token
 * files. It sends an auth frame numbered 1 and waits up to 5 seconds for the answer. It then sends
 * the command words as one line in frame 2 and waits up to 60 seconds. A reply counts as accepted
 * when its first line contains "|Y|", and the lines after it are returned.
 */
#include "backend/server/admin_client.h"

#include <fstream>

#include "backend/server/frame_client.h"

namespace backend {

AdminOutcome runOnServer(const std::string& dataDir, const std::vector<std::string>& words,
                         std::vector<std::string>* lines) {
  lines->clear();
  const int port = portOf(dataDir, "admin");
  std::ifstream tokenFile(dataDir + "/admin.token");
  std::string token;
  // A missing port, token file or token counts as no server, as does a failed connect or auth
  // exchange.
  if (port == 0 || !(tokenFile >> token)) return AdminOutcome::NoServer;
  FrameClient client;
  if (!client.connect("127.0.0.1", port)) return AdminOutcome::NoServer;
  LineWriter auth;
  auth.add("auth").add(token);
  ReceivedFrame reply;
  if (!client.send(FrameType::Command, 1, auth.str() + "\n") || !client.receive(&reply, 5000)) {
    return AdminOutcome::NoServer;
  }
  if (reply.body.find("|Y|") == std::string::npos) {
    lines->push_back("the server refused the admin token of " + dataDir);
    return AdminOutcome::Refused;
  }
  LineWriter command;
  for (const std::string& w : words) command.add(w);
  if (!client.send(FrameType::Command, 2, command.str() + "\n") || !client.receive(&reply, 60000)) {
    lines->push_back("no answer from the server");
    return AdminOutcome::Refused;
  }
  const std::vector<std::string_view> body = splitLines(reply.body);
  for (std::size_t i = 1; i < body.size(); ++i) lines->emplace_back(body[i]);
  return !body.empty() && body[0].find("|Y|") != std::string_view::npos ? AdminOutcome::Done
                                                                         : AdminOutcome::Refused;
}

}  // namespace backend
