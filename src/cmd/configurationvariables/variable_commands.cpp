/*
 * Implements the helpers that the site and gateway variable commands share: adding their common
 * flags, reading a --value text, adding the maintenance-window query and composing batch help.
 */
#include "cmd/configurationvariables/variable_commands.h"

#include "platform/format.h"

namespace norvik::cmd::configurationvariables {

void AddNameFlags(cli::Command& cmd, bool withValue) {
  cmd.StringFlag(kNameFlag, 0, "", kNameHelp);
  cmd.MarkFlagRequired(kNameFlag);
  // --value is never marked required, so a value that is left out reads as empty, and ParseValue
  // turns that into JSON null.
  if (withValue) cmd.StringFlag(kValueFlag, 0, "", kValueHelp);
}

void AddOverrideFlag(cli::Command& cmd) { cmd.BoolFlag(kOverrideFlag, 0, false, kOverrideHelp); }

void AddFilenameFlag(cli::Command& cmd) {
  cmd.StringFlag(kFilenameFlag, 0, "", kFilenameHelp);
  cmd.MarkFlagRequired(kFilenameFlag);
}

Result<marshal::VariableValue> ParseValue(const std::string& text) {
  if (text.empty()) return marshal::VariableValue();
  return marshal::VariableValue::Parse(text);
}

urls::Route WithOverride(const urls::Route& route, bool overrideMaintenanceWindow) {
  if (!overrideMaintenanceWindow) return route;
  return route.WithQueries({{"overrideMaintenanceWindow", "true"}});
}

std::string BatchLongHelp(std::string_view holder, std::string_view docAnchor,
                          const std::string& example) {
  // The arguments fill the three %s in order: the holder, the documentation anchor, then the
  // example.
  return platform::Sprintf(
      "Creates/updates or deletes multiple configuration variables for a %s based on the "
      "contents of a JSON file.\nThe format of the configuration [JSON can be seen "
      "here](doc:%s)\n\nExample:\n\n\t%s\n\n",
      holder, docAnchor, example);
}

}  // namespace norvik::cmd::configurationvariables
