// The generic root command: global options, the configuration step and the
// pre-run hook shared by every command.
#pragma once

#include <memory>
#include <string>

#include "cli/commands/command.h"

namespace norvik::cli::commands {

// The global options after parsing and the configuration step. Set before the
// command's action runs, only read afterwards.
struct GlobalOptions {
  std::string configFile;
  bool verbose = false;
  bool silent = false;
  bool jsonRequested = false;
  std::string impersonate;
  std::string apiToken;
  std::string apiSecret;
};

GlobalOptions& Globals();

// A root command with the given use name, the persistent options --config,
// --verbose, --silent and --json, the pre-run hook, and `initConfig` as its
// initializer.
std::unique_ptr<Command> NewRootCmd(const std::string& use);

// The configuration step: configuration file, log level, JSON request, silent
// mode. Runs after parsing, before the argument check. A home folder that
// cannot be found is printed as one line on standard output and fails the
// command with that error, already shown.
Status initConfig(Command& root);

}  // namespace norvik::cli::commands
