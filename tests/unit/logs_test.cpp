/*
 * Tests the gateway log download code, mostly fileWriter, which writes into a directory it is
 * given as an open descriptor. A writer is used in order: fileNameDiscovered takes the name,
 * writeToFile appends bytes, then finish puts the bytes under that name, while abandon or
 * destruction leaves the directory as it was. A refused name makes every later call on that writer
 * fail. FileWriterTest gives each test a fresh "work" directory inside a temporary root, opened
 * once, and the LogsTest cases check name validation, the archive's file name, the poll interval
 * setting and the command's registration.
 */
#include "cmd/gateway/logs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "cmd/groups.h"
#include "platform/file.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace norvik::cmd::gateway {
namespace {

namespace fs = std::filesystem;

// Reads the whole file through the support helper, so expectations can compare exact bytes.
std::string Slurp(const fs::path& path) { return testing::ReadFile(path); }

// Lists only bare names at the top level. A set ignores iteration order, and comparing whole sets
// proves no stray temporary entry is left behind.
std::set<std::string> Entries(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// A fresh directory, opened, for a fileWriter to write into.
class FileWriterTest : public ::testing::Test {
 protected:
  // O_DIRECTORY makes the open fail on anything but a directory, and O_CLOEXEC keeps the
  // descriptor out of child processes. dir_ owns and closes it, and dirFd_ is the raw number each
  // fileWriter gets.
  void SetUp() override {
    fs::create_directory(root_ / "work");
    dir_.Reset(::open((root_ / "work").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Stops the test here, so no writer is ever built with -1.
    ASSERT_TRUE(dir_.valid());
    dirFd_ = dir_.get();
  }
  fs::path Work() const { return root_ / "work"; }

  // tmp_ must be declared before root_, because root_ is initialised from tmp_'s path and members
  // are built in declaration order.
  testing::TempDir tmp_{"norvik-logs"};
  const fs::path root_ = tmp_.path();
  platform::FileDescriptor dir_;
  int dirFd_ = -1;
};

TEST_F(FileWriterTest, WritesThePiecesUnderTheNameOnlyWhenFinished) {
  fileWriter writer(dirFd_);
  ASSERT_TRUE(writer.fileNameDiscovered("GW_20240131235959.gz"));
  EXPECT_EQ(writer.fileName, "GW_20240131235959.gz");
  // The explicit length passes exactly these two bytes, whatever they hold.
  ASSERT_TRUE(writer.writeToFile(std::string_view("\x1f\x8b", 2)));
  ASSERT_TRUE(writer.writeToFile(std::string(100000, 'z')));
  // Until the body is complete nothing carries the archive's name.
  EXPECT_FALSE(fs::exists(Work() / "GW_20240131235959.gz"));
  // The single entry checked afterwards shows that whatever held the bytes before finish is gone,
  // leaving only the final name.
  ASSERT_TRUE(writer.finish());
  EXPECT_EQ(Slurp(Work() / "GW_20240131235959.gz"), "\x1f\x8b" + std::string(100000, 'z'));
  EXPECT_EQ(Entries(Work()), std::set<std::string>{"GW_20240131235959.gz"});
}

TEST_F(FileWriterTest, AnEmptyBodyMakesAnEmptyFile) {
  fileWriter writer(dirFd_);
  ASSERT_TRUE(writer.fileNameDiscovered("empty.gz"));
  ASSERT_TRUE(writer.finish());
  EXPECT_TRUE(fs::is_regular_file(Work() / "empty.gz"));
  EXPECT_EQ(fs::file_size(Work() / "empty.gz"), 0u);
}

TEST_F(FileWriterTest, FileIsCreatedWithTheUsualPermissions) {
  // Fixing the mask at 022 makes the resulting mode independent of the caller's environment; the
  // test expects 0644.
  mode_t old = ::umask(022);
  fileWriter writer(dirFd_);
  ASSERT_TRUE(writer.fileNameDiscovered("perm.gz"));
  ASSERT_TRUE(writer.finish());
  ::umask(old);
  struct stat st {};
  ASSERT_EQ(::stat((Work() / "perm.gz").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(FileWriterTest, AbandonedDownloadLeavesNothing) {
  {
    fileWriter writer(dirFd_);
    ASSERT_TRUE(writer.fileNameDiscovered("cut.gz"));
    ASSERT_TRUE(writer.writeToFile("part of it"));
    // Abandoning after data was written must remove whatever held it, so the directory is empty at
    // once.
    writer.abandon();
    EXPECT_TRUE(Entries(Work()).empty());
  }
  {
    // Going out of scope unfinished is abandoning too.
    fileWriter writer(dirFd_);
    ASSERT_TRUE(writer.fileNameDiscovered("cut.gz"));
    ASSERT_TRUE(writer.writeToFile("part of it"));
  }
  EXPECT_TRUE(Entries(Work()).empty());
}

TEST_F(FileWriterTest, AnAbandonedDownloadKeepsAnOlderFileOfTheName) {
  std::ofstream(Work() / "old.gz") << "previous archive";
  fileWriter writer(dirFd_);
  ASSERT_TRUE(writer.fileNameDiscovered("old.gz"));
  ASSERT_TRUE(writer.writeToFile("new but cut"));
  // The older file keeps its content and no partial file is left beside it.
  writer.abandon();
  EXPECT_EQ(Slurp(Work() / "old.gz"), "previous archive");
  EXPECT_EQ(Entries(Work()), std::set<std::string>{"old.gz"});
}

TEST_F(FileWriterTest, AFinishedDownloadReplacesAnExistingFile) {
  std::ofstream(Work() / "same.gz") << "an older and longer archive of the same second";
  fileWriter writer(dirFd_);
  ASSERT_TRUE(writer.fileNameDiscovered("same.gz"));
  ASSERT_TRUE(writer.writeToFile("newer"));
  // The older content was longer, so an exact match proves the file was replaced and not
  // overwritten in place with an old tail left over.
  ASSERT_TRUE(writer.finish());
  EXPECT_EQ(Slurp(Work() / "same.gz"), "newer");
}

TEST_F(FileWriterTest, ALinkUnderTheNameIsReplacedNotFollowed) {
  const fs::path outside = root_ / "outside.txt";
  std::ofstream(outside) << "must stay";
  fs::create_symlink(outside, Work() / "link.gz");
  fileWriter writer(dirFd_);
  ASSERT_TRUE(writer.fileNameDiscovered("link.gz"));
  ASSERT_TRUE(writer.writeToFile("archive"));
  // The link's target keeps its text and the name now holds a regular file, so finish replaces the
  // directory entry rather than writing through the link.
  ASSERT_TRUE(writer.finish());
  EXPECT_EQ(Slurp(outside), "must stay");
  EXPECT_FALSE(fs::is_symlink(Work() / "link.gz"));
  EXPECT_EQ(Slurp(Work() / "link.gz"), "archive");
}

TEST_F(FileWriterTest, ADirectoryUnderTheNameFailsAndLeavesNoPartialFile) {
  fs::create_directory(Work() / "dir.gz");
  fileWriter writer(dirFd_);
  ASSERT_TRUE(writer.fileNameDiscovered("dir.gz"));
  ASSERT_TRUE(writer.writeToFile("archive"));
  // The error names the failing step and the file. Afterwards only the empty directory remains, so
  // the failed finish cleaned up its own data.
  auto done = writer.finish();
  ASSERT_FALSE(done);
  EXPECT_NE(done.error().Message().find("rename dir.gz: "), std::string::npos)
      << done.error().Message();
  EXPECT_EQ(Entries(Work()), std::set<std::string>{"dir.gz"});
  EXPECT_TRUE(fs::is_empty(Work() / "dir.gz"));
}

TEST_F(FileWriterTest, RefusesNamesThatAreNotOneFileName) {
  // Each name either leaves the directory or is not a single name. Nothing may appear in work or
  // in its parent.
  for (const char* name : {"../x.gz", "a/b.gz", ".", "..", "", "/tmp/x.gz"}) {
    SCOPED_TRACE(name);
    fileWriter writer(dirFd_);
    EXPECT_FALSE(writer.fileNameDiscovered(name));
    EXPECT_FALSE(writer.writeToFile("x"));
    EXPECT_FALSE(writer.finish());
  }
  EXPECT_TRUE(Entries(Work()).empty());
  EXPECT_EQ(Entries(root_), std::set<std::string>{"work"});
}

TEST(LogsTest, ValidateFileNameComponent) {
  struct Case {
    std::string name;
    const char* error;  // nullptr: accepted
  };
  // Only the empty name, exactly "." and "..", names holding "/" and names holding NUL are
  // refused; dots at either end are fine. The NUL case needs an explicit length of 3, and its
  // message shows the byte escaped.
  const Case cases[] = {
      {"C1234B2010-00042", nullptr},
      {"..x", nullptr},
      {"x..", nullptr},
      {".hidden", nullptr},
      {"", "an empty name is not a file name"},
      {".", "\".\" names a directory"},
      {"..", "\"..\" names a directory"},
      {"../x", "\"../x\" holds a \"/\""},
      {"a/b", "\"a/b\" holds a \"/\""},
      {"/", "\"/\" holds a \"/\""},
      {std::string("a\0b", 3), "\"a\\x00b\" holds a NUL byte"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto st = ValidateFileNameComponent(c.name);
    if (c.error == nullptr) {
      EXPECT_TRUE(st) << st.error().Message();
    } else {
      ASSERT_FALSE(st);
      EXPECT_EQ(st.error().Message(), c.error);
    }
  }
}

TEST(LogsTest, FileNameHasTheSerialAndTheUTCTime) {
  const auto utc = platform::Location::UTC();
  // The name is serial, "_", the UTC time as year, month, day, hour, minute, second, then ".gz".
  // Nanoseconds are dropped, not rounded: 59.999999999 seconds stays 59.
  EXPECT_EQ(LogFileName("C1234B2010-00042",
                        platform::Time::Date(2024, 1, 31, 23, 59, 59, 999999999, utc)),
            "C1234B2010-00042_20240131235959.gz");
  EXPECT_EQ(LogFileName("12345678", platform::Time::Date(2024, 3, 4, 5, 6, 7, 0, utc)),
            "12345678_20240304050607.gz");
  // A time shown in another zone names the same UTC second.
  const auto east = platform::Location::Fixed("", 2 * 3600);
  // The zone is two hours east, so 01:30 there is 23:30 UTC on the day before, and the name
  // carries that earlier day.
  EXPECT_EQ(LogFileName("X", platform::Time::Date(2024, 1, 1, 1, 30, 0, 0, east)),
            "X_20231231233000.gz");
}

TEST(LogsTest, PollIntervalIsOneSecondUnlessSetToAValidNumber) {
  struct Case {
    const char* value;  // "": not given
    long long ms;
  };
  // The value is in milliseconds. Only a plain decimal from 0 to 60000 is used; empty, too large,
  // negative, suffixed or space-led text falls back to 1000.
  const Case cases[] = {
      {"", 1000},   {"0", 0},       {"25", 25},    {"60000", 60000}, {"60001", 1000},
      {"-1", 1000}, {"10ms", 1000}, {"abc", 1000}, {" 5", 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // The setting lasts only for this pass of the loop.
    testing::ScopedSetting interval("NORVIK_LOG_POLL_INTERVAL_MS", c.value);
    EXPECT_EQ(LogPollInterval().count(), c.ms);
  }
}

// The gateway group must hold a "logs" child that takes one serial number, with "duration"
// defaulting to "lastHour" and "unit" to empty.
TEST(LogsTest, CommandIsRegisteredInTheGatewayGroup) {
  auto group = NewCommand();
  cli::Command* logs = group->FindChild("logs");
  ASSERT_NE(logs, nullptr);
  EXPECT_EQ(logs->use, "logs SERIAL_NUMBER");
  EXPECT_EQ(logs->shortDesc, "Fetch logs from a gateway");
  ASSERT_NE(logs->LookupFlag("duration"), nullptr);
  EXPECT_EQ(logs->GetString("duration"), "lastHour");
  ASSERT_NE(logs->LookupFlag("unit"), nullptr);
  EXPECT_EQ(logs->GetString("unit"), "");
}

}  // namespace
}  // namespace norvik::cmd::gateway
