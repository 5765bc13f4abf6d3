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
};

inline constexpr const char* kUsage =
    "usage: halvora-sim [--port N] [--tls [--cert FILE --key FILE] [--ca-out FILE]] [--demo]\n"
    "                   [--gateways N]\n";

// The arguments after the program name. The demo API key pair comes from
// HALVORA_SIM_API_TOKEN and HALVORA_SIM_API_SECRET when they are set.
Result<CommandLine> ParseCommandLine(const std::vector<std::string>& args);

// What a user needs to point a shell at the running simulator, one
// assignment per line: ENDPOINT, NORVIK_AUTH_URL, SSL_CERT_FILE (with
// caOut), NORVIK_API_TOKEN and NORVIK_API_SECRET (with the demo). A secret
// taken from the environment is not printed; the line refers to its variable.
std::string StartupLines(const Simulator& sim, const CommandLine& cmd);

// Starts the simulator, prints the start-up lines and serves until SIGINT or
// SIGTERM. Returns the exit status.
int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace norvik::sim
