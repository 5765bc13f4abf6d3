#include "cli/output/print.h"

namespace norvik::cli::output {

void PrintWhoAmIResponse(const marshal::WhoAmI& whoami) {
  WithPrinter([&](printer& p) { p.printWhoAmIResponse(whoami); });
}

void PrintGatewayConfigurationsList(const std::vector<marshal::ConfigurationState>& configs) {
  WithPrinter([&](printer& p) { p.printGatewaysConfigurationsList(configs); });
}

}  // namespace norvik::cli::output
