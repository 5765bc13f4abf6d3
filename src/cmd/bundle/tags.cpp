// bundle add-tag and bundle remove-tag: both answer the changed bundle.
#include "cli/halvora/call.h"
#include "cli/output/print.h"
#include "cmd/bundle/commands.h"
#include "marshal/bundle.h"
#include "urls/catalogue.h"

namespace norvik::cmd::bundle {

namespace {

// Holds add-tag's --key and --value, both marked required; a flag given with an empty text still
// fills its field.
struct addTagOptions {
  std::string key;
  std::string value;
};

struct removeTagOptions {
  std::string key;
};

// Posts the key and value as JSON to the bundle's tags URL and decodes the answer as the bundle
// after the change.
Result<marshal::Bundle> callAddTag(const std::string& bundle, const addTagOptions& options) {
  auto url = urls::BundlesNameTags.Build(bundle);
  if (!url) return Fail(url.error());
  auto body = cli::halvora::JSONBody(marshal::BundleTagRequest{options.key, options.value});
  return cli::halvora::callAndDecode<marshal::Bundle>("POST", *url, body);
}

Result<marshal::Bundle> callRemoveTag(const std::string& bundle, const removeTagOptions& options) {
  // The key becomes a path segment after the bundle name, so removal sends no body; a key the
  // route builder rejects fails before the request.
  auto url = urls::BundlesNameTagsTag.Build(bundle, options.key);
  if (!url) return Fail(url.error());
  return cli::halvora::callAndDecode<marshal::Bundle>("DELETE", *url);
}

}  // namespace

std::unique_ptr<cli::Command> newAddTagCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "add-tag BUNDLE_NAME --key TAG_KEY --value TAG_VALUE";
  cmd->shortDesc = "Adds a tag to a bundle";
  cmd->args = bundleNameArg();
  cmd->StringFlag("key", 0, "", "Tag key (required)");
  cmd->StringFlag("value", 0, "", "Tag value (required)");
  // Marking a flag required makes the command layer refuse a call that leaves it out; a flag given
  // as --key= still reaches run with an empty text.
  cmd->MarkFlagRequired("key");
  cmd->MarkFlagRequired("value");
  cmd->run = [](cli::Command& self, const cli::Args& args) -> Status {
    addTagOptions options{self.GetString("key"), self.GetString("value")};
    const std::string& bundle = args[0];
    // Only the bundle name is checked here, so an empty key or value is sent to the service as it
    // is.
    if (Status s = requireArguments({{"bundle name", bundle}}); !s) return s;
    auto updated = callAddTag(bundle, options);
    if (!updated) return Fail(updated.error());
    return cli::output::PrintBundle(*updated);
  };
  return cmd;
}

std::unique_ptr<cli::Command> newRemoveTagCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "remove-tag BUNDLE_NAME --key TAG_KEY";
  cmd->shortDesc = "Removes a tag from a bundle";
  cmd->args = bundleNameArg();
  cmd->StringFlag("key", 0, "", "Tag key (required)");
  cmd->MarkFlagRequired("key");
  cmd->run = [](cli::Command& self, const cli::Args& args) -> Status {
    removeTagOptions options{self.GetString("key")};
    const std::string& bundle = args[0];
    // The key is checked as well because it forms part of the URL; when both are empty, the bundle
    // name is reported, since it comes first.
    if (Status s = requireArguments({{"bundle name", bundle}, {"key", options.key}}); !s) return s;
    auto updated = callRemoveTag(bundle, options);
    if (!updated) return Fail(updated.error());
    return cli::output::PrintBundle(*updated);
  };
  return cmd;
}

}  // namespace norvik::cmd::bundle
