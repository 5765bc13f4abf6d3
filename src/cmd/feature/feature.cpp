// The feature group: organization features switched on and off, and one
// feature's settings shown.
#include "cli/halvora/call.h"
#include "cli/output/print.h"
#include "cmd/groups.h"
#include "marshal/feature_setting.h"
#include "platform/log.h"
#include "urls/catalogue.h"

namespace norvik::cmd::feature {

namespace {

// Used as the long help of the group and of both switch commands; the list is text only, and no
// name is checked against it.
constexpr const char* kValidFeatures =
    "Valid features for enabling and disabling are: WIFI_AUTOCONNECT.";

// The name goes to the service as typed; the service knows its features.
Status callSetFeature(const std::string& name, bool enable) {
  auto url = urls::Features.Build();
  if (!url) return Fail(url.error());
  // PUT with a JSON body of the name and the wanted state; the answer body is not read, so success
  // means only that the call did not fail.
  auto resp = cli::halvora::call("PUT", *url,
                                 cli::halvora::JSONBody(marshal::FeatureSetting{name, enable}));
  if (!resp) return Fail(resp.error());
  return {};
}

// A feature is an object of settings; any other answer fails with the
// decoder's own error.
Result<cli::output::Feature> callFeatureInfo(const std::string& name) {
  auto url = urls::FeaturesName.Build(name);
  if (!url) return Fail(url.error());
  auto resp = cli::halvora::call("GET", *url);
  if (!resp) return Fail(resp.error());
  return cli::halvora::DecodeBody<cli::output::Feature>(*resp);
}

// One builder serves both switch commands: `enable` picks the use line, the descriptions, the log
// line and the state sent.
std::unique_ptr<cli::Command> newSwitchCmd(bool enable) {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = enable ? "enable FEATURE_NAME" : "disable FEATURE_NAME";
  cmd->shortDesc = enable ? "Enables a feature for your organization."
                          : "Disables a feature for your organization.";
  cmd->longDesc = kValidFeatures;
  // ExactArgs(1) ensures that args[0] exists by the time run is called.
  cmd->args = cli::ExactArgs(1);
  // `enable` is captured by value, so each command keeps its own state after the builder returns.
  cmd->run = [enable](cli::Command&, const cli::Args& args) -> Status {
    if (Status s = callSetFeature(args[0], enable); !s) return s;
    platform::log::Info(enable ? "Successfully sent command to enable feature."
                               : "Successfully sent command to disable feature.");
    return {};
  };
  return cmd;
}

std::unique_ptr<cli::Command> newEnableCmd() { return newSwitchCmd(true); }

std::unique_ptr<cli::Command> newDisableCmd() { return newSwitchCmd(false); }

std::unique_ptr<cli::Command> newInfoCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "info NAME";
  cmd->shortDesc = "Retrieve details for a given feature for your organization.";
  cmd->args = cli::ExactArgs(1);
  cmd->run = [](cli::Command&, const cli::Args& args) -> Status {
    auto feature = callFeatureInfo(args[0]);
    if (!feature) return Fail(feature.error());
    // The printer's status is the command's result, so a failed print fails the command.
    return cli::output::PrintFeature(*feature);
  };
  return cmd;
}

}  // namespace

// The group answers to `feature` or `f`; its three children are enable, disable and info.
std::unique_ptr<cli::Command> NewCommand() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "feature";
  cmd->aliases = {"f"};
  cmd->shortDesc = "Interacts with features you can enable for your organization";
  cmd->longDesc = kValidFeatures;
  cmd->AddCommand(newEnableCmd());
  cmd->AddCommand(newDisableCmd());
  cmd->AddCommand(newInfoCmd());
  return cmd;
}

}  // namespace norvik::cmd::feature
