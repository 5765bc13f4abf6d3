// The command shell as a user meets it: global options anywhere, the
// configuration file and environment, silent and JSON modes, exit statuses.
#include <gmock/gmock.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "sim/demo.h"
#include "sim/demo_fleet.h"
#include "support/paths.h"
#include "support/temp_dir.h"

namespace norvik::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

constexpr const char* kVersionLine =
    "Version: 1.0 Build Time: 2024-04-11_05:46:16AM Environment: production Hash: c0263f8b";

const std::string kSerial(sim::demo::kBareGateway);

class ShellTest : public E2E {
 protected:
  // The requests that reached the service (the identity provider's aside).
  std::vector<sim::RecordedRequest> ServiceRequests() const { return RequestsTo("/v1/"); }

  // Runs norvik in API mode with its standard output redirected by the shell
  // (">/dev/full", ">&-"); what it writes on standard error is captured.
  ProcessResult RunRedirected(const std::string& redirect, const std::vector<std::string>& args) {
    ProcessOptions options;
    options.env = BaseEnv();
    options.env["NORVIK_API_TOKEN"] = std::string(sim::demo::kAPIToken);
    options.env["NORVIK_API_SECRET"] = std::string(sim::demo::kAPISecret);
    options.workingDir = home_.string();
    std::vector<std::string> shellArgs = {"-c", "exec \"$0\" \"$@\" " + redirect, NorvikBinary()};
    shellArgs.insert(shellArgs.end(), args.begin(), args.end());
    return RunProcess("/bin/sh", shellArgs, options);
  }
};

TEST_F(ShellTest, VersionIsAnInfoLogLine) {
  auto r = Run({"version", "ignored", "args"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_THAT(r.err, HasSubstr(kVersionLine));

  auto silent = Run({"version", "--silent"});
  EXPECT_EQ(silent.exitCode, 0);
  EXPECT_EQ(silent.err, "");

  // Verbose: the pre-run hook's debug line, then the command's own.
  auto verbose = Run({"-v", "version"});
  std::string err = verbose.err;
  auto first = err.find(kVersionLine);
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(err.find(kVersionLine, first + 1), std::string::npos);
  EXPECT_THAT(err, HasSubstr("debug"));
}

// Commands that send nothing start without TLS: no trust store is read and
// no time-zone database, wherever the environment points them.
TEST_F(ShellTest, HelpAndVersionReadNoTrustStoreNorTimeZones) {
  if (!std::filesystem::exists("/usr/bin/strace")) GTEST_SKIP() << "strace is not installed";
  const auto trace = home_ / "trace";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"version"}, {"--help"}, {"gateway", "list", "--help"}}) {
    ProcessOptions options;
    options.env = BaseEnv();
    options.env["SSL_CERT_FILE"] = (home_ / "trust" / "bundle.pem").string();
    options.env["SSL_CERT_DIR"] = (home_ / "trust").string();
    options.env["TZDIR"] = (home_ / "zones").string();
    options.env["TZ"] = "Europe/Oslo";
    // The leak checker cannot run under a tracer; the sanitized build's
    // other tests check for leaks.
    options.env["ASAN_OPTIONS"] = "detect_leaks=0";
    std::vector<std::string> straceArgs = {"-f", "-qq",          "-e",          "trace=%file",
                                           "-o", trace.string(), NorvikBinary()};
    straceArgs.insert(straceArgs.end(), args.begin(), args.end());
    auto r = RunProcess("/usr/bin/strace", straceArgs, options);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string files = ReadFile(trace);
    // The trace saw the program start (its libraries being opened)...
    EXPECT_THAT(files, HasSubstr("libc.so.6"));
    // ...and nothing of trust or time zones.
    for (const char* path : {"/trust", "/zones", "/etc/ssl", "zoneinfo", "/etc/localtime"}) {
      EXPECT_THAT(files, Not(HasSubstr(path))) << args.front() << " opened " << path;
    }
  }
}

TEST_F(ShellTest, LogColoursOnlyOnATerminalAndNeverWithNoColor) {
  struct Case {
    const char* name;
    bool terminal;
    const char* noColor;  // "": not set
    bool coloured;
  };
  const Case cases[] = {
      {"a terminal", true, "", true},
      {"a terminal, NO_COLOR=1", true, "1", false},
      {"a terminal, NO_COLOR=0", true, "0", false},
      {"a pipe", false, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessOptions options;
    options.errorToTerminal = c.terminal;
    auto r = RunWithOptions({"version"}, {{"TERM", "xterm"}, {"NO_COLOR", c.noColor}},
                            std::move(options));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_THAT(r.err, HasSubstr(kVersionLine));
    EXPECT_EQ(r.err.find('\x1b') != std::string::npos, c.coloured) << r.err;
    if (!c.coloured) {
      EXPECT_THAT(r.err, StartsWith(std::string("info: ") + kVersionLine));
    }
  }
}

TEST_F(ShellTest, GlobalFlagsBeforeAndAfterTheSubCommand) {
  auto before = RunAPI({"--json", "auth", "whoami"});
  auto after = RunAPI({"auth", "whoami", "-j"});
  auto middle = RunAPI({"auth", "-j", "whoami"});
  EXPECT_EQ(before.exitCode, 0) << before.err;
  EXPECT_THAT(before.out, StartsWith("{"));
  EXPECT_EQ(before.out, after.out);
  EXPECT_EQ(before.out, middle.out);

  auto verboseBefore = RunAPI({"-v", "auth", "whoami"});
  auto verboseAfter = RunAPI({"auth", "whoami", "--verbose"});
  EXPECT_THAT(verboseBefore.err, HasSubstr("Halvora call GET " + sim_->Endpoint() + "/whoami"));
  EXPECT_THAT(verboseAfter.err, HasSubstr("Halvora call GET " + sim_->Endpoint() + "/whoami"));
}

TEST_F(ShellTest, ExitStatusesOfHelpAndUnknownCommands) {
  auto bare = Run({});
  EXPECT_EQ(bare.exitCode, 0);
  EXPECT_THAT(bare.out, HasSubstr("Command line tools for interacting with Pellion Halvora."));
  EXPECT_THAT(bare.out, HasSubstr("configuration-variables"));

  auto unknown = Run({"nosuchcommand"});
  EXPECT_EQ(unknown.exitCode, 1);
  EXPECT_THAT(unknown.err, HasSubstr("Error: unknown command \"nosuchcommand\" for \"norvik\""));
  EXPECT_THAT(unknown.err, HasSubstr("Run 'norvik --help' for usage."));

  auto underGroup = Run({"gateway", "nosuchcommand"});
  EXPECT_EQ(underGroup.exitCode, 0);
  EXPECT_THAT(underGroup.out, HasSubstr("Interacts with gateways"));

  auto alias = Run({"gw"});
  EXPECT_EQ(alias.exitCode, 0);
  EXPECT_THAT(alias.out, HasSubstr("Interacts with gateways"));

  auto badFlag = Run({"version", "--nosuchflag"});
  EXPECT_EQ(badFlag.exitCode, 1);
  EXPECT_THAT(badFlag.err, HasSubstr("Error: unknown flag: --nosuchflag"));
  EXPECT_THAT(badFlag.err, HasSubstr("Usage:"));

  auto help = Run({"auth", "whoami", "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_THAT(help.out, HasSubstr("norvik auth whoami"));
  EXPECT_EQ(help.err, "");

  auto helpCommand = Run({"help", "auth"});
  EXPECT_EQ(helpCommand.exitCode, 0);
  EXPECT_THAT(helpCommand.out, HasSubstr("whoami"));
}

TEST_F(ShellTest, HiddenOptionsWorkButAreNotListed) {
  auto help = Run({"--help"});
  EXPECT_THAT(help.out, HasSubstr("--json"));
  EXPECT_THAT(help.out, HasSubstr("--apitoken"));
  EXPECT_THAT(help.out, HasSubstr("NORVIK_API_TOKEN"));
  EXPECT_THAT(help.out, Not(HasSubstr("--impersonate")));
  EXPECT_THAT(help.out, Not(HasSubstr("--silent")));
  EXPECT_THAT(help.out, Not(HasSubstr("--verbose")));
  EXPECT_THAT(help.out, Not(HasSubstr("--config")));
}

TEST_F(ShellTest, CompletionScripts) {
  for (const char* shell : {"bash", "zsh", "fish"}) {
    auto r = Run({"completion", shell});
    EXPECT_EQ(r.exitCode, 0) << shell;
    EXPECT_THAT(r.out, HasSubstr("norvik __complete")) << shell;
  }
  auto candidates = Run({"__complete", "gateway", "--js"});
  EXPECT_EQ(candidates.out, "--json\n");
  auto groups = Run({"__complete", "con"});
  EXPECT_EQ(groups.out, "config\nconfiguration-variables\n");
}

TEST_F(ShellTest, ConfigurationFileAndEnvironment) {
  WriteFile(home_ / ".norvik" / "halvora.yaml", "outputJSON: true\noutputVerbose: false\n");
  auto fromFile = RunAPI({"auth", "whoami"});
  EXPECT_EQ(fromFile.exitCode, 0) << fromFile.err;
  EXPECT_THAT(fromFile.out, StartsWith("{\"authenticatedBy\""));

  // The environment wins over the file.
  auto verbose = RunAPI({"auth", "whoami"}, {{"OUTPUTVERBOSE", "true"}});
  EXPECT_THAT(verbose.err,
              HasSubstr("Using config file:" + (home_ / ".norvik/halvora.yaml").string()));

  // An earlier extension wins; an ENDPOINT in the file changes nothing.
  WriteFile(home_ / ".norvik" / "halvora.json",
            R"({"outputJSON": false, "ENDPOINT": "http://127.0.0.1:1/v1"})");
  auto json = RunAPI({"auth", "whoami"});
  EXPECT_EQ(json.exitCode, 0) << json.err;
  EXPECT_THAT(json.out, HasSubstr("AUTHENTICATED BY"));

  // --config names exactly one file; a missing one warns and goes on.
  auto missing = RunAPI({"auth", "whoami", "--config", (home_ / "nope.yaml").string()});
  EXPECT_EQ(missing.exitCode, 0);
  EXPECT_THAT(missing.err,
              HasSubstr("Error reading config file at " + (home_ / "nope.yaml").string()));
  EXPECT_THAT(missing.out, HasSubstr("AUTHENTICATED BY"));
}

TEST_F(ShellTest, EndpointFromTheEnvironmentOnly) {
  auto unreachable = RunAPI({"auth", "whoami"}, {{"ENDPOINT", "http://127.0.0.1:1/v1"}});
  EXPECT_EQ(unreachable.exitCode, 1);
  EXPECT_THAT(unreachable.err, HasSubstr("Error: error sending request to server - "));
}

TEST_F(ShellTest, SilentKeepsErrors) {
  auto ok = RunAPI({"auth", "whoami", "--silent", "--verbose"});
  EXPECT_EQ(ok.exitCode, 0);
  EXPECT_EQ(ok.out, "");
  EXPECT_EQ(ok.err, "");

  auto jsonSilent = RunAPI({"auth", "whoami", "-s", "-j"});
  EXPECT_EQ(jsonSilent.out, "");

  auto failing = Run({"auth", "whoami", "-s"});
  EXPECT_EQ(failing.exitCode, 1);
  EXPECT_THAT(failing.err,
              HasSubstr("Error: token file not found, or invalid. Please run `norvik auth login`"));
  EXPECT_THAT(failing.err, HasSubstr("Usage:"));
}

// A result that never reached standard output is a failure, said once.
TEST_F(ShellTest, AFailedWriteToStandardOutputFailsTheCommand) {
  struct Case {
    std::string redirect;
    std::vector<std::string> args;
    std::string error;
  };
  const std::string kFullDisk =
      "Error: Could not write to writer. Error: write: No space left on device\n";
  const Case cases[] = {
      {">/dev/full", {"gateway", "list"}, kFullDisk},
      {">/dev/full", {"gateway", "list", "--json"}, kFullDisk},
      {">/dev/full", {"gateway", "info", kSerial}, kFullDisk},
      {">&-",
       {"auth", "whoami"},
       "Error: Could not write to writer. Error: write: Bad file descriptor\n"},
      // Help and the progress lines that go straight to standard output.
      {">/dev/full", {"gateway", "--help"}, "Error: write: No space left on device\n"},
      {">/dev/full",
       {"gateway", "diagnostics", kSerial, "--upload"},
       "Error: write: No space left on device\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.redirect + " " + ::testing::PrintToString(c.args));
    auto r = RunRedirected(c.redirect, c.args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, StartsWith(c.error));
    // One error line: the usage may follow, nothing repeats the error.
    EXPECT_EQ(r.err.find("\nError"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(c.error, 1), std::string::npos) << r.err;
  }
  // Nothing was sent for the diagnostics whose progress line was lost.
  for (const auto& req : ServiceRequests()) EXPECT_THAT(req.path, Not(HasSubstr("diagnostics")));
}

// What follows "--" reaches the command as its arguments, even when it
// begins with "-".
TEST_F(ShellTest, DoubleDashEndsTheOptions) {
  auto info = RunAPI({"gateway", "info", "--", kSerial});
  EXPECT_EQ(info.exitCode, 0) << info.err;
  EXPECT_THAT(info.out, StartsWith("Serial: " + kSerial + "\n"));

  auto health = RunAPI({"gateway", "health", "--json", "--", "-x"});
  EXPECT_EQ(health.exitCode, 1);
  EXPECT_THAT(health.err, StartsWith("Error: API Error - "));

  auto requests = ServiceRequests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].target, "/v1/gateways/" + kSerial);
  EXPECT_EQ(requests[1].target, "/v1/gateways/-x/health");
}

// "--name=" is an empty value: the next word is never taken for it, and a
// flag that is on or off refuses it before anything is sent.
TEST_F(ShellTest, EmptyValuesWrittenWithEquals) {
  // The tag value is empty, and --json is the global option.
  auto tag = RunAPI({"gateway", "add-tag", kSerial, "--key", "k", "--value=", "--json"});
  ASSERT_EQ(tag.exitCode, 0) << tag.err;
  EXPECT_THAT(tag.out, StartsWith("{\"serial\":\"" + kSerial + "\""));
  auto requests = ServiceRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].body, R"({"tag":"k","value":""})");

  // No one impersonated, and JSON output.
  sim_->ClearRequests();
  auto who = RunAPI({"auth", "whoami", "--impersonate=", "--json"});
  ASSERT_EQ(who.exitCode, 0) << who.err;
  EXPECT_THAT(who.out, StartsWith("{"));
  requests = ServiceRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_FALSE(requests[0].HasHeader("X-Norvik-Impersonate-User"));

  // The empty token falls back to the environment's; the secret given stays
  // the secret and never travels as the token.
  sim_->ClearRequests();
  auto creds = RunAPI({"auth", "whoami", "--apitoken=", "--apisecret=S"});
  EXPECT_EQ(creds.exitCode, 1);
  requests = ServiceRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Header("X-Norvik-Api-Token"), std::string(sim::demo::kAPIToken));
  EXPECT_EQ(requests[0].Header("X-Norvik-Api-Secret"), "S");

  // The serial is empty and --dry-run is the flag: nothing but a dry run
  // could have been sent.
  sim_->ClearRequests();
  WriteFile(home_ / "time.json", R"({"type":"TIME","settings":{"zone":"UTC"}})");
  auto dry = RunAPI(
      {"config", "create", "--serial=", "--dry-run", "--filename", (home_ / "time.json").string()});
  requests = ServiceRequests();
  ASSERT_EQ(requests.size(), 1u) << dry.err;
  EXPECT_EQ(requests[0].query, "dryRun=true&serial=");

  // Booleans and counts refuse the empty value; nothing is sent.
  sim_->ClearRequests();
  auto reboot = RunAPI({"gateway", "reboot", kSerial, "--override-maintenance-window="});
  EXPECT_EQ(reboot.exitCode, 1);
  EXPECT_THAT(
      reboot.err,
      StartsWith("Error: invalid argument \"\" for \"--override-maintenance-window\" flag"));
  auto json = RunAPI({"gateway", "info", kSerial, "--json="});
  EXPECT_EQ(json.exitCode, 1);
  EXPECT_THAT(json.err, StartsWith("Error: invalid argument \"\" for \"--json\" flag"));
  // A value missing at the end of the line.
  auto missing = RunAPI({"gateway", "add-tag", kSerial, "--value", "v", "--key"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_THAT(missing.err, StartsWith("Error: flag needs an argument: --key\n"));
  EXPECT_TRUE(ServiceRequests().empty());
}

TEST_F(ShellTest, DiagnosticsUploadGivenAsFalseAsksForNothing) {
  for (const char* upload : {"--upload=false", "--upload=0", "--upload=-1"}) {
    SCOPED_TRACE(upload);
    auto r = RunAPI({"gateway", "diagnostics", kSerial, upload});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err,
                StartsWith("Error: at least one of --advertise or --upload must be provided\n"));
    EXPECT_EQ(r.out, "");
  }
  EXPECT_TRUE(ServiceRequests().empty());

  // With --advertise it sends the advertise alone (to a gateway online).
  auto advertise = RunAPI({"gateway", "diagnostics", std::string(sim::demo::kFullGateway),
                           "--advertise", "off", "--upload=false"});
  ASSERT_EQ(advertise.exitCode, 0) << advertise.err;
  auto requests = ServiceRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].body, R"({"advertise":false})");
}

}  // namespace
}  // namespace norvik::testing
