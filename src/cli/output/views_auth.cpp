/*
 * Prints the caller's authentication source and organization as a one-row table under a header.
 */
#include "cli/output/printer.h"

namespace norvik::cli::output {

Status tablePrinter::printWhoAmIResponse(const marshal::WhoAmI& whoami) {
  table_.SetHeader({"Authenticated By", "Organization"});
  table_.Append({whoami.AuthenticatedBy, whoami.OrganizationName});
  return table_.Render();
}

}  // namespace norvik::cli::output
