// site add-tag and site remove-tag: both answer the changed site.
#include "cli/halvora/call.h"
#include "cli/output/print.h"
#include "cmd/site/commands.h"
#include "model/site.h"
#include "urls/catalogue.h"

namespace norvik::cmd::site {

namespace {

// POSTs a JSON body of the key and value to the site's tags. The answer is decoded as the changed
// site, which the command then prints.
Result<model::SiteMarshal> tagSite(const std::string& name, const std::string& key,
                                   const std::string& value) {
  auto url = urls::SitesNameTags.Build(name);
  if (!url) return Fail(url.error());
  auto body = cli::halvora::JSONBody(model::SiteTagRequest{key, value});
  return cli::halvora::callAndDecode<model::SiteMarshal>("POST", *url, body);
}

// The key is one path segment of its own, whatever it holds.
Result<model::SiteMarshal> untagSite(const std::string& name, const std::string& key) {
  // Deletes one tag by key. The answer is decoded as the changed site.
  auto url = urls::SitesNameTagsTag.Build(name, key);
  if (!url) return Fail(url.error());
  return cli::halvora::callAndDecode<model::SiteMarshal>("DELETE", *url);
}

}  // namespace

std::unique_ptr<cli::Command> newAddTagCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "add-tag NAME --key TAG_KEY --value TAG_VALUE";
  cmd->shortDesc = "Add a Tag with a given value to the Site";
  cmd->args = cli::ExactArgs(1);
  cmd->StringFlag("key", 0, "", "Tag key (required)");
  cmd->StringFlag("value", 0, "", "Tag value (required)");
  // Both the key and the value are required, so an add request always carries both.
  cmd->MarkFlagRequired("key");
  cmd->MarkFlagRequired("value");
  cmd->run = [](cli::Command& self, const cli::Args& args) -> Status {
    auto site = tagSite(args[0], self.GetString("key"), self.GetString("value"));
    if (!site) return Fail(site.error());
    return cli::output::PrintSite(*site);
  };
  return cmd;
}

std::unique_ptr<cli::Command> newRemoveTagCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "remove-tag NAME --key TAG_KEY";
  cmd->shortDesc = "Remove a Tag from the Site";
  cmd->args = cli::ExactArgs(1);
  cmd->StringFlag("key", 0, "", "Tag key (required)");
  cmd->MarkFlagRequired("key");
  cmd->run = [](cli::Command& self, const cli::Args& args) -> Status {
    // The changed site is printed, as for add-tag.
    auto site = untagSite(args[0], self.GetString("key"));
    if (!site) return Fail(site.error());
    return cli::output::PrintSite(*site);
  };
  return cmd;
}

}  // namespace norvik::cmd::site
