// bundle add-app and bundle remove-app: both answer the changed bundle.
#include "cli/halvora/call.h"
#include "cli/output/print.h"
#include "cmd/bundle/commands.h"
#include "marshal/bundle.h"
#include "platform/log.h"
#include "urls/catalogue.h"

namespace norvik::cmd::bundle {

namespace {

// Holders for the flag values of one run, handed to the call helpers.
struct addAppOptions {
  std::string app;
  std::string channel;
};

// Separate from addAppOptions and holding only the app, because remove-app takes no channel.
struct removeAppOptions {
  std::string app;
};

// Help text only; the sample output in it is fixed text, not produced by running the command.
constexpr const char* kAddAppLong =
    R"(Adds an app at a given channel to a bundle

Example:

  $ norvik bundle add-app default --app acme-hello-world --channel edge
  info: Successfully started deployment of app acme-hello-world in channel edge to bundle default
  Name: default
  Description: Apps every gateway of the organization runs

  Tags:
  	tier = standard
  Apps:
  	acme-hello-world/edge
  	acme-metrics/candidate)";

constexpr const char* kRemoveAppLong =
    R"(Removes an app from a bundle

Example:

  $ norvik bundle remove-app default --app acme-hello-world
  info: Successfully removed app acme-hello-world from bundle default
  Name: default
  Description: Apps every gateway of the organization runs

  Tags:
  	tier = standard
  Apps:
  	acme-metrics/candidate)";

// The channel goes to the service as typed: the service reads it.
Result<marshal::Bundle> callAddApp(const std::string& bundle, const addAppOptions& options) {
  auto url = urls::BundlesNameApps.Build(bundle);
  if (!url) return Fail(url.error());
  // The app and channel go in the JSON body; the bundle name goes only in the URL.
  auto body = cli::halvora::JSONBody(marshal::BundleAppRequest{options.app, options.channel});
  return cli::halvora::callAndDecode<marshal::Bundle>("POST", *url, body);
}

Result<marshal::Bundle> callRemoveApp(const std::string& bundle, const removeAppOptions& options) {
  // Here the app name is part of the URL, so the DELETE has no body; the answer is the bundle
  // after the removal.
  auto url = urls::BundlesNameAppsApp.Build(bundle, options.app);
  if (!url) return Fail(url.error());
  return cli::halvora::callAndDecode<marshal::Bundle>("DELETE", *url);
}

}  // namespace

std::unique_ptr<cli::Command> newAddAppCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "add-app BUNDLE_NAME --app APP_NAME --channel CHANNEL";
  cmd->shortDesc = "Adds an app at a given channel to a bundle";
  cmd->longDesc = kAddAppLong;
  // Positional arguments are checked by the bundle group's bundleNameArg, which remove-app uses
  // too.
  cmd->args = bundleNameArg();
  cmd->StringFlag("app", 0, "", "App name (required)");
  // The flag is given the default "stable" and is still marked required.
  cmd->StringFlag("channel", 0, "stable", "App channel name (required)");
  cmd->MarkFlagRequired("app");
  cmd->MarkFlagRequired("channel");
  cmd->run = [](cli::Command& self, const cli::Args& args) -> Status {
    addAppOptions options{self.GetString("app"), self.GetString("channel")};
    const std::string& bundle = args[0];
    // Each value is paired with a label, like the "app name" that requireAppName puts in its
    // message; all three are checked before the request is sent.
    if (Status s = requireArguments(
            {{"app name", options.app}, {"channel", options.channel}, {"bundle name", bundle}});
        !s) {
      return s;
    }
    // The service answers with the whole bundle after the change, and that answer, not the
    // options, is what gets printed.
    auto updated = callAddApp(bundle, options);
    if (!updated) return Fail(updated.error());
    // The message says the deployment has started: the answer is printed as it comes back, with no
    // waiting for gateways.
    platform::log::Infof("Successfully started deployment of app %v in channel %v to bundle %v",
                         options.app, options.channel, bundle);
    return cli::output::PrintBundle(*updated);
  };
  return cmd;
}

std::unique_ptr<cli::Command> newRemoveAppCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "remove-app BUNDLE_NAME --app APP_NAME";
  cmd->shortDesc = "Removes an app from a bundle";
  cmd->longDesc = kRemoveAppLong;
  cmd->args = bundleNameArg();
  cmd->StringFlag("app", 0, "", "App name (required)");
  cmd->MarkFlagRequired("app");
  cmd->run = [](cli::Command& self, const cli::Args& args) -> Status {
    removeAppOptions options{self.GetString("app")};
    const std::string& bundle = args[0];
    // Same check as add-app, without the channel.
    if (Status s = requireArguments({{"app name", options.app}, {"bundle name", bundle}}); !s) {
      return s;
    }
    auto updated = callRemoveApp(bundle, options);
    if (!updated) return Fail(updated.error());
    // Logged only after the DELETE succeeded and its answer decoded.
    platform::log::Infof("Successfully removed app %v from bundle %v", options.app, bundle);
    return cli::output::PrintBundle(*updated);
  };
  return cmd;
}

}  // namespace norvik::cmd::bundle
