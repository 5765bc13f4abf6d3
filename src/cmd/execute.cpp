/*
 * Prepares process-wide state in a fixed order (endpoint, token file path, output stream, client
 * header) before the root command tree runs the argv words and yields the exit status.
 */
#include "cmd/execute.h"

#include <string>
#include <vector>

#include "cli/auth/token_store.h"
#include "cli/commands/command.h"
#include "cli/config/endpoint.h"
#include "cli/output/output.h"
#include "cmd/root.h"
#include "platform/http.h"
#include "version/version.h"

namespace norvik::cmd {

int Execute(int argc, char** argv) {
  cli::config::InitEndpoint();
  // A failure here has been shown as a fatal line already.
  if (!cli::auth::RegisterDefaultTokenFilePath()) return 1;
  cli::output::SetOutputStream(platform::StandardOutput());

  auto root = NewNorvikCmd();
  // Set on the shared client before any command runs, so every request the commands send carries
  // this header.
  platform::http::SharedClient().SetDefaultHeader(
      "X-Norvik-Client", platform::Sprintf("Norvik Halvora Customer CLI %v %v",
                                           version::VersionNumber(), version::GitHash()));
  std::vector<std::string> args(argv, argv + argc);
  return cli::ExecuteCommand(*root, args);
}

}  // namespace norvik::cmd
