/*
 * Factory functions that each start from a default Fault and set only the kind and the fields that
 * kind reads. Every one leaves delay at zero (except Slow) and times at -1, so After and Times can
 * be chained onto the result.
 */
#include "sim/fault.h"

#include <utility>

namespace norvik::sim {

Fault Fault::WithStatus(int status, std::string body, std::string contentType) {
  Fault f;
  f.kind = Kind::Status;
  f.status = status;
  f.body = std::move(body);
  f.contentType = std::move(contentType);
  return f;
}

Fault Fault::WithEmptyBody(int status) {
  Fault f;
  f.kind = Kind::EmptyStatus;
  f.status = status;
  return f;
}

Fault Fault::WithReason(int status, std::string reason) {
  Fault f;
  f.kind = Kind::Reason;
  f.status = status;
  f.reason = std::move(reason);
  return f;
}

Fault Fault::RedirectTo(std::string location, int status) {
  Fault f;
  f.kind = Kind::Redirect;
  f.status = status;
  f.location = std::move(location);
  return f;
}

// The kind stays None, so the route still answers normally; only the wait before it changes.
Fault Fault::Slow(std::chrono::milliseconds delay) {
  Fault f;
  f.kind = Kind::None;
  f.delay = delay;
  return f;
}

Fault Fault::DropConnection() {
  Fault f;
  f.kind = Kind::Drop;
  return f;
}

Fault Fault::TruncatedBody(std::string body, std::size_t sentBytes) {
  Fault f;
  f.kind = Kind::Truncate;
  f.body = std::move(body);
  f.sentBytes = sentBytes;
  return f;
}

Fault Fault::NonJSON(std::string body) {
  Fault f;
  f.kind = Kind::NotJSON;
  f.body = std::move(body);
  return f;
}

Fault Fault::Stalled(std::chrono::milliseconds silence, bool afterHead) {
  Fault f;
  f.kind = Kind::Stall;
  f.silence = silence;
  f.afterHead = afterHead;
  return f;
}

Fault Fault::Trickled(std::size_t pieceBytes, std::chrono::milliseconds pause) {
  Fault f;
  f.kind = Kind::Trickle;
  // A piece size of zero is raised to one, so each pause is followed by at least one byte of the
  // body.
  f.pieceBytes = pieceBytes == 0 ? 1 : pieceBytes;
  f.pause = pause;
  return f;
}

}  // namespace norvik::sim
