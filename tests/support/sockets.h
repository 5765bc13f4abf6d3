// Sockets for the tests of servers: listeners that hold a port, what the
// kernel says is listening, and raw exchanges. A test that needs a free port
// binds port 0 and keeps the socket it got; it never binds, closes and hopes
// the port stays free.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace norvik::testing {

// Whether this machine has an IPv6 loopback address to bind.
bool HasIPv6Loopback();

// A socket listening on host:port for as long as it lives.
class Listener {
 public:
  explicit Listener(int fd) : fd_(fd) {}
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  // The port it listens on.
  int port() const;

 private:
  int fd_;
};
// Listens on host:port; port 0 takes a free one. Nothing when the port cannot
// be bound.
std::unique_ptr<Listener> ListenOn(const std::string& host, int port);

// The local addresses of every listening TCP socket on `port`, as the kernel
// lists them ("127.0.0.1", "::1", "0.0.0.0", ...).
std::vector<std::string> ListeningAddresses(int port);

// The Location header of a raw header block, or "".
std::string LocationOf(const std::string& headers);

struct FirstReply {
  // What the first read brought; empty when the server closed at once.
  std::string bytes;
  // The server answered or closed the connection before the guard ran out.
  bool ended = false;
};
// Sends `request` to 127.0.0.1:port and waits, at most `guardSeconds`, for
// the server's first bytes or for it to close the connection.
FirstReply SendAndWaitForTheServer(int port, const std::string& request, int guardSeconds);

}  // namespace norvik::testing
