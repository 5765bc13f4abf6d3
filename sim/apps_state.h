// The simulator's apps: each organization's apps with their revisions, the
// store's uploads, the processing jobs that turn a handed-over upload into a
// revision, the cached snap revisions, and what the store saw of each upload
// request. Part of State, guarded by its mutex.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "marshal/app.h"
#include "model/snap_revision.h"
#include "sim/multipart.h"

namespace norvik::sim {

struct AppSettings {
  // How many status polls of a new processing job answer "not processed"
  // before it is done.
  int processingPolls = 2;
  // When not empty, a job that is done reports this error instead of a new
  // revision.
  std::string processingError;
};

struct AppEntry {
  marshal::App app;
  // In ascending order of their numbers.
  std::vector<marshal::AppRevision> revisions;
};

// A file the store took, waiting to be handed over to the service.
struct StoreUpload {
  std::string fileName;
  std::uint64_t size = 0;
  bool handedOver = false;
};

struct ProcessingJob {
  std::string organization;
  std::string app;
  std::string uploadID;
  int pollsLeft = 0;
  // Set once the job is done.
  std::int64_t revision = 0;
};

// What the store saw of one upload request, refused or not.
struct StoreReceipt {
  std::string contentType;
  std::string boundary;
  std::optional<std::uint64_t> contentLength;
  bool chunked = false;
  std::uint64_t bytesReceived = 0;
  std::vector<FormPart> parts;
  int status = 0;
  // Why the store refused it; empty when it took it.
  std::string refusal;
};

// The most uploads, jobs and receipts kept; older ones are forgotten.
inline constexpr std::size_t kMaxStoreUploads = 1000;

struct AppsState {
  AppSettings settings;
  // By organization id, then app name.
  std::map<std::string, std::map<std::string, AppEntry>> apps;
  // The snap revisions last computed for each organization, answered until
  // a request asks for the cache to be cleared.
  std::map<std::string, model::SnapRevisionList> snapRevisionCache;
  // By upload id, then by status id; ids grow, so the first is the oldest.
  std::map<std::string, StoreUpload> storeUploads;
  std::map<std::string, ProcessingJob> jobs;
  std::deque<StoreReceipt> storeReceipts;
  std::uint64_t lastId = 0;
};

}  // namespace norvik::sim
