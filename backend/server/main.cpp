// quorvel-backend: the server ("serve") and the operator's commands, which go to the
// running server's admin port, or straight to the database when no server runs.
#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include "backend/server/admin.h"
#include "backend/server/admin_client.h"
#include "backend/server/crypt_hasher.h"
#include "backend/server/gbk.h"
#include "backend/server/server.h"
#include "backend/server/sqlite_store.h"
#include "backend/server/web_server.h"

namespace {

using namespace backend;

// Messages always go to stderr; a file sink is added as well when the data folder's log file can
// be opened.
void setUpLogging(const std::string& dataDir, const std::string& level) {
  std::vector<spdlog::sink_ptr> sinks;
  sinks.push_back(std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
  try {
    // basic_file_sink_mt appends by default and throws spdlog_ex when the file cannot be opened.
    sinks.push_back(std::make_shared<spdlog::sinks::basic_file_sink_mt>(dataDir + "/backend.log"));
  } catch (const spdlog::spdlog_ex&) {
    // No log file: the terminal still gets everything.
  }
  auto logger = std::make_shared<spdlog::logger>("backend", sinks.begin(), sinks.end());
  // spdlog's from_str maps a name it does not know to the off level, which silences the logger.
  logger->set_level(spdlog::level::from_str(level));
  // Flushing at info and above keeps the log file current, instead of holding lines in the buffer
  // until it fills.
  logger->flush_on(spdlog::level::info);
  spdlog::set_default_logger(logger);
}

void print(const std::vector<std::string>& lines) {
  // Lines from the server or engine are in GBK and are converted for the UTF-8 terminal.
  for (const std::string& line : lines) std::cout << gbkToUtf8(line) << "\n";
}

// Through the running server's admin port. -1: no server answered.
int viaServer(const std::string& dataDir, const std::vector<std::string>& words) {
  std::vector<std::string> lines;
  // runOnServer fills lines with the server's answer; Done gives exit code 0, and any outcome
  // other than NoServer gives 1.
  const AdminOutcome outcome = runOnServer(dataDir, words, &lines);
  if (outcome == AdminOutcome::NoServer) return -1;
  print(lines);
  return outcome == AdminOutcome::Done ? 0 : 1;
}

// Straight on the database, when no server runs.
int offline(const std::string& dataDir, const std::vector<std::string>& words) {
  // This is the same lock file the server holds with flock. Taking it without blocking shows that
  // no server owns this folder, because viaServer already found no admin port that answers.
  const int lock = ::open((dataDir + "/lock").c_str(), O_RDWR | O_CREAT, 0644);
  if (lock < 0 || flock(lock, LOCK_EX | LOCK_NB) != 0) {
    std::cerr << "a server uses " << dataDir << " but its admin port does not answer\n";
    return 1;
  }
  // Opens the same database file the server uses.
  SqliteStore store(dataDir + "/backend.db");
  if (!store.ok()) {
    std::cerr << store.error() << "\n";
    return 1;
  }
  // An empty start means the real current time at normal speed.
  ScaledClock clock("", 1);
  CryptHasher hasher;
  Engine engine(clock, hasher, EngineOptions());
  engine.load(store);
  engine.setStore(&store);
  Effects effects;
  // A database that was never initialised is initialised here as well; those records go into
  // effects and are written together with the command's records. No demo account is created on
  // this path.
  if (!engine.initialised()) engine.initialise(effects);
  // Default hooks are passed because there are no sessions, stats or reply delays without a
  // running server.
  AdminResult result = runAdmin(engine, words, effects, AdminHooks());
  std::string error;
  // The command's changes are written in one store write. On failure nothing is printed and the
  // exit code is 1.
  if (!store.write(effects.records, &error)) {
    std::cerr << error << "\n";
    return 1;
  }
  // Printed only after the write has succeeded.
  print(result.lines);
  ::close(lock);
  return result.ok ? 0 : 1;
}

int runCommand(const std::string& dataDir, std::vector<std::string> words) {
  // The words are converted to GBK once, here, so the server path and the offline path both
  // receive the system's encoding.
  for (std::string& w : words) w = utf8ToGbk(w);
  const int viaRunning = viaServer(dataDir, words);
  // Any value of 0 or above means a server answered; only -1 goes on to create the data folder, if
  // it is missing, and run offline. The result of mkdir is not checked.
  if (viaRunning >= 0) return viaRunning;
  ::mkdir(dataDir.c_str(), 0755);
  return offline(dataDir, words);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Quorvel simulated trading back end: the server and its operator's commands"};
  // Exactly one top-level subcommand must be given.
  app.require_subcommand(1);
  std::string dataDir = "backend-data";
  // One data folder option serves both serve and every operator command, because the commands
  // reach the server through files in this folder.
  app.add_option("--data", dataDir, "data folder (database, log, admin token)")->capture_default_str();

  // Server settings start from ServerOptions' own defaults, which capture_default_str shows in the
  // help.
  ServerOptions so;
  std::string schedule = "exchange";
  std::string level = "info";
  bool noDemo = false;
  CLI::App* serve = app.add_subcommand("serve", "run the server");
  serve->add_option("--host", so.host, "address the trading and quote ports listen on")->capture_default_str();
  serve->add_option("--trading-port", so.tradingPort, "trading port (0: any free one)")->capture_default_str();
  serve->add_option("--quote-port", so.quotePort, "quote port")->capture_default_str();
  serve->add_option("--admin-port", so.adminPort, "admin port (loopback only)")->capture_default_str();
  serve->add_option("--schedule", schedule, "trading sessions: exchange or always")
      ->check(CLI::IsMember({"exchange", "always"}))
      ->capture_default_str();
  serve->add_option("--clock-speed", so.clockSpeed, "simulated seconds per real second")->capture_default_str();
  // No default is shown because an empty value means the real current time, as ScaledClock handles
  // it.
  serve->add_option("--clock-start", so.clockStart, "simulated start, \"YYYYMMDD HH:MM:SS\" (default: now)");
  serve->add_option("--quote-interval-ms", so.quoteIntervalMs, "market step interval (0: no random walk)")
      ->capture_default_str();
  serve->add_option("--heartbeat", so.engine.heartbeatSeconds, "heartbeat interval in seconds")->capture_default_str();
  serve->add_option("--seed", so.engine.seed, "seed of the market's random walk")->capture_default_str();
  serve->add_option("--contracts", so.engine.contracts,
                    "a new database lists at least this many contracts (commodity months farther out)")
      ->check(CLI::Range(0, ReferenceData::kMaxContracts))
      ->capture_default_str();
  serve->add_option("--log-level", level, "trace, debug, info, warn, error")->capture_default_str();
  serve->add_flag("--no-demo", noDemo, "a new database gets no demo account");
  // -1 turns the web port off. The comment on the web folder says 0 is allowed, and web.port()
  // then reports the port that was bound.
  int webPort = 17080;
  std::string webRoot;
  std::string webAddress;
  serve->add_option("--web-port", webPort, "port of the launcher's update document and pages (-1: none)")
      ->capture_default_str();
  serve->add_option("--web-root", webRoot, "folder the web port serves (default: <data>/web)");
  serve->add_option("--web-address", webAddress,
                    "address the update document of a new web folder names (default: http://127.0.0.1:<web-port>)");

  // The operator's commands, as words for the admin command runner.
  std::vector<std::string> words;
  // These variables are shared by all subcommands. Only the chosen subcommand's callback runs
  // after parsing, so only its words reach runCommand.
  std::string id, password, name, funds, text, title, target, last, bidVolume, askVolume, value;
  std::string settlement, noticeFlag, message, states, frozen, deposit;
  int levelNumber = 1;
  bool fund = false;

  CLI::App* account = app.add_subcommand("account", "accounts")->require_subcommand(1);
  CLI::App* create = account->add_subcommand("create", "a new account (first-login state)");
  create->add_option("id", id)->required();
  create->add_option("--password", password)->required();
  create->add_option("--name", name);
  create->add_option("--funds", funds, "initial funds in yuan");
  // An empty name or empty funds still take their positions, so the runner receives the words at
  // fixed indices.
  create->callback([&] {
    words = {"account", "create", id, password, name, funds};
  });
  CLI::App* reset = account->add_subcommand("reset-password", "sets a password and marks it reset");
  reset->add_option("id", id)->required();
  reset->add_option("--password", password)->required();
  reset->add_flag("--fund", fund, "the fund password instead of the trading password");
  // An empty fifth word selects the trading password.
  reset->callback([&] { words = {"account", "reset-password", id, password, fund ? "fund" : ""}; });
  CLI::App* set = account->add_subcommand("set", "account states");
  set->add_option("id", id)->required();
  set->add_option("--settlement", settlement, "0, 1 (confirm if wished) or 2 (confirm or leave)");
  set->add_option("--notice-flag", noticeFlag, "1: notices are queried at login");
  set->add_option("--message", message, "message shown after login");
  set->add_option("--password-states", states, "two characters: 0 normal, 1 reset, 2 first login");
  set->add_option("--frozen", frozen, "1: logins are refused");
  set->add_option("--name", name);
  set->add_option("--deposit", deposit, "adds funds (yuan)");
  set->callback([&] {
    words = {"account", "set", id};
    // Only options that were actually given become key=value words, so --message "" sends
    // "message=" while a missing --message sends nothing.
    auto add = [&](const char* key, const std::string& v, CLI::App* app_) {
      if (app_->count(std::string("--") + key) > 0) words.push_back(std::string(key) + "=" + v);
    };
    add("settlement", settlement, set);
    add("notice-flag", noticeFlag, set);
    add("message", message, set);
    add("password-states", states, set);
    add("frozen", frozen, set);
    add("name", name, set);
    add("deposit", deposit, set);
  });
  CLI::App* show = account->add_subcommand("show", "accounts, or one account with its positions and orders");
  show->add_option("id", id);
  show->callback([&] { words = {"account", "show", id}; });

  CLI::App* broadcast = app.add_subcommand("broadcast", "a message to the clients");
  broadcast->add_option("text", text)->required();
  broadcast->add_option("--level", levelNumber, "1 plain, 2 warning, 3 danger, 4 scrolling, 5 risk control")
      ->capture_default_str();
  broadcast->add_option("--account", target, "only this account");
  // The words are level, then target, then text; target is empty when --account is not given.
  broadcast->callback([&] { words = {"broadcast", std::to_string(levelNumber), target, text}; });
  CLI::App* bulletin = app.add_subcommand("bulletin", "a bulletin every account must confirm");
  bulletin->add_option("text", text)->required();
  bulletin->add_option("--title", title)->capture_default_str();
  // An empty title, including one given explicitly as an empty string, is replaced by the fixed
  // default title.
  bulletin->callback([&] { words = {"bulletin", title.empty() ? std::string("公告") : title, text}; });
  CLI::App* notice = app.add_subcommand("notice", "the important notice");
  notice->add_option("text", text)->required();
  notice->callback([&] { words = {"notice", text}; });
  CLI::App* marquee = app.add_subcommand("marquee", "the marquee text");
  marquee->add_option("text", text)->required();
  marquee->callback([&] { words = {"marquee", text}; });

  CLI::App* quote = app.add_subcommand("quote", "the simulated market")->require_subcommand(1);
  CLI::App* quoteSet = quote->add_subcommand("set", "places a contract's book around a price");
  quoteSet->add_option("contract", id)->required();
  quoteSet->add_option("--last", last)->required();
  quoteSet->add_option("--bid-volume", bidVolume);
  quoteSet->add_option("--ask-volume", askVolume);
  quoteSet->callback([&] { words = {"quote", "set", id, last, bidVolume, askVolume}; });
  CLI::App* release = quote->add_subcommand("release", "lets the random walk move the contract again");
  release->add_option("contract", id)->required();
  release->callback([&] { words = {"quote", "release", id}; });

  CLI::App* clock = app.add_subcommand("clock", "the trading day")->require_subcommand(1);
  clock->add_subcommand("settle", "settles the trading day now")->callback([&] { words = {"clock", "settle"}; });
  clock->add_subcommand("status", "trading day and status")->callback([&] { words = {"clock", "status"}; });

  CLI::App* fault = app.add_subcommand("fault", "fault switches for tests")->require_subcommand(1);
  CLI::App* drop = fault->add_subcommand("drop", "drops an account's connections");
  drop->add_option("account", id)->required();
  drop->callback([&] { words = {"fault", "drop", id}; });
  CLI::App* delay = fault->add_subcommand("delay", "delays every answer");
  delay->add_option("milliseconds", value)->required();
  delay->callback([&] { words = {"fault", "delay", value}; });
  CLI::App* malformed = fault->add_subcommand("malformed", "pushes a malformed line to an account");
  malformed->add_option("account", id)->required();
  malformed->callback([&] { words = {"fault", "malformed", id}; });

  CLI::App* showWhat = app.add_subcommand("show", "what the server holds")->require_subcommand(1);
  showWhat->add_subcommand("sessions", "connected clients")->callback([&] { words = {"show", "sessions"}; });
  showWhat->add_subcommand("stats", "transactions written, connections")->callback([&] { words = {"show", "stats"}; });

  // On a parse error or --help, CLI11_PARSE returns from main with CLI11's exit code, before the
  // words are used.
  CLI11_PARSE(app, argc, argv);

  if (serve->parsed()) {
    ::mkdir(dataDir.c_str(), 0755);
    // The data folder is created first so that the log file inside it can be opened.
    setUpLogging(dataDir, level);
    so.dataDir = dataDir;
    // --schedule's check allows only these two values.
    so.engine.schedule = schedule == "always" ? Schedule::Always : Schedule::Exchange;
    so.demoAccount = !noDemo;
    Server server(so);
    std::string error;
    // open takes the folder's lock, loads or creates the database and binds the three ports. A
    // failure is logged and the exit code is 1.
    if (!server.open(&error)) {
      spdlog::error("{}", error);
      return 1;
    }
    // The launcher's update document and pages, from files the operator edits. A new
    // folder gets a document naming this port (known once bound: the port may be 0).
    const std::string webFolder = webRoot.empty() ? dataDir + "/web" : webRoot;
    // The web server is created even when --web-port is -1; it is started only below.
    WebServer web(webFolder);
    // Registrations become accounts through the operator's own command on the admin port.
    web.setRegistrar([dataDir](const Registration& r) {
      std::vector<std::string> lines;
      const AdminOutcome outcome =
          runOnServer(dataDir, {"account", "create", r.account, r.password, r.name}, &lines);
      // Only the first answer line is quoted in a refusal.
      std::string text = lines.empty() ? std::string() : lines.front();
      if (outcome == AdminOutcome::Done) return RegistrationAnswer{true, "账号" + r.account + "注册成功"};
      return RegistrationAnswer{false, text.empty() ? "注册失败" : "注册失败：" + text};
    });
    if (webPort >= 0) {
      if (!web.start(so.host, webPort, &error) ||
          !prepareWebFolder(webFolder,
                            webAddress.empty() ? "http://127.0.0.1:" + std::to_string(web.port()) : webAddress,
                            &error)) {
        spdlog::error("{}", error);
        return 1;
      }
      // A web line is appended to the server.ports file that open wrote with the three other
      // ports.
      std::ofstream(dataDir + "/server.ports", std::ios::app) << "web " << web.port() << "\n";
      spdlog::info("web port {} serves {}", web.port(), webFolder);
    }
    // Blocks until SIGINT, SIGTERM, stop or a refused database write ends the event loop.
    server.run();
    web.stop();
    // Exit code 2 means the server stopped after the database refused a write; 0 means a normal
    // stop.
    return server.failed() ? 2 : 0;
  }
  // Every other subcommand filled words through its callback.
  return runCommand(dataDir, words);
}
