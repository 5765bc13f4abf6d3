/*
 * Socket helpers for tests that check what is listening where. BoundSocket binds an IPv4 or IPv6
 * address, chosen by whether the host contains a colon. ListenOn turns that into a Listener that
 * reports its kernel-chosen port, and HasIPv6Loopback tries the same on ::1. ListeningAddresses
 * reads the kernel's /proc TCP tables to list every local address in listening state on a port.
 * LocationOf pulls a Location header out of a raw header block. SendAndWaitForTheServer sends one
 * request and waits, within a guard time, for the server's first reply or its close.
 */
#include "support/sockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/ascii.h"

namespace norvik::testing {
namespace {

// A colon can only appear in an IPv6 literal, so it picks the family. Port 0 lets the kernel
// choose. The result is -1 if socket or bind fails, with the descriptor closed.
int BoundSocket(const std::string& host, int port) {
  bool v6 = host.find(':') != std::string::npos;
  int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int rc = -1;
  if (v6) {
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET6, host.c_str(), &a.sin6_addr);
    rc = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  } else {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, host.c_str(), &a.sin_addr);
    rc = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  if (rc != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int LocalPort(int fd) {
  sockaddr_storage a{};
  socklen_t len = sizeof a;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return -1;
  // The port sits at the same place in both families' addresses.
  return ntohs(reinterpret_cast<sockaddr_in&>(a).sin_port);
}

// "0100007F:1B39" (IPv4) or 32 hex digits (IPv6), in the kernel's byte order.
std::string KernelAddress(const std::string& hex) {
  // Eight hex digits means IPv4. The kernel prints the address as a native 32-bit integer, so
  // parsing it with stoul and storing it back natively restores the original bytes: on a
  // little-endian host, 0100007F becomes 127.0.0.1.
  if (hex.size() == 8) {
    in_addr a{};
    a.s_addr = static_cast<in_addr_t>(std::stoul(hex, nullptr, 16));
    char out[INET_ADDRSTRLEN] = {0};
    ::inet_ntop(AF_INET, &a, out, sizeof out);
    return out;
  }
  in6_addr a{};
  // IPv6 is printed as four native 32-bit words, each restored the same way into its 4-byte slot.
  for (int word = 0; word < 4; ++word) {
    auto v = static_cast<std::uint32_t>(std::stoul(hex.substr(word * 8, 8), nullptr, 16));
    std::memcpy(&a.s6_addr[word * 4], &v, 4);
  }
  char out[INET6_ADDRSTRLEN] = {0};
  ::inet_ntop(AF_INET6, &a, out, sizeof out);
  return out;
}

}  // namespace

// Binding ::1 on port 0 succeeds only where the IPv6 loopback address is configured; the socket is
// closed at once.
bool HasIPv6Loopback() {
  int fd = BoundSocket("::1", 0);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

Listener::~Listener() { ::close(fd_); }

// Asked anew on each call, so a listener bound to port 0 reports the port the kernel assigned.
int Listener::port() const { return LocalPort(fd_); }

std::unique_ptr<Listener> ListenOn(const std::string& host, int port) {
  int fd = BoundSocket(host, port);
  if (fd < 0) return nullptr;
  // A backlog of 4 is enough for the few connections a test makes. On failure the socket is closed
  // and null returned.
  if (::listen(fd, 4) != 0) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<Listener>(fd);
}

std::vector<std::string> ListeningAddresses(int port) {
  std::vector<std::string> out;
  // Both tables are read; a table that cannot be opened just adds nothing, so a system without
  // them yields an empty list.
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // the column names
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state;
      fields >> slot >> local >> remote >> state;
      auto colon = local.find(':');
      // The local field is address:port in hex, and state 0A marks a listening socket.
      if (colon == std::string::npos || state != "0A") continue;  // 0A: listening
      // The port is hex, e.g. 1B39 is 6969, compared with the decimal port asked for.
      if (std::stoi(local.substr(colon + 1), nullptr, 16) != port) continue;
      out.push_back(KernelAddress(local.substr(0, colon)));
    }
  }
  return out;
}

// Returns the first header line whose name matches location case-insensitively. The trailing CR
// and leading spaces are removed, and an empty string is returned when there is none. With several
// header blocks, the earliest one's Location wins.
std::string LocationOf(const std::string& headers) {
  std::istringstream in(headers);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    if (!platform::EqualFoldAscii(name, "location")) continue;
    std::string value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    return value;
  }
  return {};
}

FirstReply SendAndWaitForTheServer(int port, const std::string& request, int guardSeconds) {
  FirstReply reply;
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return reply;
  timeval guard{guardSeconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The request must go out in one send; a refused connection or a partial send leaves ended
  // untouched and bytes empty.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
          static_cast<ssize_t>(request.size())) {
    char buf[4096];
    ssize_t n = 0;
    do {
      // Only one recv of up to 4096 bytes is made, retried only when a signal interrupts it, so a
      // reply split across packets is cut.
      n = ::recv(fd, buf, sizeof buf, 0);
    } while (n < 0 && errno == EINTR);
    if (n > 0) reply.bytes.assign(buf, static_cast<std::size_t>(n));
    // Bytes, an orderly close (0) or a reset all come from the server; a
    // timeout (EAGAIN) is the guard running out.
    reply.ended = n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
  }
  ::close(fd);
  return reply;
}

}  // namespace norvik::testing
