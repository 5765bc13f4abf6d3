// app info, app list and app list-revisions: reading apps and revisions.
#include <algorithm>

#include "cli/halvora/call.h"
#include "cli/output/print.h"
#include "cmd/app/commands.h"
#include "platform/log.h"
#include "urls/catalogue.h"

namespace norvik::cmd::app {

namespace {

// A failed URL build or call comes back as the Result's error; these helpers add no text of their
// own.
Result<marshal::AppsList> callListApps() {
  auto url = urls::Apps.Build();
  if (!url) return Fail(url.error());
  return cli::halvora::callAndDecode<marshal::AppsList>("GET", *url);
}

Result<marshal::AppRevisionsList> callListRevisions() {
  auto url = urls::AppsRevisions.Build();
  if (!url) return Fail(url.error());
  return cli::halvora::callAndDecode<marshal::AppRevisionsList>("GET", *url);
}

// Shared by info and by list when list is given one name, so both print a single app the same way.
Status runInfo(const std::string& name) {
  auto app = callGetApp(name);
  if (!app) return Fail(app.error());
  return cli::output::PrintApp(*app);
}

}  // namespace

// Declared in commands.h, so it sits outside the anonymous namespace; upload uses it to check that
// the app exists before any file is sent.
Result<marshal::App> callGetApp(const std::string& name) {
  auto url = urls::AppsName.Build(name);
  if (!url) return Fail(url.error());
  return cli::halvora::callAndDecode<marshal::App>("GET", *url);
}

std::unique_ptr<cli::Command> newInfoCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "info NAME";
  cmd->shortDesc = "Shows information about a single app";
  cmd->args = cli::ExactArgs(1);
  cmd->run = [](cli::Command&, const cli::Args& args) { return runInfo(args[0]); };
  return cmd;
}

std::unique_ptr<cli::Command> newListCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "list";
  cmd->shortDesc = "Lists the apps in your organization";
  cmd->run = [](cli::Command&, const cli::Args& args) -> Status {
    // list sets no argument check, so exactly one argument turns it into info; two or more
    // arguments are ignored and the whole list is printed.
    if (args.size() == 1) return runInfo(args[0]);
    auto apps = callListApps();
    if (!apps) return Fail(apps.error());
    // An empty listing is reported with a log message instead of being passed to PrintAppsList.
    if (apps->Apps.empty()) {
      platform::log::Info("No apps found.");
      return {};
    }
    return cli::output::PrintAppsList(*apps);
  };
  return cmd;
}

std::unique_ptr<cli::Command> newListRevisionsCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "list-revisions";
  cmd->shortDesc = "Lists all app revisions in your organization";
  cmd->run = [](cli::Command&, const cli::Args& args) -> Status {
    auto revisions = callListRevisions();
    if (!revisions) return Fail(revisions.error());
    // The service lists every app's revisions; one app's are picked here.
    if (!args.empty() && !args[0].empty()) {
      // Only the first argument is used as the app name; an empty first argument keeps every
      // revision, and an unknown name leaves an empty list to print.
      std::erase_if(revisions->AppRevs,
                    [&](const marshal::AppRevision& rev) { return rev.Name != args[0]; });
    }
    return cli::output::PrintAppRevisionsList(*revisions);
  };
  return cmd;
}

}  // namespace norvik::cmd::app
