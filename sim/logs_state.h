// The simulator's gateway log requests: what each request will answer when
// polled, and the settings that shape new ones. Part of State, guarded by its
// mutex.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>

#include "marshal/gateway_log_request.h"

namespace norvik::sim {

struct LogSettings {
  // How many polls of a new request answer 202 (not ready) before it is.
  int pollsBeforeReady = 2;
  // 0: the archive holds a few log lines. Otherwise it holds this many bytes
  // of generated log text, stored uncompressed inside the gzip format so the
  // archive is as large, and is produced while it is sent, never held whole.
  std::uint64_t generatedBytes = 0;
};

struct LogRequestEntry {
  marshal::GatewayLogRequest record;
  std::string organization;
  int pollsLeft = 0;
  // The archive's bytes (a small archive).
  std::string archive;
  // A generated archive: how many bytes of log text it holds; 0 for none.
  std::uint64_t generatedBytes = 0;
};

// The most log requests kept; older ones are forgotten.
inline constexpr std::size_t kMaxLogRequests = 1000;

struct LogState {
  LogSettings settings;
  // By serial and request id.
  std::map<std::pair<std::string, std::string>, LogRequestEntry> requests;
  // Keys of `requests`, oldest first.
  std::deque<std::pair<std::string, std::string>> order;
  std::uint64_t lastId = 0;
};

}  // namespace norvik::sim
