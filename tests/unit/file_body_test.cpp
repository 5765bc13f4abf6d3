/*
 * Tests FileBody, which opens a file to send as a request body. Open reports the path and length,
 * and Stream gives a source that yields the bytes unchanged until it returns zero. Each test gets
 * a temporary folder for its files. The cases cover binary content, an empty file, files that
 * cannot be opened, and a pipe, whose length is unknown.
 */
#include "cli/commands/configuration/file_body.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace norvik::cli::commands::configuration {
namespace {

namespace fs = std::filesystem;

class FileBodyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel test processes apart, and removing first clears leftovers from
    // an earlier run.
    dir_ = fs::temp_directory_path() / ("norvik-file-body-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& content) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  // Everything the body source gives, read in small pieces.
  static std::string Drain(const FileBody& body) {
    // The stream must declare the same length as Length; the 7-byte buffer forces many reads for
    // all but the smallest files.
    halvora::StreamedBody stream = body.Stream();
    EXPECT_EQ(stream.length, body.Length());
    std::string out;
    char buf[7];
    while (true) {
      auto n = stream.source(buf, sizeof buf);
      EXPECT_TRUE(n.has_value());
      // A failed read or a count of zero ends the loop; zero marks the end of the data.
      if (!n || *n == 0) break;
      out.append(buf, *n);
    }
    return out;
  }

  fs::path dir_;
};

TEST_F(FileBodyTest, StreamsTheFileUnchanged) {
  // A NUL byte, a 0xff byte and a newline show the content is neither decoded nor cut short at a
  // zero.
  const std::string content = std::string("not json at all") + '\0' + "\xff\n{\"a\":1}";
  const std::string path = Write("config.json", content);
  auto body = FileBody::Open(path);
  ASSERT_TRUE(body.has_value()) << body.error().Message();
  EXPECT_EQ(body->Path(), path);
  EXPECT_EQ(body->Length(), static_cast<std::int64_t>(content.size()));
  EXPECT_EQ(Drain(*body), content);
}

TEST_F(FileBodyTest, EmptyFile) {
  auto body = FileBody::Open(Write("empty.json", ""));
  ASSERT_TRUE(body.has_value());
  EXPECT_EQ(body->Length(), 0);
  EXPECT_EQ(Drain(*body), "");
}

TEST_F(FileBodyTest, FilesThatCannotBeSent) {
  const std::string missing = (dir_ / "missing.json").string();
  auto none = FileBody::Open(missing);
  ASSERT_FALSE(none.has_value());
  // A missing file fails at the stat step, while a folder passes stat and fails when read.
  EXPECT_EQ(none.error().Message(), "stat " + missing + ": no such file or directory");

  auto folder = FileBody::Open(dir_.string());
  ASSERT_FALSE(folder.has_value());
  EXPECT_EQ(folder.error().Message(), "read " + dir_.string() + ": is a directory");

  // A status error other than a missing file is left to the opening.
  const std::string underFile = Write("plain", "x") + "/child.json";
  // The path runs through a regular file, so stat fails for a reason other than absence and the
  // error comes from opening.
  auto notDir = FileBody::Open(underFile);
  ASSERT_FALSE(notDir.has_value());
  EXPECT_EQ(notDir.error().Message(), "open " + underFile + ": not a directory");
}

TEST_F(FileBodyTest, APipeHasNoLengthAndGoesInChunks) {
  const std::string fifo = (dir_ / "pipe").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a pipe for reading waits for a writer.
  std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << "streamed"; });
  auto body = FileBody::Open(fifo);
  ASSERT_TRUE(body.has_value());
  // A length of -1 means the size is unknown ahead of time.
  EXPECT_EQ(body->Length(), -1);
  EXPECT_EQ(Drain(*body), "streamed");
  writer.join();
}

}  // namespace
}  // namespace norvik::cli::commands::configuration
