// Faults that the simulator injects per route, so that clients can be tested
// against every way a service answer can go wrong.
#pragma once

#include <chrono>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

namespace norvik::sim {

// The name under which a fault applies to every request that no fault of its
// own route or path matches: how a test fails whatever a command asks first.
inline constexpr std::string_view kEveryRoute = "*";

struct Fault {
  enum class Kind {
    None,         // answer normally (after the delay)
    Status,       // the given status and body
    EmptyStatus,  // the given status with an empty body
    Redirect,     // a redirect to `location`
    Drop,         // close the connection without answering
    Truncate,     // declare the whole body's length, send only part, close
    NotJSON,      // status 200 with a body that is not JSON
    Reason,       // the given status with a reason phrase of its own, empty body
    Stall,        // silence for `silence` (before the answer, or after its head), then close
    Trickle,      // the route's answer, its body sent a few bytes at a time with pauses
  };

  Kind kind = Kind::None;
  int status = 0;
  std::string body;
  std::string contentType;
  std::string location;
  // Reason: the status line's text after the code.
  std::string reason;
  // Waited before anything else happens; Stop cuts it short.
  std::chrono::milliseconds delay{0};
  // Truncate: how many bytes of the body are sent.
  std::size_t sentBytes = std::numeric_limits<std::size_t>::max();
  // Stall: how long nothing is sent; Stop cuts it short.
  std::chrono::milliseconds silence{0};
  // Stall: the status line and headers of the route's answer go out first.
  bool afterHead = false;
  // Trickle: the body goes out `pieceBytes` at a time, `pause` before each.
  std::size_t pieceBytes = 0;
  std::chrono::milliseconds pause{0};
  // How many requests the fault applies to; negative: until cleared.
  int times = -1;

  static Fault WithStatus(int status, std::string body,
                          std::string contentType = "application/json");
  static Fault WithEmptyBody(int status);
  // A status line that says more than the standard text ("429 Slow Down -
  // quota 100/min"), as some services and proxies send. Plain HTTP only: over
  // TLS the answer goes out with the standard text.
  static Fault WithReason(int status, std::string reason);
  static Fault RedirectTo(std::string location, int status = 302);
  static Fault Slow(std::chrono::milliseconds delay);
  static Fault DropConnection();
  // Without a body of its own the route's real answer is cut (one that has no
  // body, a 204 say, becomes a 200 with a short JSON body); without a count
  // half of the body is sent.
  static Fault TruncatedBody(std::string body = {},
                             std::size_t sentBytes = std::numeric_limits<std::size_t>::max());
  static Fault NonJSON(std::string body = "<html><body>Service Unavailable</body></html>");
  // A service that accepted the connection and fell silent: nothing at all,
  // or (afterHead) the head of the route's real answer and then nothing, for
  // `silence`; then the connection is closed. An answer that would end at its
  // head (a 204, say) goes out as a 200 whose body never comes.
  static Fault Stalled(std::chrono::milliseconds silence, bool afterHead = false);
  // The route's real answer, delivered slowly but steadily: `pieceBytes` of
  // its body at a time, after a pause of `pause` each.
  static Fault Trickled(std::size_t pieceBytes, std::chrono::milliseconds pause);

  // Builders for the two settings every kind shares.
  Fault& After(std::chrono::milliseconds wait) {
    delay = wait;
    return *this;
  }
  Fault& Times(int count) {
    times = count;
    return *this;
  }
};

}  // namespace norvik::sim
