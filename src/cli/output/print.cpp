#include "cli/output/print.h"

namespace norvik::cli::output {

void PrintWhoAmIResponse(const marshal::WhoAmI& whoami) {
  WithPrinter([&](printer& p) { p.printWhoAmIResponse(whoami); });
}

}  // namespace norvik::cli::output
