// The simulator's own request router and answer type.
//
// Routes are matched against the path exactly as it arrived, segment by
// segment, and each segment is decoded only after the split, so that an
// encoded "/" (%2F) inside a serial number stays inside its segment. Keeping
// routing here, rather than in the HTTP library, also keeps the library's
// header out of every route file.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/record.h"
#include "platform/url.h"
#include "sim/state.h"

namespace norvik::sim {

using Request = RecordedRequest;

// A body too large to hold in memory, produced piece by piece while it is
// sent (a generated log archive of hundreds of megabytes).
class BodyStream {
 public:
  virtual ~BodyStream() = default;
  // The whole body's length, declared before the first byte goes out.
  virtual std::size_t Length() const = 0;
  // Appends the next piece to `out`; false once the body is complete.
  virtual bool Next(std::string& out) = 0;
};

// What to send back, and how: normally, not at all (the connection is
// dropped), cut short after `sentBytes` of the body, its head followed by
// `silence` and the end of the connection, or its body in pieces of
// `pieceBytes` after a `pause` each.
struct Answer {
  enum class Delivery { Normal, Drop, Truncate, StallAfterHead, Trickle };

  int status = 200;
  // The status line's text after the code, when it is not the standard one;
  // such an answer has no body (see Fault::WithReason).
  std::string reason;
  std::string contentType;
  std::string body;
  // Sent instead of `body` when set.
  std::shared_ptr<BodyStream> stream;
  // A large body shared with a cache, sent instead of `body` without a copy.
  std::shared_ptr<const std::string> sharedBody;
  HeaderList headers;
  Delivery delivery = Delivery::Normal;
  std::size_t sentBytes = 0;
  std::chrono::milliseconds silence{0};
  std::size_t pieceBytes = 0;
  std::chrono::milliseconds pause{0};

  static Answer JSON(int status, const nlohmann::json& body);
  static Answer JSON(int status, const nlohmann::ordered_json& body);
  // {"error": code, "message": message}
  static Answer Error(int status, std::string_view code, std::string_view message);
  static Answer Empty(int status);
  // A record (or list of records) encoded by its record table.
  template <class T>
  static Answer Record(int status, const T& value);
  // A JSON text made elsewhere and kept for more answers.
  static Answer SharedJSON(int status, std::shared_ptr<const std::string> body);

  // The body as sent.
  std::string_view Body() const { return sharedBody ? std::string_view(*sharedBody) : body; }
};

template <class T>
Answer Answer::Record(int status, const T& value) {
  auto encoded = platform::record::TryToJson(value);
  if (!encoded) return Error(500, "internal", encoded.error().Message());
  Answer a;
  a.status = status;
  a.contentType = "application/json; charset=utf-8";
  a.body = std::move(*encoded);
  return a;
}

using platform::ParseForm;
using platform::PercentDecode;

struct Caller;

// Hands a request body to `receive` piece by piece as it arrives, for a
// route that must not hold it whole (the store's uploads); `receive`
// returns false to stop. False when the body could not be read to its end.
using BodyReceiver = std::function<bool(std::string_view piece)>;
using BodyReader = std::function<bool(const BodyReceiver& receive)>;

// What a handler gets: the request, the decoded path parameters, the decoded
// query and, on routes that require credentials, who is calling.
struct RouteContext {
  const Request& request;
  std::map<std::string, std::string> params;
  std::vector<std::pair<std::string, std::string>> query;
  const Caller* caller = nullptr;
  // The body as it arrives, on the transport that streams it (the store's);
  // null elsewhere, where `request.body` holds it.
  const BodyReader* body = nullptr;

  // The first value of a query parameter.
  std::optional<std::string> Query(std::string_view name) const;
  // The first value of a query parameter that the client escaped twice (as
  // every query the route builder makes is), decoded once more; a value
  // that does not decode again is taken as it is.
  std::optional<std::string> ClientQuery(std::string_view name) const;
};

using Handler = std::function<Answer(const RouteContext&)>;

// Service routes need credentials; the identity provider's do not.
enum class Access { Public, Credentials };

class Router {
 public:
  struct Route {
    std::string method;
    std::string pattern;  // "/v1/gateways/{serial}"
    std::vector<std::string> segments;
    Access access;
    Handler handler;
    // "GET /v1/gateways/{serial}", the name faults are set under.
    std::string Key() const { return method + " " + pattern; }
  };
  struct Match {
    const Route* route;
    std::map<std::string, std::string> params;
  };

  void Add(std::string method, std::string pattern, Access access, Handler handler);
  // The first route whose method and segments fit the raw path.
  std::optional<Match> Find(std::string_view method, std::string_view rawPath) const;

 private:
  std::vector<Route> routes_;
};

}  // namespace norvik::sim
