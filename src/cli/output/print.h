// The Print… operations: each shows one kind of result as JSON or as its text
// view, on the output stream.
#pragma once

#include "cli/output/output.h"
#include "cli/output/printer.h"

namespace norvik::cli::output {

// Runs one printer operation on the printer the JSON switch selects.
template <class Op>
void WithPrinter(Op&& op) {
  if (JSON()) {
    jsonPrinter p(OutputStream());
    op(static_cast<printer&>(p));
  } else {
    tablePrinter p = newTablePrinter(OutputStream());
    op(static_cast<printer&>(p));
  }
}

void PrintWhoAmIResponse(const marshal::WhoAmI& whoami);
void PrintGatewayConfigurationsList(const std::vector<marshal::ConfigurationState>& configs);

}  // namespace norvik::cli::output
