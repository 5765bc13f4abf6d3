// bundle create, delete, list and update: the bundles themselves.
#include <optional>

#include "cli/halvora/call.h"
#include "cli/output/print.h"
#include "cmd/bundle/commands.h"
#include "marshal/bundle.h"
#include "model/names.h"
#include "platform/log.h"
#include "urls/catalogue.h"

namespace norvik::cmd::bundle {

namespace {

// What update's --name and --description hold until the user gives them:
// the text that stands for "leave this as it is".
constexpr const char* kVoid = "{VOID}";

// Holds create's --description, which is empty when the flag is not given and is sent with the
// name in the create request.
struct createOptions {
  std::string description;
};

// Holds update's --name and --description as typed, or kVoid when a flag is not given;
// bundleUpdate turns each one into a present or absent field.
struct updateOptions {
  std::string name;
  std::string description;
};

// A value of kVoid, typed or the default, leaves that part of the bundle as
// it is; any other text, the empty one included, replaces it. The lists stay
// absent so that the bundle keeps its apps and tags.
marshal::BundleUpdate bundleUpdate(const updateOptions& options) {
  // The whole text is compared, so a text that only contains the marker, such as "x{VOID}", is
  // sent as it stands.
  auto given = [](const std::string& value) -> std::optional<std::string> {
    if (value == kVoid) return std::nullopt;
    return value;
  };
  marshal::BundleUpdate update;
  update.NewName = given(options.name);
  update.Description = given(options.description);
  return update;
}

// Builds the collection URL, posts the description and the name as JSON, and decodes the answer as
// the created bundle; a URL that fails to build stops before any request.
Result<marshal::Bundle> callCreateBundle(const std::string& bundle, const createOptions& options) {
  auto url = urls::Bundles.Build();
  if (!url) return Fail(url.error());
  // The request record takes the description first and the name second, the reverse of this
  // function's parameters.
  auto body = cli::halvora::JSONBody(marshal::BundleCreateRequest{options.description, bundle});
  return cli::halvora::callAndDecode<marshal::Bundle>("POST", *url, body);
}

// The answer's body says nothing the user needs.
Status callDeleteBundle(const std::string& bundle) {
  // The bundle name becomes part of the route, so a name the route builder rejects fails here and
  // no request is sent.
  auto url = urls::BundlesName.Build(bundle);
  if (!url) return Fail(url.error());
  // Only whether the call succeeds matters here; the response is dropped.
  auto resp = cli::halvora::call("DELETE", *url);
  if (!resp) return Fail(resp.error());
  return {};
}

// Fetches the organization's bundles with one GET on the collection URL and decodes the whole
// answer as a list.
Result<marshal::BundlesList> callListBundles() {
  auto url = urls::Bundles.Build();
  if (!url) return Fail(url.error());
  return cli::halvora::callAndDecode<marshal::BundlesList>("GET", *url);
}

// Sends a PUT to the bundle's own URL with only the fields that bundleUpdate marks present; the
// answer is the bundle after the change.
Result<marshal::Bundle> callUpdateBundle(const std::string& bundle, const updateOptions& options) {
  auto url = urls::BundlesName.Build(bundle);
  if (!url) return Fail(url.error());
  return cli::halvora::callAndDecode<marshal::Bundle>(
      "PUT", *url, cli::halvora::JSONBody(bundleUpdate(options)));
}

}  // namespace

std::unique_ptr<cli::Command> newCreateCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "create BUNDLE_NAME";
  cmd->shortDesc = "Creates a new bundle in your organization";
  // The length limit in the help comes from model::kMaxNameBytes, so the help follows that
  // constant; this command does not check the limit itself.
  cmd->longDesc = platform::Sprintf(
      "Creates a new bundle in your organization. You may optionally provide a description for "
      "the bundle. Names must have fewer than %v characters, and must not have any special "
      "characters.",
      model::kMaxNameBytes);
  cmd->args = bundleNameArg();
  cmd->StringFlag("description", 0, "", "Bundle description");
  cmd->run = [](cli::Command& self, const cli::Args& args) -> Status {
    // An absent --description is read as empty, so create then sends an empty description.
    createOptions options{self.GetString("description")};
    const std::string& bundle = args[0];
    // ExactArgs(1) only counts arguments, so an empty string passed as the name gets past it and
    // is caught here before any request.
    if (Status s = requireArguments({{"bundle name", bundle}}); !s) return s;
    auto created = callCreateBundle(bundle, options);
    if (!created) return Fail(created.error());
    return cli::output::PrintBundle(*created);
  };
  return cmd;
}

std::unique_ptr<cli::Command> newDeleteCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "delete BUNDLE_NAME";
  cmd->shortDesc = "Deletes a bundle from your organization";
  cmd->args = bundleNameArg();
  cmd->run = [](cli::Command&, const cli::Args& args) -> Status {
    const std::string& bundle = args[0];
    if (Status s = requireArguments({{"bundle name", bundle}}); !s) return s;
    if (Status s = callDeleteBundle(bundle); !s) return s;
    // Success is reported through the log, because the delete call returns nothing to print.
    platform::log::Infof("Bundle '%s' deleted", bundle);
    return {};
  };
  return cmd;
}

std::unique_ptr<cli::Command> newListCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "list";
  cmd->shortDesc = "Lists the bundles in your organization";
  cmd->run = [](cli::Command&, const cli::Args&) -> Status {
    auto list = callListBundles();
    if (!list) return Fail(list.error());
    return cli::output::PrintBundlesList(*list);
  };
  return cmd;
}

std::unique_ptr<cli::Command> newUpdateCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "update BUNDLE_NAME";
  cmd->shortDesc = "Updates a bundle with a new name and/or description";
  cmd->args = bundleNameArg();
  // With both flags defaulting to kVoid, an omitted flag differs from one given as empty: update
  // with neither flag sends neither field.
  cmd->StringFlag("description", 0, kVoid, "Bundle description");
  cmd->StringFlag("name", 0, kVoid, "Bundle updated name");
  cmd->run = [](cli::Command& self, const cli::Args& args) -> Status {
    updateOptions options{self.GetString("name"), self.GetString("description")};
    const std::string& bundle = args[0];
    if (Status s = requireArguments({{"bundle name", bundle}}); !s) return s;
    auto updated = callUpdateBundle(bundle, options);
    if (!updated) return Fail(updated.error());
    return cli::output::PrintBundle(*updated);
  };
  return cmd;
}

}  // namespace norvik::cmd::bundle
