#include "cmd/gateway/logs.h"

#include <charconv>
#include <thread>

#include "cli/auth/auth.h"
#include "cli/halvora/call.h"
#include "cli/output/errors.h"
#include "cli/validators/validators.h"
#include "marshal/gateway_log_request.h"
#include "model/gateway_log_request.h"
#include "platform/config_store.h"
#include "platform/format.h"
#include "platform/http.h"
#include "platform/log.h"
#include "platform/record.h"
#include "platform/writer.h"
#include "urls/catalogue.h"

namespace norvik::cmd::gateway {

namespace log = platform::log;
namespace http = platform::http;
using cli::Args;
using cli::Command;
using shared::errors::Errorf;

namespace {

constexpr std::string_view kPollIntervalVariable = "NORVIK_LOG_POLL_INTERVAL_MS";
constexpr std::chrono::milliseconds kDefaultPollInterval{1000};
constexpr std::chrono::milliseconds kMaxPollInterval{60000};

// How much of an error answer's body is kept for the message; the rest is
// read and dropped, so a huge error answer cannot fill the memory.
constexpr std::size_t kMaxErrorBody = std::size_t{1} << 20;

// Progress goes straight to standard output, not to the view output, so
// silent mode does not hide it; a failing terminal is not worth failing for.
void Progress(std::string_view text) { (void)platform::StandardOutput().Write(text); }

// Writes the line break that closes the progress line when the polling phase
// ends, whatever the outcome.
class ProgressLineEnd {
 public:
  ProgressLineEnd() = default;
  ~ProgressLineEnd() { Progress("\n"); }
  ProgressLineEnd(const ProgressLineEnd&) = delete;
  ProgressLineEnd& operator=(const ProgressLineEnd&) = delete;
};

// What one poll received, as the transfer goes.
struct PollAnswer {
  bool headSeen = false;
  int status = 0;
  std::string errorBody;
};

Result<marshal::GatewayLogRequest> callCreateLogRequest(const std::string& serial,
                                                        const std::string& duration,
                                                        const std::string& unit) {
  auto url = urls::GatewaysSerialLogs.Build(serial);
  if (!url) return Fail(url.error());
  marshal::CreateGatewayLogRequest body{duration, unit};
  auto resp = cli::halvora::call("POST", *url, cli::halvora::JSONBody(body));
  if (!resp) return Fail(resp.error());
  auto request = platform::record::FromJson<marshal::GatewayLogRequest>(resp->body);
  if (!request) return Fail(cli::output::NewParsingError(*resp, request.error()));
  return request;
}

// Polls the request until it is ready and stores the archive through
// `handler`; returns the file name.
Result<std::string> pollAndDownload(const marshal::GatewayLogRequest& request,
                                    fileResponseHandler& handler) {
  const std::chrono::milliseconds pause = LogPollInterval();
  for (;;) {
    auto req = cli::auth::CreateAuthedRequest();
    if (!req) return Fail(req.error());
    auto relative = urls::GatewaysSerialLogsRequestId.Build(request.Serial, request.ID);
    if (!relative) return Fail(relative.error());
    auto url = cli::halvora::ResolveURL(*relative);
    if (!url) return Fail(url.error());
    req->method = "GET";
    req->url = *url;
    log::Debugf("Halvora call %v %v", req->method, req->url);

    PollAnswer answer;
    std::string fileName;
    auto onHead = [&](const http::Response& head) -> Status {
      answer.headSeen = true;
      answer.status = head.status;
      if (head.status != 200) return {};
      fileName = LogFileName(request.Serial, platform::Time::Now());
      return handler.fileNameDiscovered(fileName);
    };
    // Every answer's body is read to its end, whatever its status, so that
    // the connection is free again before the next poll.
    auto sink = [&](std::string_view piece) -> Status {
      if (answer.status == 200) return handler.writeToFile(piece);
      if (answer.status != 202 && answer.errorBody.size() < kMaxErrorBody) {
        answer.errorBody.append(piece.substr(0, kMaxErrorBody - answer.errorBody.size()));
      }
      return {};
    };
    auto resp = http::SharedClient().DoStreaming(*req, sink, onHead);

    if (!resp) {
      if (!answer.headSeen) return Fail(cli::halvora::SendError(resp.error()));
      if (answer.status == 200) {
        handler.abandon();
        return Fail(Errorf("error writing downloaded logs: %v", resp.error()));
      }
      if (answer.status != 202) {
        return Fail(Errorf("error reading log error response: %v", resp.error()));
      }
      // A "not ready yet" answer says all it has to say in its status.
      log::Debugf("the body of a not-ready answer was cut: %v", resp.error());
    }

    if (answer.status == 202) {
      Progress(".");
      std::this_thread::sleep_for(pause);
      continue;
    }
    if (answer.status == 200) {
      if (Status done = handler.finish(); !done) {
        return Fail(Errorf("error writing downloaded logs: %v", done.error()));
      }
      Progress("\n");
      return fileName;
    }
    http::Response failed = std::move(*resp);
    failed.body = std::move(answer.errorBody);
    return Fail(cli::output::APIError(failed));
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

  Result<std::string> fileName;
  {
    Progress("Requesting logs...");
    ProgressLineEnd lineEnd;
    fileWriter writer;
    fileName = pollAndDownload(*request, writer);
  }
  if (!fileName) return Fail(fileName.error());
  log::Infof("Log file written to %v", *fileName);
  return {};
}

}  // namespace

fileWriter::~fileWriter() = default;

Status fileWriter::fileNameDiscovered(const std::string& name) {
  abandon();
  if (Status ok = ValidateFileNameComponent(name); !ok) {
    return Failf("refusing to write %q: %v", name, ok.error());
  }
  fileName = name;
  auto file = platform::ReplacementFile::Create(directory_, fileName, {.mode = 0666});
  if (!file) return Fail(file.error());
  file_.emplace(std::move(*file));
  return {};
}

Status fileWriter::writeToFile(std::string_view piece) {
  if (!file_) return Failf("write %s: the file is not open", fileName);
  return file_->Write(piece);
}

Status fileWriter::finish() {
  if (!file_) return Failf("write %s: the file is not open", fileName);
  Status committed = file_->Commit();
  file_.reset();
  return committed;
}

void fileWriter::abandon() { file_.reset(); }

Status ValidateFileNameComponent(std::string_view name) {
  if (name.empty()) return Fail("an empty name is not a file name");
  if (name == "." || name == "..") return Failf("%q names a directory", name);
  if (name.find('/') != std::string_view::npos) return Failf("%q holds a \"/\"", name);
  if (name.find('\0') != std::string_view::npos) return Failf("%q holds a NUL byte", name);
  return {};
}

std::string LogFileName(std::string_view serial, const platform::Time& now) {
  platform::Time t = now.UTC();
  std::string stamp = platform::Sprintf("%04d%02d%02d%02d%02d%02d", t.Year(), t.Month(), t.Day(),
                                        t.Hour(), t.Minute(), t.Second());
  return platform::Sprintf("%v_%v.gz", serial, stamp);
}

std::chrono::milliseconds LogPollInterval() {
  std::string text = platform::Config().GetEnvSetting(kPollIntervalVariable);
  if (text.empty()) return kDefaultPollInterval;
  std::string_view value(text);
  long long ms = -1;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), ms);
  if (ec != std::errc() || end != value.data() + value.size() || ms < 0 ||
      ms > kMaxPollInterval.count()) {
    log::Debugf("%v=%q is not a number of milliseconds from 0 to %v; polling every second",
                kPollIntervalVariable, value, kMaxPollInterval.count());
    return kDefaultPollInterval;
  }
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
  cmd->StringFlag("duration", 0, model::kGatewayLogRequestTypeLastHour.Text(),
                  "One of \"all\" (all available lines in the log, up to 50MB), \"last100\" (last "
                  "100 lines), or \"lastHour\" (last hour, default)");
  cmd->StringFlag("unit", 0, "",
                  "A specific unit to get logs for, e.g. snap.norvik-zaverozaz.service.service");
  cmd->run = [](Command& c, const Args& args) -> Status {
    return runLogs(args.front(), c.GetString("duration"), c.GetString("unit"));
  };
  return cmd;
}

}  // namespace norvik::cmd::gateway
