// The halvora-sim executable: its command line, and the serve-until-signalled
// loop. main only calls Main.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "shared/errors/error.h"
#include "sim/simulator.h"

namespace norvik::sim {

struct CommandLine {
  Options options;
  // Where to write the generated CA certificate; empty: nowhere.
  std::string caOut;
  // The demo API secret came from HALVORA_SIM_API_SECRET.
  bool secretFromEnvironment = false;
  bool help = false;
  // How new gateway log requests answer.
  LogSettings logs;
  // How the processing of handed-over uploads answers.
  AppSettings apps;
};

inline constexpr const char* kUsage =
    "usage: halvora-sim [--port N] [--tls [--cert FILE --key FILE] [--ca-out FILE]] [--demo]\n"
    "                   [--login-port N] [--log-polls N] [--log-archive-mb N] [--gateways N]\n"
    "                   [--upload-polls N]\n"
    "  --login-port N  the port of norvik's local login server (NORVIK_LOGIN_PORT), 6969\n"
    "                  by default: where the service's login callback sends the browser\n"
    "  --upload-polls N  how often the processing of an uploaded app revision answers\n"
    "                  \"not processed\" before it is done (2 by default)\n";

// The arguments after the program name. The demo API key pair comes from
// HALVORA_SIM_API_TOKEN and HALVORA_SIM_API_SECRET when they are set.
Result<CommandLine> ParseCommandLine(const std::vector<std::string>& args);

// What a user needs to point a shell at the running simulator, one
// assignment per line: ENDPOINT, NORVIK_AUTH_URL, NORVIK_STORE_UPLOAD_URL,
// NORVIK_LOGIN_PORT (when
// not the default), SSL_CERT_FILE (with
// caOut), NORVIK_API_TOKEN and NORVIK_API_SECRET (with the demo). A secret
// taken from the environment is not printed; the line refers to its variable.
std::string StartupLines(const Simulator& sim, const CommandLine& cmd);

// Starts the simulator, prints the start-up lines and serves until SIGINT or
// SIGTERM. Returns the exit status.
int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace norvik::sim
