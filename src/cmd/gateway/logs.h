// `gateway logs`: asks the service to collect a gateway's logs, polls the
// request until the gateway has uploaded them and saves the gzip archive, as
// received, in the working directory.
#pragma once

#include <fcntl.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cli/commands/command.h"
#include "platform/file.h"
#include "platform/time.h"
#include "shared/errors/error.h"

namespace norvik::cmd::gateway {

std::unique_ptr<cli::Command> newLogsCmd();

// Where the downloaded archive goes. The name is told first, once known; the
// body then arrives piece by piece, and the download ends with finish (the
// whole body is in) or abandon (it is not: nothing may claim to be the
// archive).
class fileResponseHandler {
 public:
  virtual ~fileResponseHandler() = default;
  virtual Status fileNameDiscovered(const std::string& fileName) = 0;
  virtual Status writeToFile(std::string_view piece) = 0;
  virtual Status finish() = 0;
  virtual void abandon() = 0;
};

// Stores the archive under its name in one directory (the working directory
// unless told otherwise). The body goes to a new hidden file beside it,
// created exclusively so that no existing file or link is opened, and is
// renamed onto the name only once complete: an existing file of that name is
// replaced (a symbolic link is replaced itself, never followed), and a cut
// download leaves nothing behind. The name must be one plain file name.
class fileWriter final : public fileResponseHandler {
 public:
  explicit fileWriter(int directory = AT_FDCWD) : directory_(directory) {}
  ~fileWriter() override;
  fileWriter(const fileWriter&) = delete;
  fileWriter& operator=(const fileWriter&) = delete;

  Status fileNameDiscovered(const std::string& fileName) override;
  Status writeToFile(std::string_view piece) override;
  Status finish() override;
  void abandon() override;

  std::string fileName;

 private:
  int directory_;
  std::optional<platform::ReplacementFile> file_;
};

// Nothing when `name` can stand alone as a file name in the working
// directory: not empty, not "." or "..", no "/" and no NUL byte.
Status ValidateFileNameComponent(std::string_view name);

// The archive's name: "<serial>_<YYYYMMDDhhmmss>.gz" with the time in UTC.
std::string LogFileName(std::string_view serial, const platform::Time& now);

// The pause between two polls: one second, or the milliseconds (0 to 60000)
// that the setting NORVIK_LOG_POLL_INTERVAL_MS names (environment only), so
// tests need not wait.
std::chrono::milliseconds LogPollInterval();

}  // namespace norvik::cmd::gateway
