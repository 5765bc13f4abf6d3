// site update: a site's details and its maintenance window, from flags, or
// in a dialogue that goes round until the user sends a change.
#include <optional>

#include "cli/halvora/call.h"
#include "cli/output/print.h"
#include "cli/prompt/prompt.h"
#include "cmd/site/commands.h"
#include "cmd/site/window.h"
#include "model/site.h"
#include "platform/writer.h"
#include "urls/catalogue.h"

namespace norvik::cmd::site {

namespace {

// This flag is a string-to-string map. Only the key below is read from it; any other key is
// ignored.
constexpr std::string_view kBehaviorFlag = "gatewayBehavior";
constexpr std::string_view kBehaviorKey = "configureAfterMaintenanceWindow";

// A change of a site and of its window, sent as two requests.
struct update {
  model::SiteUpdate site;
  model::MaintenanceWindow mw;

  // An update counts as empty only when both parts are, which is the case that sends nothing.
  bool IsEmpty() const { return site.IsEmpty() && mw.IsEmpty(); }
};

std::string updateLongHelp() {
  return R"(Updates a Site's description, gateway behavior, location, time zone or
Maintenance Window. Without flags (or when the change is not sent) the Site is
shown and each of them is offered for change in turn.

The gateway behavior has one flag, configureAfterMaintenanceWindow. It decides
what happens to a Gateway that was offline for a whole Maintenance Window: with
true it receives that window's updates as soon as it comes back online, even
though the window has closed; with false it waits for the next window.

  --gatewayBehavior configureAfterMaintenanceWindow=true

)" + maintenanceWindowHelp();
}

Result<model::SiteMarshal> getSite(const std::string& name) {
  auto url = urls::SitesName.Build(name);
  if (!url) return Fail(url.error());
  return cli::halvora::callAndDecode<model::SiteMarshal>("GET", *url);
}

Result<model::SiteMarshal> sendSiteUpdate(const std::string& name,
                                          const model::SiteUpdate& change) {
  auto url = urls::SitesName.Build(name);
  if (!url) return Fail(url.error());
  return cli::halvora::callAndDecode<model::SiteMarshal>("PUT", *url,
                                                         cli::halvora::JSONBody(change));
}

Result<model::MaintenanceWindow> sendMWUpdate(const std::string& name,
                                              const model::MaintenanceWindow& change) {
  auto url = urls::SitesNameMaintenanceWindow.Build(name);
  if (!url) return Fail(url.error());
  return cli::halvora::callAndDecode<model::MaintenanceWindow>("PUT", *url,
                                                               cli::halvora::JSONBody(change));
}

// Accepts only these exact spellings. For example, "1" gives true and "False" gives false, while
// "yes" fails with a message that names the flag and key.
Result<bool> parseBool(const std::string& text) {
  for (std::string_view yes : {"1", "t", "T", "TRUE", "true", "True"}) {
    if (text == yes) return true;
  }
  for (std::string_view no : {"0", "f", "F", "FALSE", "false", "False"}) {
    if (text == no) return false;
  }
  return Failf("Value for %s key '%s' must be 'true' or 'false'", kBehaviorFlag, kBehaviorKey);
}

// The change the flags ask for; a flag given on the command line counts even
// with the value 0 or the empty text.
Result<update> updateFromFlags(cli::Command& cmd) {
  update out;
  if (cmd.Changed("description")) out.site.Description = cmd.GetString("description");
  // The default map holds the key as "false", but it is read only when the flag was given. A flag
  // given without the key changes nothing.
  if (cmd.Changed(kBehaviorFlag)) {
    auto pairs = cmd.GetStringToString(kBehaviorFlag);
    if (auto it = pairs.find(std::string(kBehaviorKey)); it != pairs.end()) {
      auto flag = parseBool(it->second);
      if (!flag) return Fail(flag.error());
      out.site.GatewayBehavior = model::SiteGatewayBehavior{*flag};
    }
  }
  if (cmd.Changed("location")) out.site.Location = cmd.GetString("location");
  if (cmd.Changed("timezone")) {
    // The zone is checked by parsing it, and the parsed location's name is stored.
    auto zone = cli::prompt::ParseLocation(cmd.GetString("timezone"));
    if (!zone) return Fail(zone.error());
    out.site.TimezoneLocation = zone->Name();
  }
  // The window part comes from the window flags, read by checkMWFlags in window.h.
  out.mw = checkMWFlags(cmd);
  return out;
}

// Shows the change and asks whether to send it.
Result<bool> confirmUpdate(const update& change) {
  if (Status s = cli::output::PrintSiteUpdate(change.site); !s) return Fail(s.error());
  if (Status s = cli::output::PrintMaintenanceWindowUpdate(change.mw); !s) return Fail(s.error());
  return cli::prompt::YesNo("Do you want to send this Site update?", false);
}

// Sends the site's change, then the window's: the window's request goes out
// after the site has changed, so its failure leaves the site changed. The
// changed site is shown when there is one, otherwise the window's answer,
// through `printWindow`.
Status send(const std::string& name, const update& change,
            Status (*printWindow)(const model::MaintenanceWindow&)) {
  std::optional<model::SiteMarshal> site;
  if (!change.site.IsEmpty()) {
    auto changed = sendSiteUpdate(name, change.site);
    if (!changed) return Fail(changed.error());
    site = std::move(*changed);
  }
  std::optional<model::MaintenanceWindow> window;
  if (!change.mw.IsEmpty()) {
    auto changed = sendMWUpdate(name, change.mw);
    if (!changed) return Fail(changed.error());
    window = std::move(*changed);
  }
  if (site) return cli::output::PrintSite(*site);
  // The window's answer is printed only when no site change was sent.
  if (window) return printWindow(*window);
  return {};
}

// Sets `field` only on a yes and a successful answer. A no keeps whatever is already there, from
// the flags or an earlier pass.
template <class T, class Ask>
Status askToChange(std::string_view question, std::optional<T>& field, Ask&& ask) {
  auto wanted = cli::prompt::YesNo(question, false);
  if (!wanted) return Fail(wanted.error());
  if (!*wanted) return {};
  auto answer = ask();
  if (!answer) return Fail(answer.error());
  field = std::move(*answer);
  return {};
}

// One pass of the questions; what is answered is added to `change`.
Status promptChanges(update& change) {
  if (Status s =
          askToChange("Would you like to update the Site's description?", change.site.Description,
                      [] { return cli::prompt::String("New description"); });
      !s) {
    return s;
  }
  if (Status s = askToChange(
          "Would you like to update the Site's gateway behavior?", change.site.GatewayBehavior,
          []() -> Result<model::SiteGatewayBehavior> {
            auto flag = cli::prompt::YesNo(
                "Should a gateway that was offline for a maintenance window receive that "
                "window's changes after it comes back online, even if the window is already "
                "closed?",
                false);
            if (!flag) return Fail(flag.error());
            return model::SiteGatewayBehavior{*flag};
          });
      !s) {
    return s;
  }
  if (Status s = askToChange("Would you like to update the Site's location description?",
                             change.site.Location,
                             [] { return cli::prompt::String("New location description"); });
      !s) {
    return s;
  }
  if (Status s = askToChange("Would you like to update the Site's timezone location?",
                             change.site.TimezoneLocation,
                             []() -> Result<std::string> {
                               auto zone = cli::prompt::Location("New timezone location");
                               if (!zone) return Fail(zone.error());
                               return zone->Name();
                             });
      !s) {
    return s;
  }
  // Kept in its own optional, so the window's duration is set only when it was answered.
  std::optional<std::int64_t> duration;
  if (Status s = askToChange("Would you like to update the Site's Maintenance Window Duration?",
                             duration, [] { return promptMWDurationMinutes(); });
      !s) {
    return s;
  }
  if (duration) change.mw.DurationMinutes = *duration;
  // The cadence is asked last. Its result is the result of the whole pass.
  return askToChange(
      "Would you like to update the Site's Maintenance Window Cadence. NOTE: Cadence changes are "
      "atomic, so all relevant fields must be updated",
      change.mw.Cadence, [] { return promptMWCadence(); });
}

// The flags are read first. A non-empty change is sent at once with --no-prompt, or after
// confirmation. An empty or declined change falls through to the dialogue and is kept as its
// starting point.
Status runUpdate(cli::Command& self, const std::string& name) {
  auto flags = updateFromFlags(self);
  if (!flags) return Fail(flags.error());
  update change = std::move(*flags);

  if (!change.IsEmpty()) {
    // --no-prompt matters only for a non-empty change. With an empty change the dialogue runs
    // anyway.
    bool sendNow = self.GetBool("no-prompt");
    if (!sendNow) {
      auto confirmed = confirmUpdate(change);
      if (!confirmed) return Fail(confirmed.error());
      sendNow = *confirmed;
    }
    // From flags, the window is printed with PrintMaintenanceWindow. The dialogue uses
    // PrintMaintenanceWindowUpdate instead.
    if (sendNow) return send(name, change, cli::output::PrintMaintenanceWindow);
  }

  auto current = getSite(name);
  if (!current) return Fail(current.error());
  if (Status s = platform::StandardOutput().Write("Current Site:\n"); !s) return s;
  if (Status s = cli::output::PrintSite(*current); !s) return s;

  // The loop ends only on a confirmed send or an error.
  while (true) {
    if (Status s = promptChanges(change); !s) return s;
    // A pass that leaves the change empty asks all the questions again without confirming.
    if (change.IsEmpty()) continue;
    auto confirmed = confirmUpdate(change);
    if (!confirmed) return Fail(confirmed.error());
    if (*confirmed) return send(name, change, cli::output::PrintMaintenanceWindowUpdate);
  }
}

}  // namespace

std::unique_ptr<cli::Command> newUpdateCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "update NAME [--no-prompt]";
  cmd->shortDesc = "Update a Site's details";
  cmd->longDesc = updateLongHelp();
  cmd->args = cli::ExactArgs(1);
  cmd->StringFlag("description", 0, "", "The new description of the Site");
  // The default map holds the behaviour key set to "false".
  cmd->StringToStringFlag(std::string(kBehaviorFlag), 0, {{std::string(kBehaviorKey), "false"}},
                          "The new gateway behavior of the Site. See the help text for more "
                          "detail.");
  cmd->StringFlag("location", 0, "", "The new description of the Site's physical location");
  cmd->StringFlag("timezone", 0, "", "The new timezone location of the Site");
  cmd->BoolFlag("no-prompt", 0, false, std::string(kNoPromptHelp));
  // The default duration is 0; only a flag that was set is read, through checkMWFlags.
  cmd->Int64Flag("duration", 0, 0, "site maintenance window duration (minutes)");
  cmd->StringFlag("cadence", 0, "",
                  "Cadence of the Maintenance Window (quarterly, monthly, weekly, ongoing)");
  addCadenceFieldFlags(*cmd);
  cmd->run = [](cli::Command& self, const cli::Args& args) -> Status {
    return runUpdate(self, args[0]);
  };
  return cmd;
}

}  // namespace norvik::cmd::site
