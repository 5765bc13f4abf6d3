// Helpers shared by the tests of the local login server and of the login
// driver: free ports, listeners that hold a port, what the kernel says is
// listening, and raw exchanges.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/jwt.h"

namespace norvik::cli::auth::webtest {

// One signing key for every simulator of these tests (generating one is slow).
const platform::jwt::KeyPair& SharedSigningKey();

// A port that is free on 127.0.0.1 and, where there is one, on [::1].
int FreeLoopbackPort();

bool HasIPv6Loopback();

// A socket listening on host:port for as long as it lives.
class Listener {
 public:
  explicit Listener(int fd) : fd_(fd) {}
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

 private:
  int fd_;
};
// Nothing when the port cannot be bound.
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

}  // namespace norvik::cli::auth::webtest
