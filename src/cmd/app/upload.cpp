// app upload: a new revision file sent to the store, handed over to the
// service, followed through the service's processing, and optionally
// released.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <map>
#include <thread>
#include <tuple>

#include "cli/commands/root.h"
#include "cli/halvora/call.h"
#include "cli/output/output.h"
#include "cli/output/print.h"
#include "cmd/app/commands.h"
#include "platform/config_store.h"
#include "platform/file.h"
#include "platform/format.h"
#include "platform/log.h"
#include "platform/os_error.h"
#include "platform/progress.h"
#include "platform/record.h"
#include "platform/writer.h"
#include "services/uploader/form_uploader.h"
#include "urls/catalogue.h"
#include "version/version.h"

namespace norvik::cmd::app {

namespace log = platform::log;

namespace {

constexpr std::string_view kStoreUploadURLSetting = "NORVIK_STORE_UPLOAD_URL";
constexpr std::string_view kPollIntervalSetting = "NORVIK_APP_UPLOAD_POLL_INTERVAL_MS";
constexpr std::chrono::milliseconds kDefaultPollInterval{1000};
constexpr std::chrono::milliseconds kMaxPollInterval{60000};
// The form field the store takes the file from.
constexpr const char* kStoreFileField = "binary";
constexpr std::string_view kUploadStatusKey = "uploadStatusId";

constexpr const char* kUploadHelp =
    "Uploads a new app revision of your app, optionally releasing it to one or more channels.\n"
    "\n"
    "Example: upload a new revision of the app acme-hello-world and release it to the edge\n"
    "channel\n"
    "\n"
    "  $ norvik app upload acme-hello-world --filename acme-hello-world_1.0.3_amd64.snap "
    "--channel edge\n"
    "  info: Uploading to Store...\n"
    "  info: Upload Finished. Submitting for processing.\n"
    "  Processing....\n"
    "  info: Done\n"
    "  info: Revision released.\n"
    "  info: New revision created.\n"
    "  Name: acme-hello-world\n"
    "  Channels: edge*\n"
    "  Version: 1.0.3\n"
    "  Revision: 4\n"
    "  Creation Time: 2024-03-02T10:00:00Z\n"
    "\n"
    "Release to several channels at once by joining them with \",\" (--channel edge,beta).\n"
    "Without --channel the new revision is not released; release it later with\n"
    "`norvik app release`.";

// The store's answer to an upload.
struct response {
  std::string UploadID;
  bool Success = false;

  static constexpr std::string_view kFmtPackage = "app";
  static constexpr std::string_view kFmtName = "response";
  static constexpr auto kFields =
      std::tuple{platform::record::F("UploadID", "upload_id", &response::UploadID),
                 platform::record::F("Success", "successful", &response::Success)};
};

std::chrono::milliseconds pollInterval() {
  auto setting =
      platform::MillisecondsSetting(platform::Config(), kPollIntervalSetting, kMaxPollInterval);
  if (!setting) {
    log::Debugf("%v; polling every second", setting.error());
    return kDefaultPollInterval;
  }
  return setting->value_or(kDefaultPollInterval);
}

std::string storeUploadURL() {
  std::string url = platform::Config().GetEnvSetting(kStoreUploadURLSetting);
  return url.empty() ? std::string(version::StoreUploadURL()) : url;
}

// The size of the file to upload, after checking that it can be read. A file
// that is not there fails with "stat <path>: no such file or directory".
// Only a regular file has a length to declare before it is sent.
Result<std::uint64_t> uploadFileSize(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) {
    return Fail(Error(platform::OsErrorText("stat", path, ENOENT)));
  }
  platform::FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid()) return Fail(Error(platform::OsErrorText("open", path, errno)));
  if (::fstat(fd.get(), &st) != 0) return Fail(Error(platform::OsErrorText("stat", path, errno)));
  if (S_ISDIR(st.st_mode)) return Fail(Error(platform::OsErrorText("read", path, EISDIR)));
  if (!S_ISREG(st.st_mode)) return Failf("read %s: not a regular file", path);
  return static_cast<std::uint64_t>(st.st_size);
}

// Sends the file to the store and returns the upload's identifier; the
// store's answer counts only when it says so itself, whatever its status.
Result<std::string> uploadToStore(const std::string& path, std::uint64_t size) {
  // The progress line is for a person watching a terminal.
  const bool wanted = !cli::commands::Globals().silent && !cli::output::JSON();
  auto line = platform::ProgressOnStandardError(wanted, "Uploading", size);
  services::uploader::ProgressObserver observer;
  if (line) observer = [&line](std::uint64_t bytes) { line->Advance(bytes); };
  services::uploader::FormUploaderWrapper uploader(std::move(observer));
  services::FileUploader& store = uploader;
  auto answer = store.UploadFile(storeUploadURL(), kStoreFileField, path);
  if (line) line->Finish();
  if (!answer) return Fail(answer.error());

  auto decoded = platform::record::FromJson<response>(*answer);
  if (!decoded) return Fail(decoded.error());
  if (!decoded->Success || decoded->UploadID.empty()) {
    return Failf("error uploading file: %v", *answer);
  }
  return decoded->UploadID;
}

// Hands the store upload to the service; returns the processing job's id.
Result<std::string> callHandOver(const std::string& name, const std::string& uploadID) {
  auto url = urls::AppsNameRevisions.Build(name);
  if (!url) return Fail(url.error());
  auto answer = cli::halvora::callAndDecode<std::map<std::string, std::string>>(
      "POST", *url, cli::halvora::JSONBody(marshal::AppUploadHandOver{uploadID}));
  if (!answer) return Fail(answer.error());
  auto it = answer->find(std::string(kUploadStatusKey));
  // Without the job's id there is nothing to follow; asking for the uploads
  // collection instead would only read some other listing.
  if (it == answer->end() || it->second.empty()) {
    return Failf(
        "the service did not say how to follow the processing of the upload: its answer "
        "has no %q",
        kUploadStatusKey);
  }
  return it->second;
}

Result<marshal::AppRevisionUploadStatus> callUploadStatus(const std::string& name,
                                                          const std::string& statusID) {
  auto url = urls::AppsNameUploadsUploadId.Build(name, statusID);
  if (!url) return Fail(url.error());
  return cli::halvora::callAndDecode<marshal::AppRevisionUploadStatus>("GET", *url);
}

Result<marshal::AppRevision> callGetRevision(const std::string& name, std::int64_t revision) {
  auto url = urls::AppsNameRevisionsRevision.Build(name, revision);
  if (!url) return Fail(url.error());
  return cli::halvora::callAndDecode<marshal::AppRevision>("GET", *url);
}

// Asks once a pause until the service has processed the upload; one dot per
// unanswered round. The line is ended however the wait ends.
Result<std::int64_t> waitForProcessing(const std::string& name, const std::string& statusID) {
  const std::chrono::milliseconds pause = pollInterval();
  platform::WaitLine wait("Processing...");
  for (;;) {
    auto status = callUploadStatus(name, statusID);
    if (!status) return Fail(status.error());
    if (!status->Error.empty()) return Fail(Error(status->Error));
    if (status->Processed) return status->Revision;
    wait.Dot();
    std::this_thread::sleep_for(pause);
  }
}

Status runUpload(const std::string& name, const std::string& path, const std::string& channelList) {
  auto size = uploadFileSize(path);
  if (!size) return Fail(size.error());
  // Read before anything is sent: a mistyped channel must not cost an upload.
  std::vector<std::string> channels;
  if (!channelList.empty()) {
    auto parsed = parseChannels(channelList);
    if (!parsed) return Fail(parsed.error());
    channels = std::move(*parsed);
  }
  if (auto app = callGetApp(name); !app) {
    log::Debugf("%v", app.error());
    return Failf("app with name '%v' not found", name);
  }

  log::Info("Uploading to Store...");
  auto uploadID = uploadToStore(path, *size);
  if (!uploadID) return Fail(uploadID.error());
  log::Info("Upload Finished. Submitting for processing.");

  auto statusID = callHandOver(name, *uploadID);
  if (!statusID) return Fail(statusID.error());
  auto number = waitForProcessing(name, *statusID);
  if (!number) return Fail(number.error());
  log::Info("Done");

  auto revision = callGetRevision(name, *number);
  if (!revision) return Fail(revision.error());
  if (!channels.empty()) {
    revision = callReleaseRevision(name, platform::Sprintf("%d", *number), channels);
    if (!revision) return Fail(revision.error());
    log::Info("Revision released.");
  }
  log::Info("New revision created.");
  return cli::output::PrintAppRevision(*revision);
}

}  // namespace

std::unique_ptr<cli::Command> newUploadCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "upload APP_NAME --filename SNAP_FILE";
  cmd->shortDesc =
      "Uploads a new app revision of your app, optionally releasing it to one or more channels.";
  cmd->longDesc = kUploadHelp;
  cmd->args = cli::ExactArgs(1);
  cmd->StringFlag("filename", 0, "", "Filename to upload (required)");
  cmd->StringFlag("channel", 0, "", "One or more channels to release to, comma-delimited");
  cmd->MarkFlagRequired("filename");
  cmd->run = [](cli::Command& self, const cli::Args& args) -> Status {
    return runUpload(args[0], self.GetString("filename"), self.GetString("channel"));
  };
  return cmd;
}

}  // namespace norvik::cmd::app
