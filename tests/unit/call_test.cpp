// The call layer's options against a local server: which statuses count as
// success, bodies streamed from a source, answers streamed to a sink, and the
// two ways a request goes out (with and without the call log). The commands'
// own requests are pinned end to end; these are the rules beneath them.
#include "cli/halvora/call.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/commands/root.h"
#include "cli/config/endpoint.h"
#include "marshal/api_key.h"
#include "platform/log.h"

namespace norvik::cli::halvora {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// 1 << 20 is 1,048,576 bytes.
constexpr std::size_t kMiB = std::size_t{1} << 20;

// A server on a free loopback port with a few answers of its own; it records
// what it received.
class Server {
 public:
  Server() {
    // Answers with the status the path's number asks for and sets no body, so "status/404" returns
    // 404.
    server_.Get(R"(/v1/status/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
      Record(req);
      res.status = std::stoi(req.matches[1]);
    });
    server_.Get("/v1/archive", [this](const httplib::Request& req, httplib::Response& res) {
      Record(req);
      // 300,000 bytes plus a marker: long enough that a streamed answer reaches the sink in more
      // than one piece.
      res.set_content(std::string(300'000, 'a') + "end", "application/gzip");
    });
    server_.Get("/v1/refused-large", [this](const httplib::Request& req, httplib::Response& res) {
      Record(req);
      res.status = 500;
      // 2 MiB, twice the part of a refused body that the call layer keeps.
      res.set_content(std::string(2 * kMiB, 'x'), "text/plain");
    });
    // Declares a body it does not finish: the connection closes after 10
    // bytes.
    server_.Get("/v1/refused-cut", [this](const httplib::Request& req, httplib::Response& res) {
      Record(req);
      res.status = 503;
      // Announces 100 bytes, writes 10 at offset 0, then returns false, which aborts the transfer,
      // so the client sees a cut body.
      res.set_content_provider(100, "text/plain",
                               [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 if (offset == 0) sink.write("0123456789", 10);
                                 return false;
                               });
    });
    // An answer that carries an API key's secret, with the status asked for:
    // the secret as a text beside a field of the wrong type, or as a number.
    server_.Get(R"(/v1/secret/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
      Record(req);
      res.status = std::stoi(req.matches[1]);
      // The same body is sent whatever the status, so redaction can be checked on success, on
      // refusal and on an unexpected status alike.
      res.set_content(R"({"token":"tok","secret":"s3cr3t-value","created":5})", "application/json");
    });
    server_.Get("/v1/secret-number", [this](const httplib::Request& req, httplib::Response& res) {
      Record(req);
      res.set_content(R"({"token":"tok","secret":987654321})", "application/json");
    });
    server_.Post("/v1/echo", [this](const httplib::Request& req, httplib::Response& res) {
      Record(req);
      res.set_content(R"({"ok":true})", "application/json");
    });
    // The shared client keeps its connection open; stopping waits for it.
    server_.set_keep_alive_timeout(1);
    // Binds a free port on loopback; listening then runs on its own thread.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~Server() {
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    server_.stop();
    thread_.join();
  }
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  std::string Endpoint() const { return "http://127.0.0.1:" + std::to_string(port_) + "/v1"; }
  // Returns a copy of the most recent request, or an empty one when none has arrived; handlers
  // record from the server's thread, hence the lock.
  httplib::Request Last() {
    std::lock_guard lock(mu_);
    return requests_.empty() ? httplib::Request() : requests_.back();
  }
  std::size_t Count() {
    std::lock_guard lock(mu_);
    return requests_.size();
  }

 private:
  void Record(const httplib::Request& req) {
    std::lock_guard lock(mu_);
    requests_.push_back(req);
  }

  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mu_;
  // Every request any handler received, in arrival order, for the whole suite.
  std::vector<httplib::Request> requests_;
};

// Points the call layer at the server in API mode, and captures the log.
class CallTest : public ::testing::Test {
 protected:
  // One server for the whole suite; tests share its record of requests, so counts are compared
  // before and after rather than from zero.
  static void SetUpTestSuite() { server_ = new Server(); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    // The endpoint is given with a trailing slash; resolved paths still have single slashes, as
    // /v1/status/200 shows.
    config::SetEndpointForTesting(server_->Endpoint() + "/");
    auto& g = commands::Globals();
    saved_ = g;
    g.apiToken = "token";
    g.apiSecret = "secret";
    g.impersonate.clear();
    // Debug level, so that call's debug line is written into log_.
    platform::log::SetLevel(platform::log::Level::Debug);
    platform::log::ToStream(log_);
  }
  void TearDown() override {
    commands::Globals() = saved_;
    // The log is pointed away from log_ before the fixture and its stream are destroyed.
    platform::log::ToStandardError();
    platform::log::SetLevel(platform::log::Level::Info);
  }

  static inline Server* server_ = nullptr;
  commands::GlobalOptions saved_;
  std::ostringstream log_;
};

TEST_F(CallTest, AcceptedStatuses) {
  struct Case {
    std::vector<int> accepted;
    int status;
    bool ok;
  };
  // With no accepted list every status from 200 to 299 succeeds; a list narrows success to exactly
  // its members. Failures start with "API Error", the status, and the status number as the message
  // text.
  const Case cases[] = {
      {{}, 200, true},     {{}, 201, true},     {{}, 204, true},         {{}, 299, true},
      {{}, 300, false},    {{}, 404, false},    {{200}, 200, true},      {{200}, 201, false},
      {{200}, 204, false}, {{200}, 404, false}, {{200, 202}, 202, true}, {{200, 202}, 204, false},
  };
  for (const auto& c : cases) {
    for (bool direct : {false, true}) {
      const std::string url = "status/" + std::to_string(c.status);
      SCOPED_TRACE(url + (direct ? " direct" : " call") + " accepting " +
                   ::testing::PrintToString(c.accepted));
      auto options = Options().Accepting(c.accepted);
      // Each case runs through both call and callDirect, which must agree on statuses.
      auto resp = direct ? callDirect("GET", url, options) : call("GET", url, options);
      ASSERT_EQ(resp.has_value(), c.ok) << (resp ? "" : resp.error().Message());
      if (c.ok) {
        EXPECT_EQ(resp->status, c.status);
      } else {
        EXPECT_THAT(resp.error().Message(),
                    StartsWith("API Error - Status: " + std::to_string(c.status) +
                               ", Message: " + std::to_string(c.status)));
      }
    }
  }
}

// A request that takes one status only: other statuses below 300 fail with
// their own message, 300 and more stay API errors.
TEST_F(CallTest, ExpectedStatus) {
  struct Case {
    int expected;
    int status;
    std::string error;
  };
  // The text after "got N: " is the answer's body, empty for these answers; a 404 stays an API
  // error, with the status's reason phrase.
  const Case cases[] = {
      {204, 204, ""},
      {204, 200, "expected 204 but got 200: "},
      {200, 204, "expected 200 but got 204: "},
      {200, 299, "expected 200 but got 299: "},
      {204, 404, "API Error - Status: 404, Message: 404 Not Found"},
  };
  for (const auto& c : cases) {
    for (bool direct : {false, true}) {
      const std::string url = "status/" + std::to_string(c.status);
      SCOPED_TRACE(url + (direct ? " direct" : " call") + " expecting " +
                   std::to_string(c.expected));
      auto options = Options().Expecting(c.expected);
      auto resp = direct ? callDirect("GET", url, options) : call("GET", url, options);
      if (c.error.empty()) {
        ASSERT_TRUE(resp) << resp.error().Message();
        EXPECT_EQ(resp->status, c.status);
      } else {
        ASSERT_FALSE(resp);
        EXPECT_EQ(resp.error().Message(), c.error);
      }
    }
  }
  // The answer's body follows the statuses.
  auto withBody = call("GET", "secret/200", Options().Expecting(204));
  ASSERT_FALSE(withBody);
  EXPECT_EQ(withBody.error().Message(),
            R"(expected 204 but got 200: {"token":"tok","secret":"s3cr3t-value","created":5})");
}

// An answer that may carry a secret never shows it in an error or a log
// line, whichever way it fails; without the option the body shows as it came.
TEST_F(CallTest, SecretAnswersAreRedactedWhereverTheyAreShown) {
  // Both the token and the secret are replaced, while the number beside them is kept.
  const std::string redacted = R"({"token":"REDACTED","secret":"REDACTED","created":5})";
  // The decode error names the full URL and shows the redacted body.
  auto undecodable =
      callAndDecode<marshal::APIKey>("GET", "secret/200", Options().WithSecretAnswer());
  ASSERT_FALSE(undecodable);
  EXPECT_EQ(undecodable.error().Message(),
            "couldn't understand response from server: " + server_->Endpoint() +
                "/secret/200 - response: " + redacted);

  auto refused = call("GET", "secret/500", Options().WithSecretAnswer());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().Message(), "API Error - " + redacted);

  auto unexpected = call("GET", "secret/200", Options().WithSecretAnswer().Expecting(204));
  ASSERT_FALSE(unexpected);
  EXPECT_EQ(unexpected.error().Message(), "expected 204 but got 200: " + redacted);

  // A refused streamed answer is redacted too, even with an empty AnswerStream.
  auto streamed =
      call("GET", "secret/503", Options().WithSecretAnswer().WithAnswerStream(AnswerStream{}));
  ASSERT_FALSE(streamed);
  EXPECT_EQ(streamed.error().Message(), "API Error - " + redacted);

  // The decoder's own error goes to the debug line; a number it quotes is
  // the secret itself.
  auto number =
      callAndDecode<marshal::APIKey>("GET", "secret-number", Options().WithSecretAnswer());
  ASSERT_FALSE(number);
  EXPECT_THAT(number.error().Message(), HasSubstr(R"("secret":"REDACTED")"));
  // The decoder rejected the number, which is the secret itself, so it is redacted in the debug
  // line as well.
  EXPECT_THAT(log_.str(), HasSubstr("number REDACTED"));

  // Neither secret appears anywhere in the log captured during this test.
  for (const std::string secret : {"s3cr3t-value", "987654321"}) {
    EXPECT_THAT(log_.str(), Not(HasSubstr(secret)));
  }

  // Without WithSecretAnswer the same failing decode shows the secret in full.
  auto plain = callAndDecode<marshal::APIKey>("GET", "secret/200", Options());
  ASSERT_FALSE(plain);
  EXPECT_THAT(plain.error().Message(), HasSubstr("s3cr3t-value"));
}

TEST_F(CallTest, OnlyCallWritesTheDebugLine) {
  ASSERT_TRUE(call("GET", "status/200"));
  // call writes one debug line with the method and the full URL.
  EXPECT_THAT(log_.str(),
              StartsWith("debug: Halvora call GET " + server_->Endpoint() + "/status/200\n"));
  log_.str("");
  // callDirect sends the same request with the same credentials but writes no debug line.
  ASSERT_TRUE(callDirect("GET", "status/200", Options()));
  EXPECT_THAT(log_.str(), Not(HasSubstr("Halvora call")));
  EXPECT_EQ(server_->Last().path, "/v1/status/200");
  EXPECT_EQ(server_->Last().get_header_value("X-Norvik-Api-Token"), "token");
}

// call resolves the URL before it asks for credentials; the requests outside
// the call log ask for credentials first. Either way nothing is sent.
TEST_F(CallTest, WhichFailureComesFirst) {
  // The count before the calls, to show later that nothing was sent.
  const std::size_t sent = server_->Count();
  // The token is kept and the secret removed, so the credentials are half given.
  commands::Globals().apiSecret.clear();
  config::SetEndpointForTesting("");
  // call resolves the URL first, so the missing endpoint is reported even though the secret is
  // missing too.
  auto viaCall = call("GET", "status/200");
  ASSERT_FALSE(viaCall);
  EXPECT_EQ(viaCall.error().Message(),
            "This tool doesn't have a ServerEndpoint set! Contact Norvik support");
  auto direct = callDirect("GET", "status/200", Options());
  ASSERT_FALSE(direct);
  EXPECT_EQ(direct.error().Message(), "API Token and API Secret must both be provided");

  commands::Globals().apiSecret = "secret";
  // With complete credentials, callDirect then reports the missing endpoint.
  auto noEndpoint = callDirect("GET", "status/200", Options());
  ASSERT_FALSE(noEndpoint);
  EXPECT_EQ(noEndpoint.error().Message(),
            "This tool doesn't have a ServerEndpoint set! Contact Norvik support");
  EXPECT_EQ(server_->Count(), sent);
}

TEST_F(CallTest, StreamedBodyGoesOutUnchangedWithoutAContentType) {
  // A NUL byte and an invalid UTF-8 byte show that the body passes as raw bytes, not as text or
  // JSON.
  const std::string content = std::string("not json") + '\0' + "\xff tail";
  // A known length sends a fixed-length body; -1 marks the length as unknown and the body goes
  // chunked.
  for (std::int64_t length : {static_cast<std::int64_t>(content.size()), std::int64_t{-1}}) {
    SCOPED_TRACE(length);
    auto at = std::make_shared<std::size_t>(0);
    // Each call copies the next bytes into buf and returns how many, 0 once the content is used
    // up; the shared_ptr keeps the position shared between copies of the lambda.
    StreamedBody body{[content, at](char* buf, std::size_t size) -> Result<std::size_t> {
                        // Three bytes at a time, to cross the transfer's pieces.
                        std::size_t n = std::min({size, std::size_t{3}, content.size() - *at});
                        content.copy(buf, n, *at);
                        *at += n;
                        return n;
                      },
                      length};
    auto resp = callDirect("POST", "echo", Options().WithStream(std::move(body)).Accepting({200}));
    ASSERT_TRUE(resp) << resp.error().Message();
    auto seen = server_->Last();
    EXPECT_EQ(seen.body, content);
    EXPECT_FALSE(seen.has_header("Content-Type"));
    // Chunked transfer is used only when the length is unknown.
    EXPECT_EQ(seen.get_header_value("Transfer-Encoding"), length < 0 ? "chunked" : "");
  }
}

TEST_F(CallTest, ASourceFailureEndsTheRequestWithItsError) {
  // The source fails on its first read; call reports it as a send error that carries the source's
  // own text.
  StreamedBody body{[](char*, std::size_t) -> Result<std::size_t> {
                      return Fail("read config.json: input/output error");
                    },
                    -1};
  auto resp = call("POST", "echo", Options().WithStream(std::move(body)));
  ASSERT_FALSE(resp);
  EXPECT_EQ(resp.error().Message(),
            "error sending request to server - read config.json: input/output error");
}

TEST_F(CallTest, AcceptedAnswerGoesToTheSinkPieceByPiece) {
  int headStatus = 0;
  std::string received;
  int pieces = 0;
  AnswerStream answer;
  // Called with the response head before any piece of the body reaches the sink.
  answer.onHead = [&](const platform::http::Response& head) -> Status {
    headStatus = head.status;
    return {};
  };
  answer.sink = [&](std::string_view piece) -> Status {
    received.append(piece);
    ++pieces;
    return {};
  };
  auto resp = call("GET", "archive", Options().WithAnswerStream(std::move(answer)));
  ASSERT_TRUE(resp) << resp.error().Message();
  EXPECT_EQ(headStatus, 200);
  EXPECT_EQ(received, std::string(300'000, 'a') + "end");
  EXPECT_GT(pieces, 1);
  // What went to the sink is not kept in the response's body.
  EXPECT_TRUE(resp->body.empty());
}

TEST_F(CallTest, ASinkFailureIsReturnedAsItIs) {
  AnswerStream answer;
  // The sink fails on the first piece; unlike a source failure, its error comes back without any
  // prefix.
  answer.sink = [](std::string_view) -> Status { return Fail("write x.gz: no space left"); };
  auto resp = callDirect("GET", "archive", Options().WithAnswerStream(std::move(answer)));
  ASSERT_FALSE(resp);
  EXPECT_EQ(resp.error().Message(), "write x.gz: no space left");
}

TEST_F(CallTest, RefusedStreamedAnswerIsAnAPIErrorWithoutReachingTheSink) {
  bool reached = false;
  AnswerStream answer;
  answer.onHead = [&](const platform::http::Response&) -> Status {
    reached = true;
    return {};
  };
  answer.sink = [&](std::string_view) -> Status {
    reached = true;
    return {};
  };
  // Accepting only 200 and 202 refuses 204 even though it is 2xx; reached stays false only if
  // neither callback runs for either refused answer below.
  auto options = Options().Accepting({200, 202}).WithAnswerStream(answer);

  auto empty = callDirect("GET", "status/204", options);
  ASSERT_FALSE(empty);
  // With no body, the refusal's message is the status and its reason phrase.
  EXPECT_EQ(empty.error().Message(), "API Error - Status: 204, Message: 204 No Content");

  // A huge refusal is read to its end, but only its first mebibyte is kept.
  auto large = callDirect("GET", "refused-large", options);
  ASSERT_FALSE(large);
  EXPECT_EQ(large.error().Message(), "API Error - " + std::string(kMiB, 'x'));
  EXPECT_FALSE(reached);
}

TEST_F(CallTest, ACutRefusalIsToldWithTheRequestsOwnText) {
  AnswerStream answer;
  // Without refusedBodyFailure, a refusal whose body cannot be read is reported as a send error
  // with the request's text.
  auto cut = call("GET", "refused-cut", Options().WithAnswerStream(answer));
  ASSERT_FALSE(cut);
  EXPECT_THAT(cut.error().Message(),
              StartsWith("error sending request to server - Get \"" + server_->Endpoint()));

  // A format whose %v takes the read error's text, replacing the default prefix.
  answer.refusedBodyFailure = "error reading the refusal: %v";
  cut = call("GET", "refused-cut", Options().WithAnswerStream(answer));
  ASSERT_FALSE(cut);
  EXPECT_THAT(cut.error().Message(),
              StartsWith("error reading the refusal: Get \"" + server_->Endpoint()));
}

// A minimal record for the record layer: kFields ties the member ok to the JSON key "ok" under the
// field name "OK".
struct Answer {
  bool ok = false;
  static constexpr std::string_view kFmtPackage = "halvora";
  static constexpr std::string_view kFmtName = "Answer";
  static constexpr auto kFields = std::tuple{platform::record::F("OK", "ok", &Answer::ok)};
};

TEST_F(CallTest, DecodingAnAnswer) {
  // JSONBody encodes the record as the request body with a UTF-8 JSON content type; the echo
  // handler answers {"ok":true}.
  auto decoded = callAndDecode<Answer>("POST", "echo", JSONBody(Answer{true}));
  ASSERT_TRUE(decoded) << decoded.error().Message();
  EXPECT_TRUE(decoded->ok);
  EXPECT_EQ(server_->Last().body, R"({"ok":true})");
  EXPECT_EQ(server_->Last().get_header_value("Content-Type"), "application/json; charset=utf-8");

  // A response copied away from the client has no room behind its body: it
  // is decoded from a padded copy.
  platform::http::Response copy;
  copy.url = "http://example.test/x";
  copy.body = std::string(R"({"ok":true})");
  copy.body.shrink_to_fit();
  auto fromCopy = DecodeAnswer<Answer>(copy);
  ASSERT_TRUE(fromCopy) << fromCopy.error().Message();
  EXPECT_TRUE(fromCopy->ok);

  copy.body = "<html>";
  // DecodeAnswer wraps the decoder's error with the URL and the body; DecodeBody returns the
  // decoder's own error, which starts with "json: ".
  auto bad = DecodeAnswer<Answer>(copy);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().Message(),
            "couldn't understand response from server: http://example.test/x - response: <html>");
  auto raw = DecodeBody<Answer>(copy);
  ASSERT_FALSE(raw);
  EXPECT_THAT(raw.error().Message(), StartsWith("json: "));
}

}  // namespace
}  // namespace norvik::cli::halvora
