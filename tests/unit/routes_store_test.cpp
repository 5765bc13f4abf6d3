// The simulator's store: what it takes, what it refuses and where it listens,
// driven by clients that are not the program's.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <charconv>
#include <nlohmann/json.hpp>

#include "sim/service.h"
#include "support/sim_fixture.h"
#include "support/sim_test_client.h"

namespace norvik::sim {
namespace {

using testing::Fetch;
using testing::Fetched;
using testing::FetchOptions;
using ::testing::HasSubstr;
using testing::RawExchange;
using ::testing::StartsWith;

class StoreTest : public norvik::testing::SimFixture {
 protected:
  // Takes the digits after the last colon of the store upload URL; from_chars stops at the first
  // non-digit, so a path after the port is ignored, and port stays 0 if no digits follow.
  int StorePort() const {
    std::string url = sim_->StoreUploadURL();
    auto colon = url.rfind(':');
    int port = 0;
    std::from_chars(url.data() + colon + 1, url.data() + url.size(), port);
    return port;
  }
  Fetched Post(const std::string& url, const std::string& contentType, const std::string& body) {
    FetchOptions o;
    o.method = "POST";
    o.headers = {"Content-Type: " + contentType};
    o.body = body;
    return Fetch(url, o);
  }
  // Copies the receipts inside the WithState callback, so the returned vector holds values rather
  // than references into the simulator's state.
  std::vector<StoreReceipt> Receipts() {
    std::vector<StoreReceipt> out;
    sim_->WithState([&](State& s) {
      out = {s.apps.storeReceipts.begin(), s.apps.storeReceipts.end()};
    });
    return out;
  }
  // Builds a one-part multipart body with filename a.snap, delimited by the boundary XyZ that
  // kFormType names; the part ends with CRLF and the closing --XyZ--.
  static std::string Form(const std::string& field, const std::string& content) {
    return "--XyZ\r\nContent-Disposition: form-data; name=\"" + field +
           "\"; filename=\"a.snap\"\r\nContent-Type: application/octet-stream\r\n\r\n" + content +
           "\r\n--XyZ--\r\n";
  }
  static constexpr const char* kFormType = "multipart/form-data; boundary=XyZ";
};

TEST_F(StoreTest, TakesAFormWithTheFileAndNamesTheUpload) {
  auto answer = Post(sim_->StoreUploadURL(), kFormType, Form("binary", "snap bytes"));
  ASSERT_TRUE(answer.ok()) << answer.error;
  EXPECT_EQ(answer.status, 200);
  auto json = nlohmann::json::parse(answer.body);
  EXPECT_TRUE(json.at("successful").get<bool>());
  std::string id = json.at("upload_id").get<std::string>();
  sim_->WithState([&](State& s) {
    ASSERT_TRUE(s.apps.storeUploads.contains(id));
    // Ten is the length of "snap bytes", the content Form placed in the part.
    EXPECT_EQ(s.apps.storeUploads.at(id).size, 10u);
    EXPECT_EQ(s.apps.storeUploads.at(id).fileName, "a.snap");
  });
  auto receipts = Receipts();
  ASSERT_EQ(receipts.size(), 1u);
  EXPECT_EQ(receipts[0].boundary, "XyZ");
  // Equal counts mean the store read the body to its declared end.
  EXPECT_EQ(receipts[0].contentLength, receipts[0].bytesReceived);
  ASSERT_EQ(receipts[0].parts.size(), 1u);
  EXPECT_EQ(receipts[0].parts[0].head, "snap bytes");
  // No credentials needed, and the request is recorded without its body.
  auto recorded = sim_->Requests();
  ASSERT_FALSE(recorded.empty());
  EXPECT_EQ(recorded.back().path, std::string(kStoreUploadPath));
  EXPECT_EQ(recorded.back().body, "");
}

TEST_F(StoreTest, RefusesWhatIsNotOneWholeFormWithTheFile) {
  struct Case {
    std::string contentType;
    std::string body;
    int status;
    std::string refusal;
  };
  // The 60-character prefix of the form stops inside the part's Content-Disposition line (the
  // field name ends at character 51), so the closing boundary never arrives.
  const std::vector<Case> cases = {
      {kFormType, Form("other", "x"), 400, "no file in the form field \"binary\""},
      {kFormType, Form("binary", "x").substr(0, 60), 400,
       "the form ends before its closing boundary"},
      {"application/octet-stream", "x", 400,
       "the content type \"application/octet-stream\" is not multipart/form-data"},
  };
  for (const auto& c : cases) {
    auto answer = Post(sim_->StoreUploadURL(), c.contentType, c.body);
    ASSERT_TRUE(answer.ok()) << answer.error;
    EXPECT_EQ(answer.status, c.status) << c.body;
    auto json = nlohmann::json::parse(answer.body);
    EXPECT_FALSE(json.at("successful").get<bool>());
    EXPECT_EQ(json.at("errors").at(0).at("message").get<std::string>(), c.refusal);
    // Each refusal is also written into the newest receipt, word for word as in the answer.
    EXPECT_EQ(Receipts().back().refusal, c.refusal);
  }
  sim_->WithState([](State& s) { EXPECT_TRUE(s.apps.storeUploads.empty()); });
}

TEST_F(StoreTest, RefusesAChunkedBodyAfterReadingIt) {
  std::string form = Form("binary", "x");
  char size[32];
  // Chunked encoding states each chunk size in hexadecimal.
  std::snprintf(size, sizeof size, "%zx", form.size());
  auto reply = RawExchange(StorePort(),
                           "POST /unscanned-upload/ HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                           "Content-Type: multipart/form-data; boundary=XyZ\r\n"
                           "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n" +
                               std::string(size) + "\r\n" + form + "\r\n0\r\n\r\n");
  EXPECT_THAT(reply.bytes, StartsWith("HTTP/1.1 411"));
  EXPECT_THAT(reply.bytes, HasSubstr("chunked bodies are refused"));
  ASSERT_FALSE(Receipts().empty());
  // A receipt exists even though the answer was 411, and it marks the body as chunked.
  EXPECT_TRUE(Receipts().back().chunked);
}

TEST_F(StoreTest, EachHostHasOnlyItsOwnRoutes) {
  // The store path on the service's port and a service path on the store's port both answer 404,
  // and neither leaves a store receipt.
  auto onService =
      Post(sim_->BaseURL() + std::string(kStoreUploadPath), kFormType, Form("binary", "x"));
  EXPECT_EQ(onService.status, 404);
  auto onStore = Fetch("http://127.0.0.1:" + std::to_string(StorePort()) + "/v1/whoami");
  EXPECT_EQ(onStore.status, 404);
  EXPECT_TRUE(Receipts().empty());
}

TEST_F(StoreTest, AFaultAnswersWithoutReadingTheForm) {
  // Faults are keyed by method and path; Times(1) makes this one answer a single request.
  sim_->SetFault("POST " + std::string(kStoreUploadPath),
                 Fault::WithStatus(503, R"({"successful":false})").Times(1));
  auto refused = Post(sim_->StoreUploadURL(), kFormType, Form("binary", "x"));
  EXPECT_EQ(refused.status, 503);
  // No receipt, since the fault answered before the form was read.
  EXPECT_TRUE(Receipts().empty());
  // The connection and the store are fine afterwards.
  auto taken = Post(sim_->StoreUploadURL(), kFormType, Form("binary", "x"));
  // Once the single use is spent, the same route takes the form again.
  EXPECT_EQ(taken.status, 200);
}

}  // namespace
}  // namespace norvik::sim
