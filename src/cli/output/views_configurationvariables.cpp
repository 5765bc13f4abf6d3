// Text views of configuration variables: one variable as labelled lines, a
// list of them as a table. Values of any shape print in their default text
// form; a sensitive value shows the redaction marker the service sent.
#include "cli/output/output.h"
#include "cli/output/printer.h"
#include "platform/format.h"
#include "platform/table.h"

namespace norvik::cli::output {

using platform::Sprintf;

namespace {

constexpr std::string_view kNoVariables = "No configuration variables found\n";

std::string Flag(bool on) { return on ? "true" : "false"; }

}  // namespace

Status tablePrinter::printOrganizationConfigurationVariable(
    const marshal::OrganizationConfigurationVariable& variable) {
  return writer_.Write(Sprintf("Name: %s\n", variable.Name) + Sprintf("Type: %s\n", variable.Type) +
                       Sprintf("Sensitive: %v\n", variable.Sensitive));
}

Status tablePrinter::printSiteConfigurationVariable(
    const marshal::SiteConfigurationVariable& variable) {
  return writer_.Write(
      Sprintf("Name: %s\n", variable.Name) + Sprintf("Value: %v\n", variable.Value) +
      Sprintf("Required: %t\n", variable.Required) + Sprintf("Type: %s\n", variable.Type) +
      Sprintf("Sensitive: %v\n", variable.Sensitive));
}

Status tablePrinter::printGatewayConfigurationVariable(
    const marshal::GatewayConfigurationVariable& variable) {
  return writer_.Write(
      Sprintf("Name: %s\n", variable.Name) + Sprintf("Value: %v\n", variable.Value) +
      Sprintf("Type: %s\n", variable.Type) + Sprintf("Sensitive: %v\n", variable.Sensitive));
}

// The used-by cell counts the sites and gateways that give the variable a
// value.
Status tablePrinter::printOrganizationConfigurationvariablesList(
    const marshal::OrganizationConfigurationVariablesList& list) {
  if (list.Configs.empty()) return writer_.Write(kNoVariables);
  table_.SetHeader({"name", "type", "used by", "sensitive"});
  for (const auto& v : list.Configs) {
    const std::size_t users = v.UsedBy ? v.UsedBy->size() : 0;
    table_.Append(
        {v.Name, v.Type, pluralize("user", static_cast<long long>(users)), Flag(v.Sensitive)});
  }
  return table_.Render();
}

Status tablePrinter::printSiteConfigurationVariablesList(
    const marshal::SiteConfigurationVariablesList& list) {
  if (list.Configs.empty()) return writer_.Write(kNoVariables);
  table_.SetHeader({"name", "value", "type", "required", "sensitive"});
  for (const auto& v : list.Configs) {
    table_.Append({v.Name, v.Value.DefaultText(), v.Type, Flag(v.Required), Flag(v.Sensitive)});
  }
  return table_.Render();
}

Status tablePrinter::printGatewayConfigurationVariablesList(
    const marshal::GatewayConfigurationVariablesList& list) {
  if (list.Configs.empty()) return writer_.Write(kNoVariables);
  table_.SetHeader({"name", "value", "type", "sensitive"});
  for (const auto& v : list.Configs) {
    table_.Append({v.Name, v.Value.DefaultText(), v.Type, Flag(v.Sensitive)});
  }
  return table_.Render();
}

}  // namespace norvik::cli::output
