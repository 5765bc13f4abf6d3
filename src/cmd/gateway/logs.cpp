/*
 * Fetches a gateway's logs in two steps. A POST creates a log request, and then the request's URL
 * is polled until the service answers 200 with the archive. Each 202 draws a dot and sleeps for
 * the poll interval, which an environment setting can change within 0 to 60000 ms. The archive is
 * streamed through fileWriter into a replacement file in the working directory, named from the
 * serial and the UTC time; it is committed after the whole body arrived and abandoned on a failed
 * download. Both the serial from the answer and the file name must be a single path component.
 */
#include "cmd/gateway/logs.h"

#include <charconv>
#include <cstdint>
#include <memory>
#include <thread>

#include "cli/commands/root.h"
#include "cli/halvora/call.h"
#include "cli/output/output.h"
#include "cli/validators/validators.h"
#include "marshal/gateway_log_request.h"
#include "model/gateway_log_request.h"
#include "platform/config_store.h"
#include "platform/format.h"
#include "platform/http.h"
#include "platform/log.h"
#include "platform/progress.h"
#include "platform/writer.h"
#include "shared/errors/error.h"
#include "urls/catalogue.h"

namespace norvik::cmd::gateway {

namespace log = platform::log;
namespace http = platform::http;
using cli::Args;
using cli::Command;
using shared::errors::Errorf;

namespace {

// Read through the config store's environment settings; an empty or invalid value means the
// default.
constexpr std::string_view kPollIntervalVariable = "NORVIK_LOG_POLL_INTERVAL_MS";
constexpr std::chrono::milliseconds kDefaultPollInterval{1000};
// The largest value accepted from the variable; anything above it falls back to the default, not
// to this maximum.
constexpr std::chrono::milliseconds kMaxPollInterval{60000};

Result<marshal::GatewayLogRequest> callCreateLogRequest(const std::string& serial,
                                                        const std::string& duration,
                                                        const std::string& unit) {
  auto url = urls::GatewaysSerialLogs.Build(serial);
  if (!url) return Fail(url.error());
  marshal::CreateGatewayLogRequest body{duration, unit};
  return cli::halvora::callAndDecode<marshal::GatewayLogRequest>("POST", *url,
                                                                 cli::halvora::JSONBody(body));
}

// The archive's length as its answer declares it; 0 when it declares none.
std::uint64_t DeclaredLength(const http::Response& head) {
  const std::string text = head.Header("Content-Length");
  std::uint64_t length = 0;
  // The whole header must parse as digits; for example, "1024" gives 1024, while "12abc", a sign
  // or an empty value gives 0.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), length);
  return ec == std::errc() && end == text.data() + text.size() ? length : 0;
}

// Polls the request until it is ready and stores the archive through
// `handler`, a dot on `wait` per unanswered round; returns the file name.
Result<std::string> pollAndDownload(const marshal::GatewayLogRequest& request,
                                    fileResponseHandler& handler, platform::WaitLine& wait) {
  // Read once for the whole polling loop, not once per round.
  const std::chrono::milliseconds pause = LogPollInterval();
  for (;;) {
    // The URL is rebuilt each round from the serial and ID in the service's answer.
    auto url = urls::GatewaysSerialLogsRequestId.Build(request.Serial, request.ID);
    if (!url) return Fail(url.error());

    // 202: not ready yet; 200: the archive. Only the archive reaches the
    // handler; every other status is the API error of the answer.
    int status = 0;
    // Per-round state, fresh on every loop, which the head and sink callbacks write through
    // references.
    std::string fileName;
    std::unique_ptr<platform::ProgressLine> line;
    cli::halvora::AnswerStream answer;
    answer.onHead = [&](const http::Response& head) -> Status {
      status = head.status;
      if (status != 200) return {};
      // The name uses the time the 200 head arrives, so the stamp is the download time, not the
      // request time.
      fileName = LogFileName(request.Serial, platform::Time::Now());
      if (Status opened = handler.fileNameDiscovered(fileName); !opened) return opened;
      // The same line as the store upload's, for a person at a terminal,
      // below the dots of the wait rather than over them.
      const bool wanted = !cli::commands::Globals().silent && !cli::output::JSON() &&
                          platform::StandardErrorIsTerminal();
      // Ends the line of dots first; a failed write here is ignored.
      if (wanted) (void)platform::StandardError().Write("\n");
      // The declared length is 0 when Content-Length is missing or not a plain number.
      line = platform::ProgressOnStandardError(wanted, "Downloading", DeclaredLength(head));
      return {};
    };
    answer.sink = [&](std::string_view piece) -> Status {
      // Bodies of 202 and error answers are dropped here and never reach the file.
      if (status != 200) return {};
      Status written = handler.writeToFile(piece);
      // Progress advances only by pieces that the handler wrote successfully.
      if (written && line) line->Advance(piece.size());
      return written;
    };
    answer.refusedBodyFailure = "error reading log error response: %v";
    auto resp = cli::halvora::callDirect(
        "GET", *url,
        cli::halvora::Options().Accepting({200, 202}).WithAnswerStream(std::move(answer)));
    // Finished whether or not the call succeeded, so the progress line is closed before any error
    // is reported.
    if (line) line->Finish();

    if (!resp) {
      // A failure after a 200 head means a broken download, so the partial file is abandoned
      // rather than committed.
      if (status == 200) {
        handler.abandon();
        return Fail(Errorf("error writing downloaded logs: %v", resp.error()));
      }
      // status stays 0 when no head arrived, as on a connection failure, and that error is
      // returned as it is.
      if (status != 202) return Fail(resp.error());
      // A "not ready yet" answer says all it has to say in its status.
      log::Debugf("the body of a not-ready answer was cut: %v", resp.error());
    }

    // Also reached when a 202 body was cut, because that failure was only logged.
    if (status == 202) {
      wait.Dot();
      std::this_thread::sleep_for(pause);
      continue;
    }
    // Only a complete 200 answer reaches this point; a commit error is returned wrapped, and
    // finish closes the file either way.
    if (Status done = handler.finish(); !done) {
      return Fail(Errorf("error writing downloaded logs: %v", done.error()));
    }
    wait.Write("\n");
    return fileName;
  }
}

Status runLogs(const std::string& serial, const std::string& duration, const std::string& unit) {
  auto request = callCreateLogRequest(serial, duration, unit);
  if (!request) return Fail(request.error());
  // The archive is named after the serial the service answers with, so that
  // name must not be able to reach outside the working directory.
  if (!ValidateFileNameComponent(request->Serial)) {
    return Failf("serial %q in the service's answer cannot be used as a file name",
                 request->Serial);
  }

  // Declared outside the block so the result outlives the wait line and the writer.
  Result<std::string> fileName;
  {
    // Leaving the block ends the wait line and destroys the writer, with any file it still holds,
    // before the result is logged.
    platform::WaitLine wait("Requesting logs...");
    fileWriter writer;
    fileName = pollAndDownload(*request, writer, wait);
  }
  if (!fileName) return Fail(fileName.error());
  log::Infof("Log file written to %v", *fileName);
  return {};
}

}  // namespace

fileWriter::~fileWriter() = default;

Status fileWriter::fileNameDiscovered(const std::string& name) {
  // Drops any file already open, so a second name never leaves two files open.
  abandon();
  if (Status ok = ValidateFileNameComponent(name); !ok) {
    return Failf("refusing to write %q: %v", name, ok.error());
  }
  fileName = name;
  // Created in directory_ with mode 0666; file_ is set only once creation has succeeded.
  auto file = platform::ReplacementFile::Create(directory_, fileName, {.mode = 0666});
  if (!file) return Fail(file.error());
  file_.emplace(std::move(*file));
  return {};
}

Status fileWriter::writeToFile(std::string_view piece) {
  // Writing before a name was discovered, or after finish or abandon, fails instead of writing
  // anywhere.
  if (!file_) return Failf("write %s: the file is not open", fileName);
  return file_->Write(piece);
}

Status fileWriter::finish() {
  if (!file_) return Failf("write %s: the file is not open", fileName);
  // file_ is reset after the commit whether or not it succeeded, so a second finish fails as not
  // open.
  Status committed = file_->Commit();
  file_.reset();
  return committed;
}

void fileWriter::abandon() { file_.reset(); }

// Accepts only a single path component; for example, "C100-1.gz" passes, while "..", "a/b" and ""
// fail.
Status ValidateFileNameComponent(std::string_view name) {
  if (name.empty()) return Fail("an empty name is not a file name");
  if (name == "." || name == "..") return Failf("%q names a directory", name);
  if (name.find('/') != std::string_view::npos) return Failf("%q holds a \"/\"", name);
  if (name.find('\0') != std::string_view::npos) return Failf("%q holds a NUL byte", name);
  return {};
}

std::string LogFileName(std::string_view serial, const platform::Time& now) {
  platform::Time t = now.UTC();
  // Fourteen digits: year, month, day, hour, minute and second, each zero-padded. Serial S1 gives
  // S1_ followed by those digits and .gz, so names sort by time.
  std::string stamp = platform::Sprintf("%04d%02d%02d%02d%02d%02d", t.Year(), t.Month(), t.Day(),
                                        t.Hour(), t.Minute(), t.Second());
  return platform::Sprintf("%v_%v.gz", serial, stamp);
}

std::chrono::milliseconds LogPollInterval() {
  std::string text = platform::Config().GetEnvSetting(kPollIntervalVariable);
  if (text.empty()) return kDefaultPollInterval;
  std::string_view value(text);
  // -1 keeps a failed parse out of range. The checks below reject trailing text, negatives and
  // values over the maximum; for example, "250" gives 250 ms, while "250ms" or "90000" gives the
  // default.
  long long ms = -1;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), ms);
  if (ec != std::errc() || end != value.data() + value.size() || ms < 0 ||
      ms > kMaxPollInterval.count()) {
    log::Debugf("%v=%q is not a number of milliseconds from 0 to %v; polling every second",
                kPollIntervalVariable, value, kMaxPollInterval.count());
    return kDefaultPollInterval;
  }
  // 0 is accepted and means polling with no pause between rounds.
  return std::chrono::milliseconds(ms);
}

std::unique_ptr<Command> newLogsCmd() {
  auto cmd = std::make_unique<Command>();
  cmd->use = "logs SERIAL_NUMBER";
  cmd->shortDesc = "Fetch logs from a gateway";
  cmd->longDesc =
      "Fetch logs from a gateway, saving them to a local file.\n"
      "Defaults to providing last hour of logs.";
  cmd->args = [](Command&, const Args& args) { return cli::validators::GatewayAsOnlyArg(args); };
  // The default is the lastHour type's text; a typed value is sent as given, without checking it
  // against the three listed.
  cmd->StringFlag("duration", 0, model::kGatewayLogRequestTypeLastHour.Text(),
                  "One of \"all\" (all available lines in the log, up to 50MB), \"last100\" (last "
                  "100 lines), or \"lastHour\" (last hour, default)");
  // Empty by default and sent as given when no unit is named.
  cmd->StringFlag("unit", 0, "",
                  "A specific unit to get logs for, e.g. snap.norvik-zaverozaz.service.service");
  cmd->run = [](Command& c, const Args& args) -> Status {
    // args.front() exists because the arguments have already passed GatewayAsOnlyArg.
    return runLogs(args.front(), c.GetString("duration"), c.GetString("unit"));
  };
  return cmd;
}

}  // namespace norvik::cmd::gateway
