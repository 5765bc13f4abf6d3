// Every command that sends a request, against every way the service can fail
// it: the command fails with status 1 and the error text of the failure's
// family, claims no success on either stream, leaves no file behind and does
// not crash. The fault is set on every route, so it meets the first request a
// command makes, whichever that is; a command that writes a file is also
// swept with the fault on the request whose answer it writes.
#include <gmock/gmock.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "e2e/harness.h"
#include "sim/demo.h"
#include "sim/demo_devices.h"
#include "sim/demo_fleet.h"
#include "sim/demo_sites.h"
#include "support/temp_dir.h"

namespace norvik::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using namespace std::chrono_literals;

const std::string kFull(sim::demo::kFullGateway);
const std::string kNew(sim::demo::kNewGateway);
const std::string kHarbor(sim::demo::kWeeklySite);
const std::string kLab(sim::demo::kMonthlySite);
const std::string kOffice(sim::demo::kOngoingSite);
const std::string kAdmin(sim::demo::kAdminEmail);
const std::string kOps = "ops@demo-org.example";
const std::string kApp = "acme-hello-world";
const std::string kOrgToken(sim::demo::kOrganizationProvisionToken);
const std::string kAPIToken(sim::demo::kAPIToken);

// The files that commands read, made in the home folder before each run; an
// argument "@name" stands for the path of the file `name`.
const std::map<std::string, std::string> kInputFiles = {
    {"time.json", R"({"type":"TIME","settings":{"zone":"Europe/Oslo"}})"},
    {"gateway.json", R"({"time":{"ntp":{"server":"ntp1.example.com","backup":""},"zone":"UTC"}})"},
    {"batch.json", "{}"},
    {"hello.snap", "snap"},
};

enum class FaultKind {
  StatusWithBody,
  StatusWithoutBody,
  Redirect,
  Drop,
  Truncate,
  NotJSON,
  Stall,
  StallAfterHead,
};

struct FaultCase {
  FaultKind kind;
  const char* name;
};

const FaultCase kFaults[] = {
    {FaultKind::StatusWithBody, "StatusWithBody"},
    {FaultKind::StatusWithoutBody, "StatusNoBody"},
    {FaultKind::Redirect, "Redirect"},
    {FaultKind::Drop, "Drop"},
    {FaultKind::Truncate, "Truncated"},
    {FaultKind::NotJSON, "NotJSON"},
    {FaultKind::Stall, "Stall"},
    {FaultKind::StallAfterHead, "StallAfterHead"},
};

// How long the stalled service stays silent; the simulator's silences end
// early when the test's simulator stops, so this only has to outlast the
// client's stall time of one second.
constexpr auto kSilence = 60s;

sim::Fault MakeFault(FaultKind kind, const std::string& endpoint) {
  switch (kind) {
    case FaultKind::StatusWithBody:
      return sim::Fault::WithStatus(503, R"({"message":"down for repairs"})");
    case FaultKind::StatusWithoutBody:
      return sim::Fault::WithEmptyBody(500);
    case FaultKind::Redirect:
      return sim::Fault::RedirectTo(endpoint + "/elsewhere");
    case FaultKind::Drop:
      return sim::Fault::DropConnection();
    case FaultKind::Truncate:
      return sim::Fault::TruncatedBody();
    case FaultKind::NotJSON:
      return sim::Fault::NonJSON("<html>maintenance</html>");
    case FaultKind::Stall:
      return sim::Fault::Stalled(kSilence);
    case FaultKind::StallAfterHead:
      return sim::Fault::Stalled(kSilence, true);
  }
  return {};
}

// What the error line of each fault's family says, wherever a command's own
// prefix puts it ("couldn't resend user invitation: API Error - ..."), and a
// part of it that names the cause where the family's text does not.
struct Family {
  std::string text;
  std::string cause;
};

Family FamilyOf(FaultKind kind) {
  const std::string transport = "error sending request to server - ";
  switch (kind) {
    case FaultKind::StatusWithBody:
      return {"API Error - {\"message\":\"down for repairs\"}\n", ""};
    case FaultKind::StatusWithoutBody:
      return {"API Error - Status: 500, Message: 500 Internal Server Error\n", ""};
    case FaultKind::Redirect:
      return {transport, "auto redirect is disabled"};
    case FaultKind::Drop:
      return {transport, "empty reply from server"};
    case FaultKind::Truncate:
      return {transport, "transfer closed with "};
    case FaultKind::NotJSON:
      return {"couldn't understand response from server: ",
              " - response: <html>maintenance</html>\n"};
    case FaultKind::Stall:
    case FaultKind::StallAfterHead:
      return {transport, "no data received or sent for 1s"};
  }
  return {};
}

struct SweptCommand {
  // The command's path below the root ({"site", "configuration", "copy"}).
  std::vector<std::string> path;
  // Its arguments and flags, valid against the demo organization.
  std::vector<std::string> args;
  // The route the fault is set on, when not every route; and the name of
  // that case beside the command's.
  std::string route{};
  std::string label{};
  // A command that only instructs the service reads nothing from a
  // successful answer: a body that is not JSON is no failure for it.
  bool ignoresBody = false;
  // What the command writes before the failing request: on standard output,
  // and as log lines on standard error.
  std::string progress{};
  std::string logged{};
  // Answers to its prompts.
  std::string input{};
  // The texts of its own by which the command reports a fault, where they
  // are not its family's (the decoder's message, the status it wanted).
  std::map<FaultKind, std::string> errors{};

  SweptCommand& FaultOn(std::string faultRoute, std::string name) {
    route = std::move(faultRoute);
    label = std::move(name);
    return *this;
  }
  SweptCommand& IgnoresBody() {
    ignoresBody = true;
    return *this;
  }
  SweptCommand& Progress(std::string text) {
    progress = std::move(text);
    return *this;
  }
  SweptCommand& Logs(std::string text) {
    logged = std::move(text);
    return *this;
  }
  SweptCommand& Answers(std::string text) {
    input = std::move(text);
    return *this;
  }
  SweptCommand& Reports(FaultKind kind, std::string text) {
    errors[kind] = std::move(text);
    return *this;
  }
  SweptCommand& NotJSON(std::string text) { return Reports(FaultKind::NotJSON, std::move(text)); }
  // Whatever the fault, one text of its own.
  SweptCommand& OwnError(const std::string& text) {
    for (const auto& f : kFaults) errors[f.kind] = text;
    return *this;
  }
};

SweptCommand Cmd(std::vector<std::string> path, std::vector<std::string> args = {}) {
  return {std::move(path), std::move(args)};
}

// The decoder's own message, which some commands report in place of the
// parsing error.
const std::string kDecoderError = "json: invalid input: ";
// The user-site changes accept only "204 No Content".
const std::string kWanted204 = "expected 204 but got 200: <html>maintenance</html>\n";
// The confirmation that provision-token delete asks for on standard output.
const std::string kDeleteTokenQuestion =
    "Are you sure you want to delete the provision token(s)? [yes/no. default no]: ";

std::vector<SweptCommand> SweptCommands() {
  return {
      Cmd({"auth", "whoami"}),

      Cmd({"gateway", "add-configuration-variable"}, {kFull, "--name", "n"}),
      Cmd({"gateway", "batch-configuration-variable"}, {kFull, "--filename", "@batch.json"}),
      Cmd({"gateway", "add-tag"}, {kFull, "--key", "k", "--value", "v"}),
      Cmd({"gateway", "configuration"}, {kFull}),
      Cmd({"gateway", "configure"}, {kFull, "--filename", "@gateway.json"}).IgnoresBody(),
      Cmd({"gateway", "diagnostics"}, {kFull, "--upload"})
          .IgnoresBody()
          .Progress("Requesting diagnostics upload\n"),
      Cmd({"gateway", "eapmode"}, {kFull, "--disable"})
          .IgnoresBody()
          .Logs("info: Disabling EAP Mode on Gateway " + kFull + ".\n"),
      Cmd({"gateway", "info"}, {kFull}),
      Cmd({"gateway", "list"}),
      Cmd({"gateway", "list-configuration-variables"}, {kFull}),
      Cmd({"gateway", "logs"}, {kFull}),
      // The command that writes a file, failing while it downloads the
      // archive (the demo's is ready at the first poll). A 200 answer is the
      // archive, whatever its bytes.
      Cmd({"gateway", "logs"}, {kFull})
          .FaultOn("GET /v1/gateways/{serial}/logs/{requestId}", "Download")
          .IgnoresBody()
          .Progress("Requesting logs...\n")
          .Reports(FaultKind::Truncate, "error writing downloaded logs: Get ")
          .Reports(FaultKind::StallAfterHead, "error writing downloaded logs: Get "),
      Cmd({"gateway", "network-reset"}, {kFull}).IgnoresBody(),
      Cmd({"gateway", "reboot"}, {kFull}).IgnoresBody(),
      Cmd({"gateway", "remove-configuration-variable"}, {kFull, "--name", "n"}).IgnoresBody(),
      Cmd({"gateway", "remove-tag"}, {kFull, "--key", "floor"}),
      Cmd({"gateway", "update-configuration-variable"}, {kFull, "--name", "n"}),
      Cmd({"gateway", "cloud"}, {kNew, "--cloud", "AWS"}).IgnoresBody(),
      Cmd({"gateway", "health"}, {kFull}).NotJSON(kDecoderError),

      Cmd({"config", "create"}, {"--serial", kFull, "--filename", "@time.json"}).IgnoresBody(),
      Cmd({"config", "list-requested"}, {"--serial", kFull, "--type", "TIME"}),

      Cmd({"site", "add-configuration-variable"}, {kHarbor, "--name", "n"}),
      Cmd({"site", "add-gateway"}, {kOffice, "--serial", kNew}).IgnoresBody(),
      Cmd({"site", "add-tag"}, {kHarbor, "--key", "owner", "--value", "ops"}),
      Cmd({"site", "create"}, {"Yard", "--no-prompt"}),
      Cmd({"site", "delete"}, {kOffice}).IgnoresBody(),
      Cmd({"site", "info"}, {kHarbor}),
      Cmd({"site", "list"}),
      Cmd({"site", "list-configuration-variables"}, {kHarbor}),
      Cmd({"site", "remove-configuration-variable"}, {kHarbor, "--name", "n"}).IgnoresBody(),
      Cmd({"site", "remove-gateway"}, {kHarbor, "--serial", kFull}).IgnoresBody(),
      Cmd({"site", "remove-tag"}, {kHarbor, "--key", "region"}),
      Cmd({"site", "update"}, {kHarbor, "--no-prompt", "--duration", "600"}),
      Cmd({"site", "update-configuration-variable"}, {kHarbor, "--name", "n"}),
      Cmd({"site", "batch-configuration-variable"}, {kHarbor, "--filename", "@batch.json"}),
      Cmd({"site", "configuration", "list"}, {kHarbor}),
      Cmd({"site", "configuration", "create"}, {kHarbor, "--filename", "@time.json"}).IgnoresBody(),
      Cmd({"site", "configuration", "copy"}, {kLab, "--copyFrom", kHarbor, "--type", "TIME"}),
      Cmd({"site", "health"}, {kHarbor}).NotJSON(kDecoderError),

      Cmd({"configuration-variables", "list"}),
      Cmd({"configuration-variables", "create"}, {"--name", "n", "--type", "string"}),
      Cmd({"configuration-variables", "delete"}, {"n"}).IgnoresBody(),

      Cmd({"app", "create"}, {"fresh-app"}).IgnoresBody(),
      Cmd({"app", "info"}, {kApp}),
      Cmd({"app", "list"}),
      Cmd({"app", "list-revisions"}),
      Cmd({"app", "release"}, {kApp, "--revision", "5", "--channel", "edge"}),
      Cmd({"app", "snap-revisions"}),
      // Whatever keeps it from reading the app, the upload names the app.
      Cmd({"app", "upload"}, {kApp, "--filename", "@hello.snap"})
          .OwnError("Error: app with name '" + kApp + "' not found\n"),

      Cmd({"bundle", "add-app"}, {"default", "--app", "a", "--channel", "edge"}),
      Cmd({"bundle", "add-tag"}, {"default", "--key", "k", "--value", "v"}),
      Cmd({"bundle", "create"}, {"x"}),
      Cmd({"bundle", "delete"}, {"default"}).IgnoresBody(),
      Cmd({"bundle", "list"}),
      Cmd({"bundle", "remove-app"}, {"default", "--app", "acme-metrics"}),
      Cmd({"bundle", "remove-tag"}, {"default", "--key", "tier"}),
      Cmd({"bundle", "update"}, {"default"}),

      Cmd({"provision-token", "create"}, {"--scope", "organization"})
          .NotJSON("error unmarshaling JSON: " + kDecoderError),
      Cmd({"provision-token", "delete"}, {"--tokenId", kOrgToken})
          .Answers("yes\n")
          .Progress(kDeleteTokenQuestion)
          .NotJSON("received unexpected response code 200\n"),
      Cmd({"provision-token", "get"}, {"--tokenId", kOrgToken})
          .NotJSON("error unmarshaling JSON: " + kDecoderError),
      Cmd({"provision-token", "list"}).NotJSON("error unmarshaling JSON: " + kDecoderError),

      Cmd({"user", "add"}, {"new@demo-org.example", "--role", "admin"}),
      Cmd({"user", "update"}, {kOps, "--role", "admin"}),
      Cmd({"user", "list"}),
      Cmd({"user", "resendinvite"}, {kOps}),
      Cmd({"user", "resetpassword"}, {kOps}),
      Cmd({"user", "delete"}, {kOps}).IgnoresBody(),

      Cmd({"usersites", "add"}, {kAdmin, "--site", kLab}).NotJSON(kWanted204),
      Cmd({"usersites", "remove"}, {kOps, "--site", kHarbor}).NotJSON(kWanted204),
      Cmd({"usersites", "list"}, {kOps}).NotJSON("error unmarshaling response: " + kDecoderError),

      Cmd({"apikey", "create"}),
      Cmd({"apikey", "delete"}, {kAPIToken}).IgnoresBody(),
      Cmd({"apikey", "info"}, {kAPIToken}),
      Cmd({"apikey", "list"}),

      Cmd({"tag", "create"}, {"zone"}),
      Cmd({"tag", "delete"}, {"floor"}).IgnoresBody(),
      Cmd({"tag", "list"}),

      Cmd({"feature", "enable"}, {"WIFI_AUTOCONNECT"}).IgnoresBody(),
      Cmd({"feature", "disable"}, {"WIFI_AUTOCONNECT"}).IgnoresBody(),
      Cmd({"feature", "info"}, {"WIFI_AUTOCONNECT"}).NotJSON(kDecoderError),

      Cmd({"device", "list"}, {"--org"}),
      Cmd({"device", "info"}, {std::string(sim::demo::kTemperatureSensor)}),
      Cmd({"device", "health"}, {std::string(sim::demo::kTemperatureSensor)})
          .NotJSON(kDecoderError),
  };
}

// Commands of the tree that send no request to the service: local ones, and
// the browser login, which talks to the identity provider through the user's
// browser.
const std::set<std::string> kSendsNoRequest = {
    "auth login", "auth logout", "version", "completion", "help",
};

// "configuration-variables" -> "ConfigurationVariables".
std::string CamelCase(const std::string& words) {
  std::string out;
  bool upper = true;
  for (char c : words) {
    if (c == '-' || c == ' ') {
      upper = true;
      continue;
    }
    out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    upper = false;
  }
  return out;
}

std::string Joined(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

// Every file below `dir` with its size: what a command leaves behind shows
// as a difference.
std::map<std::string, std::uintmax_t> FilesBelow(const fs::path& dir) {
  std::map<std::string, std::uintmax_t> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    files[fs::relative(e.path(), dir).string()] = e.is_regular_file() ? e.file_size() : 0;
  }
  return files;
}

// The lines of `text` at a log level that reports progress or success.
std::vector<std::string> InfoLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("info: ")) lines.push_back(line);
  }
  return lines;
}

// What a failing case prints of its parameters.
void PrintTo(const SweptCommand& c, std::ostream* os) {
  *os << Joined(c.path) << " " << Joined(c.args);
}
void PrintTo(const FaultCase& f, std::ostream* os) { *os << f.name; }

using SweepParam = std::tuple<SweptCommand, FaultCase>;

class FaultSweepTest : public E2E, public ::testing::WithParamInterface<SweepParam> {
 protected:
  std::vector<std::string> ArgsWithFiles(const SweptCommand& c) {
    std::vector<std::string> args = c.path;
    for (const auto& a : c.args) {
      if (a.starts_with("@")) {
        const std::string name = a.substr(1);
        WriteFile(home_ / name, kInputFiles.at(name));
        args.push_back((home_ / name).string());
      } else {
        args.push_back(a);
      }
    }
    return args;
  }
};

TEST_P(FaultSweepTest, FailsWithItsFamilysErrorAndClaimsNothing) {
  const auto& [command, fault] = GetParam();
  const auto args = ArgsWithFiles(command);
  const auto before = FilesBelow(home_);
  sim_->WithState([](sim::State& s) { s.logs.settings.pollsBeforeReady = 0; });
  sim_->SetFault(command.route.empty() ? std::string(sim::kEveryRoute) : command.route,
                 MakeFault(fault.kind, sim_->Endpoint()));

  ProcessOptions options;
  options.input = command.input;
  auto r = RunWithOptions(args,
                          {{"NORVIK_API_TOKEN", kAPIToken},
                           {"NORVIK_API_SECRET", std::string(sim::demo::kAPISecret)},
                           {"NORVIK_STALL_TIMEOUT_SECONDS", "1"},
                           {"NORVIK_LOG_POLL_INTERVAL_MS", "0"},
                           {"NORVIK_APP_UPLOAD_POLL_INTERVAL_MS", "0"}},
                          options);

  // The fault met the command's request, not an argument check before it.
  EXPECT_FALSE(sim_->Requests().empty()) << r.err;
  EXPECT_THAT(r.err, Not(HasSubstr("runtime error:")));
  EXPECT_THAT(r.err, Not(HasSubstr("Sanitizer")));

  if (fault.kind == FaultKind::NotJSON && command.ignoresBody) {
    // A successful status is the whole answer for such a command.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return;
  }
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(FilesBelow(home_), before);
  EXPECT_EQ(r.out, command.progress);
  ASSERT_THAT(r.err, StartsWith(command.logged + "Error: "));
  const std::string afterLog = r.err.substr(command.logged.size());
  const std::string errorLine = afterLog.substr(0, afterLog.find('\n') + 1);
  if (auto own = command.errors.find(fault.kind); own != command.errors.end()) {
    EXPECT_THAT(errorLine, HasSubstr(own->second));
  } else {
    const Family family = FamilyOf(fault.kind);
    EXPECT_THAT(errorLine, HasSubstr(family.text));
    EXPECT_THAT(errorLine, HasSubstr(family.cause));
  }
  // Nothing after the error claims anything either (the usage follows).
  EXPECT_THAT(InfoLines(afterLog), ::testing::IsEmpty());
}

std::string SweepName(const ::testing::TestParamInfo<SweepParam>& info) {
  const auto& [command, fault] = info.param;
  std::vector<std::string> below(command.path.begin() + 1, command.path.end());
  return CamelCase(command.path[0]) + "_" + CamelCase(Joined(below)) + command.label + "_" +
         fault.name;
}

INSTANTIATE_TEST_SUITE_P(FaultSweep, FaultSweepTest,
                         ::testing::Combine(::testing::ValuesIn(SweptCommands()),
                                            ::testing::ValuesIn(kFaults)),
                         SweepName);

// ---- the table covers the command tree -------------------------------------------

class FaultSweepCoverageTest : public E2E {
 protected:
  // The sub-commands that `norvik <path> --help` lists.
  std::vector<std::string> SubCommands(const std::vector<std::string>& path) {
    std::vector<std::string> args = path;
    args.push_back("--help");
    auto r = Run(args);
    EXPECT_EQ(r.exitCode, 0) << Joined(path);
    std::vector<std::string> names;
    std::istringstream in(r.out);
    bool listing = false;
    for (std::string line; std::getline(in, line);) {
      if (line == "Available Commands:") {
        listing = true;
      } else if (listing && line.empty()) {
        break;
      } else if (listing) {
        std::istringstream words(line);
        std::string name;
        words >> name;
        names.push_back(name);
      }
    }
    return names;
  }

  // Every command of the tree below `path` that runs something, by its path.
  void Leaves(const std::vector<std::string>& path, std::set<std::string>& out) {
    for (const auto& name : SubCommands(path)) {
      auto below = path;
      below.push_back(name);
      if (kSendsNoRequest.contains(Joined(below))) continue;
      auto children = SubCommands(below);
      if (children.empty()) {
        out.insert(Joined(below));
      } else {
        Leaves(below, out);
      }
    }
  }
};

TEST_F(FaultSweepCoverageTest, EveryCommandThatSendsARequestIsSwept) {
  std::set<std::string> tree;
  Leaves({}, tree);
  std::set<std::string> swept;
  for (const auto& c : SweptCommands()) swept.insert(Joined(c.path));
  EXPECT_EQ(swept, tree);
}

}  // namespace
}  // namespace norvik::testing
