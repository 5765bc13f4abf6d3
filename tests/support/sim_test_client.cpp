/*
 * Two HTTP clients for simulator tests. Fetch drives libcurl with the caller's method, headers,
 * body and trust settings, and collects the status, raw headers, body and curl's error text into a
 * Fetched. Redirects are not followed, proxies are bypassed and the path is sent unnormalized, so
 * a test sees the simulator's own answer. RawExchange writes bytes as given on a plain IPv4
 * loopback socket and reads everything back until the server closes.
 */
#include "support/sim_test_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <memory>

#include "platform/file.h"

namespace norvik::sim::testing {
namespace {

// libcurl write/header callback: it appends the chunk to the std::string passed as user data.
// Returning size*count tells curl every byte was taken; any other count would abort the transfer.
std::size_t Append(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

struct CurlFree {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct SlistFree {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

Fetched Fetch(const std::string& url, const FetchOptions& options) {
  Fetched out;
  std::unique_ptr<CURL, CurlFree> h(curl_easy_init());
  std::unique_ptr<curl_slist, SlistFree> headers;
  for (const auto& header : options.headers) {
    // curl_slist_append returns the list head. The unique_ptr gives it up for the call and takes
    // the returned head back, so the whole list is freed once at the end.
    headers.reset(curl_slist_append(headers.release(), header.c_str()));
  }
  char error[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(h.get(), CURLOPT_URL, url.c_str());
  // The path is sent byte for byte (no dot-segment squashing), no redirect is followed, and no
  // host goes through a proxy.
  curl_easy_setopt(h.get(), CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(h.get(), CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h.get(), CURLOPT_NOPROXY, "*");
  curl_easy_setopt(h.get(), CURLOPT_TIMEOUT, 60L);
  curl_easy_setopt(h.get(), CURLOPT_ERRORBUFFER, error);
  // The method string is sent verbatim, so tests can use any verb, including nonstandard ones.
  curl_easy_setopt(h.get(), CURLOPT_CUSTOMREQUEST, options.method.c_str());
  curl_easy_setopt(h.get(), CURLOPT_HTTPHEADER, headers.get());
  // A POST or PUT with an empty body still gets POSTFIELDS, so curl sends a zero-length body. The
  // explicit size means a body with NUL bytes is not cut short at c_str().
  if (!options.body.empty() || options.method == "POST" || options.method == "PUT") {
    curl_easy_setopt(h.get(), CURLOPT_POSTFIELDS, options.body.c_str());
    curl_easy_setopt(h.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(options.body.size()));
  }
  if (!options.caFile.empty()) curl_easy_setopt(h.get(), CURLOPT_CAINFO, options.caFile.c_str());
  if (!options.caPath.empty()) {
    // When a hashed folder is given, the default CA file is cleared so that only the folder
    // decides trust.
    curl_easy_setopt(h.get(), CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(h.get(), CURLOPT_CAPATH, options.caPath.c_str());
  }
  curl_easy_setopt(h.get(), CURLOPT_WRITEFUNCTION, Append);
  curl_easy_setopt(h.get(), CURLOPT_WRITEDATA, &out.body);
  // Headers of every response the transfer reads land in one string, in the order received.
  curl_easy_setopt(h.get(), CURLOPT_HEADERFUNCTION, Append);
  curl_easy_setopt(h.get(), CURLOPT_HEADERDATA, &out.headers);
  // code is curl's transport result. status stays 0 if no HTTP response arrived, and error stays
  // empty unless curl wrote into the buffer.
  out.code = curl_easy_perform(h.get());
  curl_easy_getinfo(h.get(), CURLINFO_RESPONSE_CODE, &out.status);
  out.error = error;
  return out;
}

RawReply RawExchange(int port, const std::string& request) {
  RawReply reply;
  platform::FileDescriptor owned(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const int fd = owned.get();
  if (fd < 0) return reply;
  // The 30-second guard makes a silent server end the read loop with recv returning -1, which is
  // reported as reset, not as an orderly close.
  timeval timeout{30, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A refused connection is also reported as reset, with no bytes.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
    reply.reset = true;
    return reply;
  }
  std::size_t sent = 0;
  while (sent < request.size()) {
    // MSG_NOSIGNAL keeps a peer that closed early from raising SIGPIPE. The loop resends after
    // partial writes and stops sending on error, but the reply is still read.
    ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  char buf[4096];
  while (true) {
    ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
    // recv returning 0 is the server's orderly close, the only way this loop ends with reset still
    // false.
    if (n == 0) break;
    if (n < 0) {
      reply.reset = true;
      break;
    }
    reply.bytes.append(buf, static_cast<std::size_t>(n));
  }
  return reply;
}

}  // namespace norvik::sim::testing
