/*
 * Assembles the app command group from the sub-commands built in the other app files, and holds
 * the two helpers they share: the empty-name check and the channel-list reader that release and
 * upload both use.
 */
#include "cmd/app/commands.h"
#include "cmd/groups.h"
#include "model/channel.h"
#include "platform/format.h"
#include "shared/errors/error.h"

namespace norvik::cmd::app {

Status requireAppName(const std::string& name) {
  if (name.empty()) return Fail(shared::errors::Newf("argument \"%v\" is required", "app name"));
  return {};
}

Result<std::vector<std::string>> parseChannels(std::string_view list) {
  std::vector<std::string> labels;
  while (true) {
    auto comma = list.find(',');
    // substr(0, npos) takes the whole rest, so "edge,beta" yields "edge", then after
    // remove_prefix(5) yields "beta"; an empty list, or an empty piece as in "edge,,beta", still
    // reaches GetChannel.
    auto channel = model::GetChannel(list.substr(0, comma));
    if (!channel) return Fail(channel.error());
    auto label = channel->GetName();
    if (!label) return Fail(label.error());
    labels.push_back(std::move(*label));
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return labels;
}

std::unique_ptr<cli::Command> NewCommand() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "app";
  cmd->aliases = {"a"};
  cmd->shortDesc = "Interacts with your organization's apps";
  cmd->AddCommand(newCreateCmd());
  cmd->AddCommand(newDeleteCmd());
  cmd->AddCommand(newInfoCmd());
  cmd->AddCommand(newListCmd());
  cmd->AddCommand(newListRevisionsCmd());
  cmd->AddCommand(newReleaseCmd());
  cmd->AddCommand(newSnapRevisionsCmd());
  cmd->AddCommand(newUploadCmd());
  return cmd;
}

}  // namespace norvik::cmd::app
