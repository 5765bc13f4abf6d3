// Feeds the HTTP layer arbitrary server answers. A loopback server answers
// each connection with the input's bytes and closes it; the first byte picks
// whether the client reads the body into memory (even) or streams it to a
// sink (odd). The client refuses redirects, so no input can send it anywhere
// but the loopback server.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/http.h"

namespace {

class AnswerServer {
 public:
  AnswerServer() : listener_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      std::abort();
    }
    url_ = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/fuzz";
    std::thread([this] { Serve(); }).detach();
  }
  const std::string& url() const { return url_; }
  void SetAnswer(std::string_view answer) {
    std::lock_guard lock(mu_);
    answer_.assign(answer);
  }

 private:
  void Serve() {
    for (;;) {
      int conn = ::accept(listener_, nullptr, nullptr);
      if (conn < 0) continue;
      std::string answer;
      {
        std::lock_guard lock(mu_);
        answer = answer_;
      }
      std::string head;
      char buf[4096];
      while (head.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = ::recv(conn, buf, sizeof buf, 0);
        if (n <= 0) break;
        head.append(buf, static_cast<std::size_t>(n));
      }
      std::size_t off = 0;
      while (off < answer.size()) {
        ssize_t n = ::send(conn, answer.data() + off, answer.size() - off, MSG_NOSIGNAL);
        if (n <= 0) break;
        off += static_cast<std::size_t>(n);
      }
      ::shutdown(conn, SHUT_WR);
      ::close(conn);
    }
  }

  int listener_;
  std::string url_;
  std::mutex mu_;
  std::string answer_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Both live for the whole fuzzing process; the server thread never ends.
  static AnswerServer* const server = std::make_unique<AnswerServer>().release();
  static norvik::platform::http::Client client;
  if (size == 0) return 0;
  server->SetAnswer(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  norvik::platform::http::Request request;
  request.url = server->url();
  if (data[0] % 2 == 0) {
    auto response = client.Do(request);
    if (response && response->body.capacity() < response->body.size() + 64) std::abort();
  } else {
    std::size_t total = 0;
    auto response = client.DoStreaming(request, [&](std::string_view chunk) -> norvik::Status {
      total += chunk.size();
      return {};
    });
    if (response && !response->body.empty()) std::abort();
  }
  return 0;
}
