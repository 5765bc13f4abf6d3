// The command shell as a user meets it: global options anywhere, the
// configuration file and environment, silent and JSON modes, exit statuses.
#include <gmock/gmock.h>

#include "e2e/harness.h"

namespace norvik::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

constexpr const char* kVersionLine =
    "Version: 1.0 Build Time: 2024-04-11_05:46:16AM Environment: production Hash: c0263f8b";

class ShellTest : public E2E {};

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

}  // namespace
}  // namespace norvik::testing
