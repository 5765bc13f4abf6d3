// What the variable commands of the site and gateway groups share: their
// flags and help texts, the reading of --value, the maintenance-window
// override, record bodies and the batch file sent as it is.
#pragma once

#include <string>
#include <string_view>

#include "cli/commands/command.h"
#include "cli/commands/configuration/file_body.h"
#include "cli/halvora/call.h"
#include "marshal/configuration_variables.h"
#include "marshal/variable_value.h"
#include "platform/record.h"
#include "shared/errors/error.h"
#include "urls/route.h"

namespace norvik::cmd::configurationvariables {

inline constexpr const char* kNameFlag = "name";
inline constexpr const char* kValueFlag = "value";
inline constexpr const char* kRequiredFlag = "required";
inline constexpr const char* kFilenameFlag = "filename";
inline constexpr const char* kOverrideFlag = "override-maintenance-window";

inline constexpr const char* kNameHelp = "Configuration variable name (required)";
// Ends with the way a shell passes a JSON text value: --value="\"value\"".
inline constexpr const char* kValueHelp =
    "Configuration variable value. Value should be a valid JSON string. To pass string value use "
    "bash escape --value=\"\\\"value\\\"\"";
inline constexpr const char* kRequiredHelp =
    "Indicates that Gateways in this Site must have a value for this variable. Default: false";
inline constexpr const char* kFilenameHelp = "Filename containing configuration JSON (required)";
inline constexpr const char* kOverrideHelp =
    "Override the Maintenance Window (apply these changes regardless of the window being open or "
    "closed)";

// The flags of the commands that name a variable: --name, and --value unless
// `withValue` is false (remove).
void AddNameFlags(cli::Command& cmd, bool withValue);
void AddOverrideFlag(cli::Command& cmd);
void AddFilenameFlag(cli::Command& cmd);

// The --value text as the one JSON value it holds: an empty text is JSON
// null; anything that is not exactly one JSON value fails with the parser's
// error. Numbers keep their digits, so an integer beyond 2^53 reaches the
// service unchanged.
Result<marshal::VariableValue> ParseValue(const std::string& text);

// The route, with the query overrideMaintenanceWindow=true when the override
// is asked for and no query otherwise.
urls::Route WithOverride(const urls::Route& route, bool overrideMaintenanceWindow);

// A variable record as a request body. A value nested as deep as a value may
// be cannot be written inside the record and fails here, before any request.
template <class T>
Result<cli::halvora::Body> RecordBody(const T& record) {
  auto json = platform::record::TryToJson(record);
  if (!json) return Failf("error preparing request - %v", json.error());
  return cli::halvora::Body{std::move(*json)};
}

// The long help of a batch command: the kind of holder ("Site" or
// "Gateway"), the anchor of the batch format's documentation and the
// example, placed as it stands.
std::string BatchLongHelp(std::string_view holder, std::string_view docAnchor,
                          const std::string& example);

// An example batch of the given record: var1 and var2 created, var3 updated,
// var4 deleted, with text values; indented by two spaces, every line break
// followed by a tab so that it lines up inside the help. Empty when it cannot
// be encoded.
template <class Batch>
std::string BatchExample() {
  using Item = typename decltype(Batch::CreateItems)::value_type;
  auto item = [](const char* name, const char* value) {
    Item i;
    i.Name = name;
    i.Value = marshal::VariableValue::FromString(value);
    return i;
  };
  Batch batch;
  batch.CreateItems = {item("var1", "val_value1"), item("var2", "val_value2")};
  batch.UpdateItems = {item("var3", "val_value3")};
  batch.DeleteItems = {item("var4", "val_value4")};
  auto json = platform::record::TryToJsonIndented(batch, "  ");
  if (!json) return {};
  std::string out;
  for (char c : *json) {
    out += c;
    if (c == '\n') out += '\t';
  }
  return out;
}

// Sends the batch file at `filename` byte for byte, streamed from the file,
// to the batch route of `holder` (a site name or a serial), and decodes the
// answer as a List. The file is checked and opened first, so a file that
// cannot be sent fails before any request; only status 200 counts as success.
template <class List>
Result<List> SendBatch(const urls::Route& route, const std::string& holder,
                       const std::string& filename) {
  auto file = cli::commands::configuration::FileBody::Open(filename);
  if (!file) return Fail(file.error());
  auto url = route.Build(holder);
  if (!url) return Fail(url.error());
  return cli::halvora::callAndDecode<List>(
      "POST", *url, cli::halvora::Options().WithStream(file->Stream()).Accepting({200}));
}

}  // namespace norvik::cmd::configurationvariables
