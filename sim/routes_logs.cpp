// Gateway log retrieval: a request for a gateway's logs, polled until the
// gateway has "uploaded" them, then answered with a gzip archive.
#include "sim/routes_logs.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <memory>

#include "model/gateway_log_request.h"
#include "platform/format.h"
#include "platform/record.h"
#include "platform/time.h"
#include "sim/service.h"

namespace norvik::sim {
namespace {

using platform::Sprintf;

// The largest stored deflate block.
constexpr std::size_t kStoredBlock = 65535;
// Gzip framing sizes: the fixed member header, each stored block's header (one byte holding the
// final flag and block type, then LEN and its complement NLEN of two bytes each), and the trailer
// of CRC-32 and input size, four bytes each. ArchiveLength sums exactly these.
constexpr std::size_t kGzipHeaderSize = 10;
constexpr std::size_t kBlockHeaderSize = 5;
constexpr std::size_t kGzipTrailerSize = 8;

// Appends the low `bytes` bytes of `value`, least significant first, as gzip and deflate store
// numbers; e.g. value 0x1234 with bytes 2 appends 0x34 then 0x12. Any higher bytes are dropped.
void AppendLE(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The current time in UTC as RFC 3339 text, used for the request's Created, Updated and
// LogsReceived stamps.
std::string Now() { return platform::Time::Now().UTC().FormatRFC3339(); }

Answer GatewayNotFound(const std::string& serial) {
  return Answer::Error(404, "not_found", Sprintf("gateway %q not found", serial));
}

// Whether the organization has a gateway of that serial in the fleet, the
// same gateways that the listing shows. Caller holds the state's mutex.
bool HasGateway(const State& state, const std::string& organization, const std::string& serial) {
  return state.fleet.Find(organization, serial) != nullptr;
}

// Keeps a new request, forgetting the oldest beyond the limit. Caller holds
// the state's mutex.
void Keep(LogState& logs, LogRequestEntry entry) {
  // The key is (serial, ID), and IDs come from a counter, so each key is new and `order` lists
  // keys oldest first. Once more than kMaxLogRequests are kept, the oldest are erased from both
  // containers until the count is back at the limit. A poll of an evicted request then answers
  // 404.
  std::pair key{entry.record.Serial, entry.record.ID};
  logs.requests[key] = std::move(entry);
  logs.order.push_back(std::move(key));
  while (logs.order.size() > kMaxLogRequests) {
    logs.requests.erase(logs.order.front());
    logs.order.pop_front();
  }
}

// Lines in the small archive by log type: 100 for last100, 500 for all, and 60 for any other type.
int LineCount(const std::string& logType) {
  const model::GatewayLogRequestType type(logType);
  if (type == model::kGatewayLogRequestTypeLast100) return 100;
  if (type == model::kGatewayLogRequestTypeAll) return 500;
  return 60;
}

// The body and log type are checked before the lock is taken. The gateway must be in the caller's
// organization, or the answer is 404.
Answer CreateLogRequest(Service& service, const RouteContext& ctx) {
  const std::string& serial = ctx.params.at("serial");
  auto body = platform::record::FromJson<marshal::CreateGatewayLogRequest>(ctx.request.body);
  if (!body) return Answer::Error(400, "bad_request", body.error().Message());
  if (!model::GatewayLogRequestType(body->LogType).Valid()) {
    return Answer::Error(
        400, "bad_request",
        Sprintf("invalid log type %q: must be one of last100, lastHour, all", body->LogType));
  }
  State& state = service.state();
  std::lock_guard lock(state.mu);
  const std::string& organization = ctx.caller->identity.organization;
  if (!HasGateway(state, organization, serial)) return GatewayNotFound(serial);
  LogRequestEntry entry;
  entry.organization = organization;
  // Negative settings are clamped, so a setting of zero or less makes the first poll ready.
  entry.pollsLeft = std::max(0, state.logs.settings.pollsBeforeReady);
  entry.record.Serial = serial;
  // A UUID-shaped ID from the per-state counter: e.g. lastId 41 becomes 42, and the ID ends in
  // 000000000042.
  entry.record.ID = Sprintf("00000000-0000-4000-8000-%012d", ++state.logs.lastId);
  entry.record.Created = entry.record.Updated = Now();
  entry.record.Unit = body->Unit;
  entry.record.LogType = body->LogType;
  entry.record.Status = model::kGatewayLogRequestStatusRequested.Text();
  entry.generatedBytes = state.logs.settings.generatedBytes;
  // With no generated size configured, the archive is compressed now and kept with the entry.
  // Otherwise it is produced at poll time and nothing is stored.
  if (entry.generatedBytes == 0) {
    auto archive = GzipText(LogText(entry.record));
    if (!archive) return Answer::Error(500, "internal", archive.error().Message());
    entry.archive = std::move(*archive);
  }
  // Copied before the entry is moved into the log state, since the answer still needs the record
  // afterwards.
  marshal::GatewayLogRequest record = entry.record;
  Keep(state.logs, std::move(entry));
  return Answer::Record(201, record);
}

Answer PollLogRequest(Service& service, const RouteContext& ctx) {
  const std::string& serial = ctx.params.at("serial");
  const std::string& id = ctx.params.at("requestId");
  State& state = service.state();
  std::lock_guard lock(state.mu);
  // A request of another organization is answered as not found, the same as an unknown one.
  auto it = state.logs.requests.find({serial, id});
  if (it == state.logs.requests.end() ||
      it->second.organization != ctx.caller->identity.organization) {
    return Answer::Error(404, "not_found", Sprintf("no log request %q for gateway %q", id, serial));
  }
  LogRequestEntry& entry = it->second;
  // Each poll before the entry is ready uses up one count and answers 202 with the record. With
  // pollsLeft 2, the first two polls answer 202 and the third answers 200.
  if (entry.pollsLeft > 0) {
    --entry.pollsLeft;
    return Answer::Record(202, entry.record);
  }
  // Only the first ready poll stamps LogsReceived and sets the status, so later polls keep the
  // same times.
  if (entry.record.LogsReceived.empty()) {
    entry.record.LogsReceived = entry.record.Updated = Now();
    entry.record.Status = model::kGatewayLogRequestStatusReady.Text();
  }
  Answer a;
  a.status = 200;
  a.contentType = "application/gzip";
  if (entry.generatedBytes > 0) {
    // Each ready poll gets a fresh stream that starts from the gzip header, so the archive can be
    // fetched again.
    a.stream = std::make_shared<GeneratedLogArchive>(serial, entry.generatedBytes);
  } else {
    a.body = entry.archive;
  }
  return a;
}

}  // namespace

std::string LogText(const marshal::GatewayLogRequest& request) {
  // A request without a unit names snapd.service in every line.
  const std::string unit = request.Unit.empty() ? "snapd.service" : request.Unit;
  std::string text;
  const int lines = LineCount(request.LogType);
  for (int i = 0; i < lines; ++i) {
    // Line i gets the time 23:MM:SS from i/60 and i%60, a pid cycling through 1000 to 1006, and
    // entry number i+1. For example, i 125 gives 23:02:05, pid 1006 and entry 126.
    text += Sprintf("Jan 31 23:%02d:%02d %s %s[%d]: journal entry %d of request %s\n",
                    (i / 60) % 60, i % 60, request.Serial, unit, 1000 + i % 7, i + 1, request.ID);
  }
  return text;
}

Result<std::string> GzipText(std::string_view text) {
  z_stream z{};
  // 15 window bits plus 16: a gzip header and trailer around the deflate data.
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    return Fail("cannot start gzip compression");
  }
  // The output is sized by deflateBound so that one Z_FINISH call can finish the stream. It is
  // then cut down to the bytes actually written.
  std::string out(deflateBound(&z, static_cast<uLong>(text.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  // The stream is ended before the result is checked, so its memory is freed on both paths.
  deflateEnd(&z);
  if (rc != Z_STREAM_END) return Fail("gzip compression did not finish");
  return out;
}

// crc32 with a null buffer returns the CRC's starting value. Next folds each block's text into it.
GeneratedLogArchive::GeneratedLogArchive(std::string serial, std::uint64_t dataBytes)
    : serial_(std::move(serial)), dataBytes_(dataBytes), crc_(crc32(0L, Z_NULL, 0)) {}

std::uint64_t GeneratedLogArchive::ArchiveLength(std::uint64_t dataBytes) {
  // An empty text still needs one (empty, final) block.
  std::uint64_t blocks = std::max<std::uint64_t>(1, (dataBytes + kStoredBlock - 1) / kStoredBlock);
  // For example, 100000 bytes need 2 blocks: 10 + 2*5 + 100000 + 8 = 100028. Zero bytes give 23.
  // This must match what Next emits, because Length announces it before anything is sent.
  return kGzipHeaderSize + blocks * kBlockHeaderSize + dataBytes + kGzipTrailerSize;
}

std::size_t GeneratedLogArchive::Length() const {
  return static_cast<std::size_t>(ArchiveLength(dataBytes_));
}

// Builds whole lines into pending_ until it holds at least n bytes, then hands over exactly n. The
// rest of a line cut at a block edge stays pending for the next call, so the text runs on across
// blocks. Lines are numbered from 1.
void GeneratedLogArchive::AppendText(std::string& out, std::size_t n) {
  while (pending_.size() < n) {
    ++line_;
    // 24 bytes hold any 64-bit decimal number.
    char number[24];
    auto [end, ec] = std::to_chars(number, number + sizeof number, line_);
    (void)ec;
    pending_ += "Jan 31 23:59:59 ";
    pending_ += serial_;
    pending_ += " systemd[1]: generated journal entry ";
    pending_.append(number, end);
    pending_ += '\n';
  }
  out.append(pending_, 0, n);
  pending_.erase(0, n);
}

// Each call appends one piece and moves to the next stage: first the header, then one stored block
// per call until the text is used up, then the trailer. It returns false once everything has been
// sent.
bool GeneratedLogArchive::Next(std::string& out) {
  switch (stage_) {
    case Stage::Header:
      // Magic, deflate, no flags, no time, no extra flags, unknown system.
      out.append("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", kGzipHeaderSize);
      stage_ = Stage::Blocks;
      return true;
    case Stage::Blocks: {
      // A block holds at most 65535 bytes and is final when it takes all that is left. With zero
      // data, the first block is empty and final, matching ArchiveLength. For 131070 bytes, the
      // second block is the final one.
      const std::uint64_t left = dataBytes_ - produced_;
      const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(left, kStoredBlock));
      const bool last = n == left;
      // Stored block header: the final flag in bit 0 with block type 00, then LEN and its one's
      // complement NLEN.
      out.push_back(last ? '\x01' : '\x00');
      AppendLE(out, n, 2);
      AppendLE(out, ~n & 0xFFFF, 2);
      const std::size_t start = out.size();
      AppendText(out, n);
      // Only the text just appended is folded into the CRC; the block header is not.
      crc_ = crc32(crc_, reinterpret_cast<const Bytef*>(out.data() + start), static_cast<uInt>(n));
      produced_ += n;
      if (last) stage_ = Stage::Trailer;
      return true;
    }
    case Stage::Trailer:
      // Trailer: the CRC-32 of the text, then the text's length modulo 2^32.
      AppendLE(out, crc_, 4);
      AppendLE(out, dataBytes_ & 0xFFFFFFFF, 4);
      stage_ = Stage::Done;
      return true;
    case Stage::Done:
      return false;
  }
  return false;
}

void AddGatewayLogRoutes(Router& router, Service& service) {
  // Both routes need credentials. POST creates the request, and GET polls it by the ID that POST
  // returned.
  router.Add("POST", "/v1/gateways/{serial}/logs", Access::Credentials,
             [&service](const RouteContext& ctx) { return CreateLogRequest(service, ctx); });
  router.Add("GET", "/v1/gateways/{serial}/logs/{requestId}", Access::Credentials,
             [&service](const RouteContext& ctx) { return PollLogRequest(service, ctx); });
}

}  // namespace norvik::sim
