/*
 * Keeps the process-wide global options and builds the root command, whose initializer reads the
 * configuration and sets up logging and output. NewRootCmd registers the persistent flags, the
 * pre-run hook and an initializer bound to the root. initConfig copies the parsed flag values into
 * Globals, reads the configuration file, and then fixes the log level, the JSON request and silent
 * mode. Because CopyFlags reads flag values, initConfig is only meaningful after parsing.
 */
#include "cli/commands/root.h"

#include "cli/output/output.h"
#include "marshal/version_info.h"
#include "platform/config_store.h"
#include "platform/log.h"
#include "platform/user_home.h"

namespace norvik::cli::commands {

namespace log = platform::log;

// A function-local static, created on the first call and shared for the rest of the process.
GlobalOptions& Globals() {
  static GlobalOptions globals;
  return globals;
}

namespace {

constexpr const char* kConfigBaseName = "halvora";

void CopyFlags(Command& root) {
  auto& g = Globals();
  g.configFile = root.GetString("config");
  g.verbose = root.GetBool("verbose");
  g.silent = root.GetBool("silent");
  g.jsonRequested = root.GetBool("json");
  g.impersonate = root.GetString("impersonate");
  g.apiToken = root.GetString("apitoken");
  g.apiSecret = root.GetString("apisecret");
}

void PreRun(Command& command) {
  log::Debug(marshal::CurrentVersionInfo().String());
  // When silent, the stream is left as it is, because initConfig has already pointed it at the
  // discard stream.
  if (!Globals().silent) output::SetOutputStream(command.OutOrStdout());
  output::SetJSON(Globals().jsonRequested);
}

}  // namespace

Status initConfig(Command& root) {
  CopyFlags(root);
  auto& g = Globals();
  auto& store = platform::Config();
  store.AutomaticEnv();

  std::string searchedDir;
  if (!g.configFile.empty()) {
    store.SetConfigFile(g.configFile);
  } else {
    auto home = platform::UserHomeDir();
    if (!home) {
      // The one failure of this step that ends the command; the line is its
      // only report.
      (void)platform::StandardOutput().Write(home.error().Message() + "\n");
      return Fail(log::AlreadyShown(home.error()));
    }
    // With no --config, the store searches $HOME/.norvik for the base name "halvora".
    searchedDir = *home + "/.norvik";
    store.AddConfigPath(searchedDir);
    store.SetConfigName(kConfigBaseName);
  }

  // Silent overrides verbose: the logger goes nowhere before the outcome of
  // the file reading is reported, so --silent --verbose logs nothing at all.
  if (g.silent) {
    log::ToNowhere();
  } else {
    log::ToStandardError();
  }
  Status read = store.ReadInConfig();
  // Either the flag or the configuration key outputVerbose gives Debug level.
  bool debug = g.verbose || store.GetBool("outputVerbose");
  log::SetLevel(debug ? log::Level::Debug : log::Level::Info);

  // A failure with an explicit --config is a warning; a missing default file is only a debug line,
  // so it stays invisible unless verbose.
  if (read) {
    log::Debug("Using config file:" + store.ConfigFileUsed());
  } else if (!g.configFile.empty()) {
    log::Warningf("Error reading config file at %s: %v", g.configFile, read.error());
  } else {
    log::Debugf("No config file found at %s/%s", searchedDir, kConfigBaseName);
  }

  // The configuration key can turn JSON on but never off.
  g.jsonRequested = g.jsonRequested || store.GetBool("outputJSON");

  if (g.silent) output::SetOutputStream(output::DiscardStream());
  return {};
}

std::unique_ptr<Command> NewRootCmd(const std::string& use) {
  auto root = std::make_unique<Command>();
  root->use = use;
  root->PersistentStringFlag("config", 'c', "",
                             "config file (default is $HOME/.norvik/halvora.yaml)");
  root->PersistentBoolFlag("verbose", 'v', false, "Output becomes more verbose");
  root->PersistentBoolFlag("silent", 's', false,
                           "Silences all output. Overrides -v|--verbose, if present.");
  root->PersistentBoolFlag("json", 'j', false,
                           "Output JSON instead of formatted strings, when possible.");
  root->persistentPreRun = PreRun;
  Command* self = root.get();
  // Captures a raw pointer to the root, which stays valid as long as the Command lives, wherever
  // the unique_ptr is moved.
  root->initializers.push_back([self] { return initConfig(*self); });
  return root;
}

}  // namespace norvik::cli::commands
