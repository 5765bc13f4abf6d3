// The sub-commands of the app group and what they share.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands/command.h"
#include "marshal/app.h"
#include "shared/errors/error.h"

namespace norvik::cmd::app {

std::unique_ptr<cli::Command> newCreateCmd();
std::unique_ptr<cli::Command> newDeleteCmd();
std::unique_ptr<cli::Command> newInfoCmd();
std::unique_ptr<cli::Command> newListCmd();
std::unique_ptr<cli::Command> newListRevisionsCmd();
std::unique_ptr<cli::Command> newReleaseCmd();
std::unique_ptr<cli::Command> newSnapRevisionsCmd();
std::unique_ptr<cli::Command> newUploadCmd();

// Fails with "argument \"app name\" is required" for an empty name.
Status requireAppName(const std::string& name);

// The channels of a comma-separated list ("edge,latest/beta"), each read by
// the channel rules and given back as its canonical name, in order; the first
// piece that names no channel fails with its error.
Result<std::vector<std::string>> parseChannels(std::string_view list);

// GET "apps/%s".
Result<marshal::App> callGetApp(const std::string& name);

// POST {"channels": [...]} to "apps/%s/revisions/%v": releases the revision
// in those channels and returns it as the service now has it.
Result<marshal::AppRevision> callReleaseRevision(const std::string& name,
                                                 const std::string& revision,
                                                 const std::vector<std::string>& channels);

}  // namespace norvik::cmd::app
