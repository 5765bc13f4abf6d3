// The gateway-configurations view: configuration states requested of, or
// read off, a gateway.
#include "cli/output/printer.h"
#include "platform/format.h"
#include "platform/time.h"

namespace norvik::cli::output {

using platform::Sprintf;

// Each error adds a leading space, the source with a colon when it has one, then the message and
// its local time; errors are joined by line feeds with none after the last. Example: source
// "agent", message "bad key" gives " agent: bad key (<time>)".
std::string configErrorsString(const std::vector<shared::configs::ApplyError>& errs) {
  std::string text;
  for (std::size_t i = 0; i < errs.size(); ++i) {
    const auto& e = errs[i];
    if (!e.Source.empty()) text = Sprintf("%s %s:", text, e.Source);
    text = Sprintf("%s %s (%s)", text, e.Error, platform::Time::Unix(e.Timestamp).Local());
    if (i + 1 < errs.size()) text += "\n";
  }
  return text;
}

// An empty list prints a notice instead of an empty table; write and render results are ignored.
// Settings that cannot become indented JSON show as an empty cell.
void tablePrinter::printGatewaysConfigurationsList(
    const std::vector<marshal::ConfigurationState>& configs) {
  if (configs.empty()) {
    (void)writer_.Write("No configurations found for this gateway\n");
    return;
  }
  table_.SetHeader({"Type", "State", "Errors", "Settings", "Updated", "Meta"});
  for (const auto& c : configs) {
    auto settings = platform::record::TryToJsonIndented(c.Settings, "  ");
    table_.Append({c.RequestType.Text(), c.State.Text(), configErrorsString(c.Errs),
                   settings ? *settings : std::string(), c.LastModified, c.Meta});
  }
  (void)table_.Render();
}

}  // namespace norvik::cli::output
