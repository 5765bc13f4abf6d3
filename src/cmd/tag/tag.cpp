// The tag group: the organization's tag keys, created, deleted and listed.
#include "cli/halvora/call.h"
#include "cli/output/print.h"
#include "cmd/groups.h"
#include "marshal/tags.h"
#include "model/names.h"
#include "platform/format.h"
#include "platform/log.h"
#include "urls/catalogue.h"

namespace norvik::cmd::tag {

namespace {

// Options read from the create command's flags before the request; only whether the tag is meant
// for sites.
struct createOptions {
  bool forSite = false;
};

// The body of a new tag: the flag first, then the key.
struct newTag {
  bool ForSite = false;
  std::string Key;

  static constexpr std::string_view kFmtPackage = "tag";
  static constexpr std::string_view kFmtName = "newTag";
  // Each entry pairs a member with its field name and its key in the body, so the request carries
  // forSite and key.
  static constexpr auto kFields =
      std::tuple{platform::record::F("ForSite", "forSite", &newTag::ForSite),
                 platform::record::F("Key", "key", &newTag::Key)};
};

Result<marshal::Tag> callCreateTag(const std::string& key, const createOptions& options) {
  auto url = urls::Tags.Build();
  if (!url) return Fail(url.error());
  // The body is built from the options and the positional key; the answer is decoded as the
  // service's tag record.
  auto body = cli::halvora::JSONBody(newTag{options.forSite, key});
  return cli::halvora::callAndDecode<marshal::Tag>("POST", *url, body);
}

// An empty key would name the whole collection.
Status callDeleteTag(const std::string& key) {
  // Refused before a URL is built, so no request goes out with an empty key.
  if (key.empty()) return Failf("argument \"%v\" is required", "tag key");
  auto url = urls::TagsKey.Build(key);
  if (!url) return Fail(url.error());
  auto resp = cli::halvora::call("DELETE", *url);
  if (!resp) return Fail(resp.error());
  return {};
}

Result<marshal::TagsList> callListTags() {
  auto url = urls::Tags.Build();
  if (!url) return Fail(url.error());
  return cli::halvora::callAndDecode<marshal::TagsList>("GET", *url);
}

std::unique_ptr<cli::Command> newCreateCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "create TAG_KEY [--for-site]";
  cmd->shortDesc = "Creates a new tag in your organization";
  // The length limit in the help text comes from the shared name-length constant, so the text
  // follows any change to it.
  cmd->longDesc = platform::Sprintf(
      "Creates a new tag in your organization. Tag keys must have fewer than %v characters, and "
      "must not have any special characters.",
      model::kMaxNameBytes);
  cmd->args = cli::ExactArgs(1);
  cmd->BoolFlag("for-site", 0, false, "Add this flag if the tag is meant to be used with Sites");
  cmd->run = [](cli::Command& self, const cli::Args& args) -> Status {
    // The for-site flag defaults to false, so a tag is not marked for sites unless the flag is
    // given.
    createOptions options{self.GetBool("for-site")};
    auto tag = callCreateTag(args[0], options);
    if (!tag) return Fail(tag.error());
    return cli::output::PrintTag(*tag);
  };
  return cmd;
}

std::unique_ptr<cli::Command> newDeleteCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "delete TAG_KEY";
  cmd->shortDesc = "Deletes a tag from your organization";
  cmd->args = cli::ExactArgs(1);
  cmd->run = [](cli::Command&, const cli::Args& args) -> Status {
    // The deletion message is logged only when the DELETE succeeded.
    if (Status s = callDeleteTag(args[0]); !s) return s;
    platform::log::Infof("Tag '%v' deleted.", args[0]);
    return {};
  };
  return cmd;
}

std::unique_ptr<cli::Command> newListCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "list";
  cmd->shortDesc = "Lists the tags in your organization";
  cmd->run = [](cli::Command&, const cli::Args&) -> Status {
    auto tags = callListTags();
    if (!tags) return Fail(tags.error());
    return cli::output::PrintTagsList(*tags);
  };
  return cmd;
}

}  // namespace

// Attaches create, delete and list as subcommands of the tag group, reachable also as t.
std::unique_ptr<cli::Command> NewCommand() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "tag";
  cmd->aliases = {"t"};
  cmd->shortDesc = "Interacts with the tags in your organization";
  cmd->AddCommand(newCreateCmd());
  cmd->AddCommand(newDeleteCmd());
  cmd->AddCommand(newListCmd());
  return cmd;
}

}  // namespace norvik::cmd::tag
