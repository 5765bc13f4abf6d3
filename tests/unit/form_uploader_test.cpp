// The streaming form uploader, against a client that pulls the body the way
// the transport does: what the receiver gets, and how a file that changes
// while it is sent fails the request.
#include "services/uploader/form_uploader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "sim/multipart.h"
#include "support/temp_dir.h"

namespace norvik::services::uploader {
namespace {

namespace http = platform::http;
using norvik::testing::TempDir;
using norvik::testing::WriteFile;
using ::testing::ElementsAre;
using ::testing::MatchesRegex;

// Pulls the whole body as the transport would, in pieces of `piece` bytes,
// and keeps what it got; `midway` runs once after `midwayAt` bytes.
class PullingClient : public http::Client {
 public:
  // Records the request, then pulls the body through bodySource in pieces of `piece` bytes until a
  // zero count, returning any source error. Whatever it receives, it answers with status 500 and a
  // body.
  Result<http::Response> Do(const http::Request& request) override {
    ++calls;
    sent = request;
    body.clear();
    std::vector<char> buf(piece);
    while (true) {
      auto n = request.bodySource(buf.data(), buf.size());
      if (!n) return Fail(n.error());
      if (*n == 0) break;
      body.append(buf.data(), *n);
      // std::exchange clears midway before calling it, so it runs only on the first piece that
      // reaches midwayAt.
      if (midway && body.size() >= midwayAt) std::exchange(midway, nullptr)();
    }
    http::Response answer;
    answer.status = 500;
    answer.body = R"({"successful":false})";
    return answer;
  }

  std::size_t piece = 4096;
  std::function<void()> midway;
  std::size_t midwayAt = 0;
  int calls = 0;
  http::Request sent;
  std::string body;
};

// Takes the boundary from the Content-Type header; any other header value gives an empty string.
std::string Boundary(const http::Request& request) {
  std::string type = request.Header("Content-Type");
  std::string prefix = "multipart/form-data; boundary=";
  return type.starts_with(prefix) ? type.substr(prefix.size()) : "";
}

// Reparses the collected body with the simulator's multipart reader, yielding each part's name,
// file name, type and content.
Result<std::vector<sim::FormPart>> Parse(const PullingClient& client) {
  sim::MultipartReader reader(Boundary(client.sent));
  if (Status fed = reader.Feed(client.body); !fed) return Fail(fed.error());
  return reader.Finish();
}

class FormUploaderTest : public ::testing::Test {
 protected:
  std::string File(const std::string& name, const std::string& content) {
    auto path = (dir_ / name).string();
    WriteFile(path, content);
    return path;
  }
  TempDir dir_{"norvik-uploader"};
  PullingClient client_;
};

TEST_F(FormUploaderTest, SendsFieldsThenFilesWithTheirExactLength) {
  // i*7 truncated to char cycles through all byte values, zero included, so the content is truly
  // binary.
  std::string content(25'000, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  auto form = NewFormUploader();
  // AddField returns the uploader, so calls chain.
  form->AddField("note", "hi").AddFields({{"a", "1"}, {"b", "2"}});
  ASSERT_TRUE(form->AddFiles("binary", {File("hello_1.0_amd64.snap", content)}).has_value());
  std::uint64_t progress = 0;
  // Progress counts file bytes only: its total equals the file size, not the whole body size.
  form->SetProgress([&](std::uint64_t n) { progress += n; });

  auto answer = form->PostWith("http://127.0.0.1:1/unscanned-upload/", client_);
  ASSERT_TRUE(answer.has_value()) << answer.error().Message();
  // The answer comes back whatever its status.
  EXPECT_EQ(answer->status, 500);
  EXPECT_EQ(client_.sent.method, "POST");
  // The boundary is 60 lower-case hex characters.
  EXPECT_THAT(Boundary(client_.sent), MatchesRegex("[0-9a-f]{60}"));
  // The declared length equals what was actually pulled, so the body's size is known before
  // sending.
  EXPECT_EQ(client_.sent.bodyLength, static_cast<std::int64_t>(client_.body.size()));
  EXPECT_TRUE(client_.body.starts_with("--" + Boundary(client_.sent) + "\r\n"));
  EXPECT_TRUE(client_.body.ends_with("\r\n--" + Boundary(client_.sent) + "--\r\n"));
  EXPECT_EQ(progress, content.size());

  auto parts = Parse(client_);
  ASSERT_TRUE(parts.has_value()) << parts.error().Message();
  std::vector<std::string> names;
  for (const auto& p : *parts) names.push_back(p.name);
  // Fields come first in the order they were added, then files.
  EXPECT_THAT(names, ElementsAre("note", "a", "b", "binary"));
  EXPECT_EQ((*parts)[1].head, "1");
  EXPECT_EQ((*parts)[3].fileName, "hello_1.0_amd64.snap");
  EXPECT_EQ((*parts)[3].contentType, "application/octet-stream");
  EXPECT_EQ((*parts)[3].head, content);
  EXPECT_EQ(form->Fields("a"), std::vector<std::string>{"1"});
}

TEST_F(FormUploaderTest, EverySendHasAFreshBoundary) {
  auto form = NewFormUploader();
  ASSERT_TRUE(form->AddFiles("binary", {File("a.snap", "x")}).has_value());
  ASSERT_TRUE(form->PutWith("http://127.0.0.1:1/", client_).has_value());
  std::string first = Boundary(client_.sent);
  EXPECT_EQ(client_.sent.method, "PUT");
  ASSERT_TRUE(form->PostWith("http://127.0.0.1:1/", client_).has_value());
  // A second send on the same uploader uses a new boundary.
  EXPECT_NE(Boundary(client_.sent), first);
}

TEST_F(FormUploaderTest, FilesOfTheSameNameAreNumbered) {
  auto form = NewFormUploader();
  std::vector<std::string> paths;
  for (const char* sub : {"one", "two", "three"}) {
    paths.push_back(File(std::string(sub) + "/app.snap", sub));
  }
  ASSERT_TRUE(form->AddFiles("binary", paths).has_value());
  EXPECT_EQ(form->Files(), paths);
  ASSERT_TRUE(form->PostWith("http://127.0.0.1:1/", client_).has_value());
  auto parts = Parse(client_);
  ASSERT_TRUE(parts.has_value());
  std::vector<std::string> names;
  for (const auto& p : *parts) names.push_back(p.fileName.value_or("?"));
  // Repeated base names get a _NNN_ prefix counting from 001; the first file keeps its name.
  EXPECT_THAT(names, ElementsAre("app.snap", "_001_app.snap", "_002_app.snap"));
}

TEST_F(FormUploaderTest, RelativePathsBecomeAbsolute) {
  auto form = NewFormUploader();
  // The relative path is made absolute against the working directory and normalized; the file need
  // not exist when added.
  ASSERT_TRUE(form->AddFiles("binary", {"some/../dir/x.snap"}).has_value());
  EXPECT_EQ(form->Files(),
            std::vector<std::string>{(std::filesystem::current_path() / "dir/x.snap").string()});
}

TEST_F(FormUploaderTest, AFileThatGrowsWhileSentFailsTheRequest) {
  std::string path = File("grow.snap", std::string(50'000, 'g'));
  auto form = NewFormUploader();
  ASSERT_TRUE(form->AddFiles("binary", {path}).has_value());
  client_.midwayAt = 20'000;
  // Appends 1000 bytes once 20,000 have been pulled, so the bytes copied no longer match the size
  // taken at the start.
  client_.midway = [&] { std::ofstream(path, std::ios::app) << std::string(1000, 'h'); };
  auto answer = form->PostWith("http://127.0.0.1:1/", client_);
  ASSERT_FALSE(answer.has_value());
  // The message compares the size found before sending with the bytes actually copied.
  EXPECT_EQ(answer.error().Message(), "file size (50000) != copy size (51000)");
}

TEST_F(FormUploaderTest, AFileThatShrinksWhileSentFailsTheRequest) {
  std::string path = File("shrink.snap", std::string(50'000, 's'));
  auto form = NewFormUploader();
  ASSERT_TRUE(form->AddFiles("binary", {path}).has_value());
  client_.midwayAt = 20'000;
  // Truncating to 30,000 mid-send makes the copy come up 20,000 bytes short.
  client_.midway = [&] { std::filesystem::resize_file(path, 30'000); };
  auto answer = form->PostWith("http://127.0.0.1:1/", client_);
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error().Message(), "file size (50000) != copy size (30000)");
}

TEST_F(FormUploaderTest, AFileThatCannotBeSentStopsBeforeTheRequest) {
  auto form = NewFormUploader();
  std::string missing = (dir_ / "missing.snap").string();
  ASSERT_TRUE(form->AddFiles("binary", {missing}).has_value());
  auto answer = form->PostWith("http://127.0.0.1:1/", client_);
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error().Message(), "open " + missing + ": no such file or directory");

  auto folder = NewFormUploader();
  std::filesystem::create_directories(dir_ / "folder");
  ASSERT_TRUE(folder->AddFiles("binary", {(dir_ / "folder").string()}).has_value());
  answer = folder->PostWith("http://127.0.0.1:1/", client_);
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error().Message(), "read " + (dir_ / "folder").string() + ": is a directory");
  // Neither the missing file nor the folder reached the client: both failed before any request.
  EXPECT_EQ(client_.calls, 0);
}

TEST_F(FormUploaderTest, OneLargeReadFillsTheTransportsBuffer) {
  std::string content(100'000, 'c');
  auto form = NewFormUploader();
  ASSERT_TRUE(form->AddFiles("binary", {File("big.snap", content)}).has_value());
  // A 1 MiB piece asks far more than one chunk; the whole 100,000-byte file must still arrive
  // intact in one part.
  client_.piece = 1 << 20;
  ASSERT_TRUE(form->PostWith("http://127.0.0.1:1/", client_).has_value());
  auto parts = Parse(client_);
  ASSERT_TRUE(parts.has_value());
  EXPECT_EQ((*parts)[0].size, content.size());
  EXPECT_EQ(form->ChunkSize(), kUploadChunkSize);
  // A chunk size of zero is raised to one.
  form->SetChunkSize(0);
  EXPECT_EQ(form->ChunkSize(), 1u);
}

TEST(FilePartHeaderTest, NamesCannotBreakOutOfTheirHeader) {
  EXPECT_EQ(FilePartHeader("binary", "app.snap"),
            "Content-Disposition: form-data; name=\"binary\"; filename=\"app.snap\"\r\n"
            "Content-Type: application/octet-stream\r\n\r\n");
  // Quotes and backslashes are escaped with a backslash, and CR LF becomes %0D%0A, so a name
  // cannot end its header line or add another.
  EXPECT_EQ(FilePartHeader("bin\"ary", "a\\b\r\nX-Evil: 1\".snap"),
            "Content-Disposition: form-data; name=\"bin\\\"ary\"; "
            "filename=\"a\\\\b%0D%0AX-Evil: 1\\\".snap\"\r\n"
            "Content-Type: application/octet-stream\r\n\r\n");
}

}  // namespace
}  // namespace norvik::services::uploader
