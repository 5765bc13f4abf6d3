/*
 * Turns halvora-sim's arguments into a CommandLine and runs the simulator from it.
 * ParseCommandLine reads each option, then checks how the options combine, so their order does not
 * matter. Main parses, blocks SIGINT and SIGTERM, builds the Simulator and copies the log and app
 * settings into its state, then starts it. It writes the CA certificate when asked, prints the
 * start-up lines and waits for a signal before stopping. It exits with 2 on bad arguments, 1 when
 * starting or writing fails, and 0 otherwise.
 */
#include "sim/command.h"

#include <pthread.h>

#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <ostream>

#include "platform/format.h"

namespace norvik::sim {
namespace {

// Enough for any benchmark; the bound keeps a typing mistake from filling the
// machine's memory.
constexpr std::size_t kMaxGeneratedGateways = 10'000'000;

// An empty variable counts as unset: fromEnv is false and the fallback is returned, so
// HALVORA_SIM_API_SECRET="" keeps the built-in demo secret, and StartupLines prints that secret.
std::string EnvOr(const char* name, const std::string& fallback, bool& fromEnv) {
  const char* value = std::getenv(name);
  fromEnv = value != nullptr && *value != '\0';
  return fromEnv ? std::string(value) : fallback;
}

// Any existing file is truncated. The stream is checked only after close, so a failure to open,
// write or flush shows up as the one error.
Status WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) return Failf("cannot write %s", path);
  return {};
}

}  // namespace

Result<CommandLine> ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine cmd;
  // The demo stays off unless --demo appears.
  cmd.options.demo = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::string value;
    bool hasInlineValue = false;
    // Only options that start with "--" are split, at the first '='. "--port=8080" gives arg
    // "--port" and value "8080", while "-h=x" stays whole and is refused as unknown.
    if (auto eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      hasInlineValue = true;
    }
    // An inline value wins. Otherwise the next argument is consumed and i advances, so the loop
    // skips it, even when that argument itself starts with "--". When nothing follows, the error
    // names the option.
    auto takeValue = [&]() -> Result<std::string> {
      if (hasInlineValue) return value;
      if (i + 1 >= args.size()) return Failf("%s needs a value", arg);
      return args[++i];
    };
    if (arg == "--help" || arg == "-h") {
      cmd.help = true;
    } else if (arg == "--demo") {
      cmd.options.demo = true;
    } else if (arg == "--tls") {
      cmd.options.tls = true;
    } else if (arg == "--port" || arg == "--login-port") {
      auto v = takeValue();
      if (!v) return Fail(v.error());
      int port = -1;
      auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), port);
      // --port may be 0, but --login-port must be at least 1. from_chars must consume the whole
      // text, so "80x", "+80" and "" all fail, and "-1" parses but is below the lowest port.
      int lowest = arg == "--port" ? 0 : 1;
      if (ec != std::errc() || end != v->data() + v->size() || port < lowest || port > 65535) {
        return Failf("invalid port %q", *v);
      }
      (arg == "--port" ? cmd.options.port : cmd.options.loginPort) = port;
    } else if (arg == "--upload-polls") {
      auto v = takeValue();
      if (!v) return Fail(v.error());
      int n = 0;
      auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
      // 1 << 20 is 1048576 polls.
      constexpr int kLimit = 1 << 20;
      if (ec != std::errc() || end != v->data() + v->size() || n < 0 || n > kLimit) {
        return Failf("invalid %s %q", arg, *v);
      }
      cmd.apps.processingPolls = n;
    } else if (arg == "--log-polls" || arg == "--log-archive-mb") {
      auto v = takeValue();
      if (!v) return Fail(v.error());
      std::uint64_t n = 0;
      // For an unsigned type, from_chars refuses a minus sign, so "-5" fails here rather than
      // wrapping around.
      auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
      // Up to a million polls or megabytes (a terabyte of archive).
      constexpr std::uint64_t kLimit = std::uint64_t{1} << 20;
      if (ec != std::errc() || end != v->data() + v->size() || n > kLimit) {
        return Failf("invalid %s %q", arg, *v);
      }
      if (arg == "--log-polls") {
        // n is at most 2^20 here, so the cast to int cannot overflow.
        cmd.logs.pollsBeforeReady = static_cast<int>(n);
      } else {
        // For example, "--log-archive-mb 3" gives 3145728 bytes. At the limit, 2^20 MB is 2^40
        // bytes, well within 64 bits.
        cmd.logs.generatedBytes = n * 1024 * 1024;
      }
    } else if (arg == "--gateways") {
      auto v = takeValue();
      if (!v) return Fail(v.error());
      std::size_t count = 0;
      auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), count);
      // A count of 0 is refused, so a count that was given is always positive.
      if (ec != std::errc() || end != v->data() + v->size() || count == 0 ||
          count > kMaxGeneratedGateways) {
        return Failf("invalid gateway count %q", *v);
      }
      cmd.options.gateways = count;
    } else if (arg == "--cert" || arg == "--key" || arg == "--ca-out") {
      auto v = takeValue();
      if (!v) return Fail(v.error());
      // "--cert=" or an empty following argument is refused, because an empty name would read as
      // "not given" in the checks below.
      if (v->empty()) return Failf("%s needs a file name", arg);
      (arg == "--cert"  ? cmd.options.certFile
       : arg == "--key" ? cmd.options.keyFile
                        : cmd.caOut) = *v;
    } else {
      // The error quotes the argument as typed, including any "=value" part.
      return Failf("unknown argument %q", args[i]);
    }
  }
  // These checks run after the loop, so "--cert a --key b --tls" is accepted just as "--tls --cert
  // a --key b" is.
  bool anyTLSFile = !cmd.options.certFile.empty() || !cmd.options.keyFile.empty();
  if ((anyTLSFile || !cmd.caOut.empty()) && !cmd.options.tls) {
    return Fail("--cert, --key and --ca-out need --tls");
  }
  if (cmd.options.gateways > 0 && !cmd.options.demo) {
    return Fail("--gateways fills the demo organization and needs --demo");
  }
  // Fails when exactly one of the two files is named.
  if (cmd.options.certFile.empty() != cmd.options.keyFile.empty()) {
    return Fail("--cert and --key must be given together");
  }
  if (anyTLSFile && !cmd.caOut.empty()) {
    return Fail("--ca-out writes the generated CA and cannot be used with --cert");
  }
  bool fromEnv = false;
  // The token's fromEnv result is overwritten, and only the secret's origin is kept, because
  // StartupLines prints the token in any case.
  cmd.options.demoAPIToken = EnvOr("HALVORA_SIM_API_TOKEN", std::string(demo::kAPIToken), fromEnv);
  cmd.options.demoAPISecret =
      EnvOr("HALVORA_SIM_API_SECRET", std::string(demo::kAPISecret), cmd.secretFromEnvironment);
  return cmd;
}

std::string StartupLines(const Simulator& sim, const CommandLine& cmd) {
  std::string out;
  out += "ENDPOINT=" + sim.Endpoint() + "\n";
  out += "NORVIK_AUTH_URL=" + sim.AuthURL() + "\n";
  out += "NORVIK_STORE_UPLOAD_URL=" + sim.StoreUploadURL() + "\n";
  // With the default login port, no line is printed for it.
  if (cmd.options.loginPort != kDefaultLoginPort) {
    out += platform::Sprintf("NORVIK_LOGIN_PORT=%d\n", cmd.options.loginPort);
  }
  if (!cmd.caOut.empty()) out += "SSL_CERT_FILE=" + cmd.caOut + "\n";
  if (cmd.options.demo) {
    out += "NORVIK_API_TOKEN=" + cmd.options.demoAPIToken + "\n";
    // The secret is not echoed. A shell that evaluates the line expands the variable itself.
    if (cmd.secretFromEnvironment) {
      out += "NORVIK_API_SECRET=$HALVORA_SIM_API_SECRET\n";
    } else {
      out += "NORVIK_API_SECRET=" + cmd.options.demoAPISecret + "\n";
    }
  }
  return out;
}

int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  auto cmd = ParseCommandLine(args);
  if (!cmd) {
    // The usage text follows the parse error on err, and the exit status 2 marks bad arguments.
    err << "halvora-sim: " << cmd.error().Message() << "\n" << kUsage;
    return 2;
  }
  if (cmd->help) {
    out << kUsage;
    return 0;
  }

  // SIGINT and SIGTERM are taken by sigwait below; blocked before any thread
  // starts so that every server thread inherits the mask.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  Simulator sim(cmd->options);
  // The parsed log and app settings go into the state before Start, so the servers answer with
  // them from the first request.
  sim.WithState([&](State& s) {
    s.logs.settings = cmd->logs;
    s.apps.settings = cmd->apps;
  });
  if (auto started = sim.Start(); !started) {
    err << "halvora-sim: " << started.error().Message() << "\n";
    return 1;
  }
  if (!cmd->caOut.empty()) {
    // The certificate is written after a successful Start and before the start-up lines, so
    // SSL_CERT_FILE already exists when a user reads it.
    if (auto written = WriteFile(cmd->caOut, sim.CACertPEM()); !written) {
      err << "halvora-sim: " << written.error().Message() << "\n";
      return 1;
    }
  }
  // The flush makes the lines visible to a reader of a pipe while this thread blocks in sigwait.
  out << StartupLines(sim, *cmd) << std::flush;

  int received = 0;
  // Blocks until SIGINT or SIGTERM arrives. Which of the two arrived is not used: either one stops
  // the simulator with exit status 0.
  sigwait(&signals, &received);
  sim.Stop();
  return 0;
}

}  // namespace norvik::sim
