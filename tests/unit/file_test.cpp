/*
 * Tests the file helpers. WriteAll is driven through its pluggable core WriteAllWith, and
 * FileDescriptor's ownership is checked. ReadSmallFile is tested at its bound, and ReplacementFile
 * writes new contents beside the old file, putting them under the name only on Commit. The rest
 * cover ReplaceFile modes, CreateParentDirectories and EmptyFileIfExists. Errors are compared
 * exactly in the form "verb path: reason", and Entries lists the folder to prove no temporary file
 * is left behind.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace norvik::platform {
namespace {

namespace fs = std::filesystem;

// Collects file names only, as a set, so directory order does not matter.
std::set<std::string> Entries(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// F_GETFD fails with -1 on a descriptor that is not open.
bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

// A write function that takes at most `step` bytes a call, is interrupted
// once, and fails for good after `capacity` bytes.
struct ShortWriter {
  std::size_t step;
  std::size_t capacity;
  int failure;
  std::string written{};
  int calls = 0;

  // The second call always fails with EINTR, and once capacity is reached every call fails with
  // the stored errno. Each other call takes the smallest of size, step and the room left. With
  // step 3 over 36 bytes that is twelve successful calls plus the interrupted one, hence at least
  // 13.
  ssize_t operator()(const char* data, std::size_t size) {
    ++calls;
    if (calls == 2) {
      errno = EINTR;
      return -1;
    }
    if (written.size() >= capacity) {
      errno = failure;
      return -1;
    }
    std::size_t n = std::min({size, step, capacity - written.size()});
    written.append(data, n);
    return static_cast<ssize_t>(n);
  }
};

TEST(WriteAllTest, WritesOnAfterShortAndInterruptedWrites) {
  const std::string data = "0123456789abcdefghijklmnopqrstuvwxyz";
  ShortWriter writer{.step = 3, .capacity = 1000, .failure = 0};
  // std::ref lets the test read the writer's counters after the call.
  ASSERT_TRUE(detail::WriteAllWith(std::ref(writer), data, "out"));
  EXPECT_EQ(writer.written, data);
  EXPECT_GE(writer.calls, 13);

  // Capacity 10 and step 4 give: 4 bytes, EINTR, 4 bytes, then 2 bytes. After that ENOSPC ends the
  // write with exactly ten bytes written.
  ShortWriter full{.step = 4, .capacity = 10, .failure = ENOSPC};
  auto failed = detail::WriteAllWith(std::ref(full), data, "out.gz");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().Message(), "write out.gz: no space left on device");
  EXPECT_EQ(full.written, data.substr(0, 10));

  // A function that takes nothing and reports no error cannot keep the loop
  // going for ever.
  auto stuck =
      detail::WriteAllWith([](const char*, std::size_t) -> ssize_t { return 0; }, data, "out");
  ASSERT_FALSE(stuck);
  EXPECT_EQ(stuck.error().Message(), "write out: input/output error");
}

TEST(WriteAllTest, AFullDeviceIsAnError) {
  // /dev/full can be opened for writing, but every write fails with ENOSPC.
  FileDescriptor full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
  if (!full.valid()) GTEST_SKIP() << "no /dev/full here";
  auto failed = WriteAll(full.get(), "bytes", "/dev/full");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().Message(), "write /dev/full: no space left on device");
}

TEST(FileDescriptorTest, ClosesWhatItOwnsOnce) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  {
    FileDescriptor read(fds[0]);
    // The move leaves the source invalid and the descriptor still open, now owned by moved;
    // leaving the block closes it once.
    FileDescriptor moved = std::move(read);
    EXPECT_FALSE(read.valid());  // NOLINT(bugprone-use-after-move): what a move leaves
    EXPECT_EQ(moved.get(), fds[0]);
    EXPECT_TRUE(IsOpen(fds[0]));
  }
  EXPECT_FALSE(IsOpen(fds[0]));
  FileDescriptor write(fds[1]);
  // Close returns 0 and empties the object; a second Close on the empty object also returns 0.
  EXPECT_EQ(write.Close(), 0);
  EXPECT_FALSE(write.valid());
  EXPECT_FALSE(IsOpen(fds[1]));
  EXPECT_EQ(write.Close(), 0);
}

class FileTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  testing::TempDir dir_{"norvik-file"};
};

TEST_F(FileTest, ReadSmallFileReadsRegularFilesWithinTheBound) {
  testing::WriteFile(dir_ / "ten", "0123456789");
  // A limit equal to the size is allowed; only a file larger than the limit fails, as the 9-byte
  // case below shows.
  EXPECT_EQ(ReadSmallFile(Path("ten"), 10).value(), "0123456789");
  EXPECT_EQ(ReadSmallFile(Path("ten"), 1 << 20).value(), "0123456789");
  testing::WriteFile(dir_ / "empty", "");
  EXPECT_EQ(ReadSmallFile(Path("empty"), 0).value(), "");

  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  fs::create_directory(dir_ / "folder");
  struct Case {
    std::string path;
    std::size_t limit;
    std::string want;
  };
  const Case cases[] = {
      {Path("ten"), 9, "read " + Path("ten") + ": the file is larger than 9 bytes"},
      {Path("missing"), 10, "open " + Path("missing") + ": no such file or directory"},
      {Path("ten") + "/below", 10, "open " + Path("ten") + "/below: not a directory"},
      {Path("folder"), 10, "read " + Path("folder") + ": is a directory"},
      {Path("fifo"), 10, "read " + Path("fifo") + ": not a regular file"},
      {"/dev/zero", 10, "read /dev/zero: not a regular file"},
  };
  // Timed because opening a FIFO for reading normally blocks until a writer appears.
  const auto start = std::chrono::steady_clock::now();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto got = ReadSmallFile(c.path, c.limit);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().Message(), c.want);
  }
  // The FIFO was refused without waiting for a writer.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST_F(FileTest, ReplacementAppearsWholeOnCommitOnly) {
  testing::WriteFile(dir_ / "doc", "the old contents, longer than the new");
  // AT_FDCWD resolves the path against the working directory; the empty options take the defaults.
  auto file = ReplacementFile::Create(AT_FDCWD, Path("doc"), {});
  ASSERT_TRUE(file) << file.error().Message();
  ASSERT_TRUE(file->Write("new "));
  ASSERT_TRUE(file->Write("contents"));
  EXPECT_EQ(testing::ReadFile(dir_ / "doc"), "the old contents, longer than the new");
  // Before Commit the folder holds the old file plus the one being written, two entries in all.
  EXPECT_EQ(Entries(dir_.path()).size(), 2u);
  ASSERT_TRUE(file->Commit());
  EXPECT_EQ(testing::ReadFile(dir_ / "doc"), "new contents");
  // Commit moves the new file onto the name, leaving doc as the only entry.
  EXPECT_EQ(Entries(dir_.path()), std::set<std::string>{"doc"});
  // Committed once: nothing more can be written or committed.
  EXPECT_FALSE(file->Write("more"));
  EXPECT_FALSE(file->Commit());
}

TEST_F(FileTest, AFailedReplacementKeepsTheOldFile) {
  testing::WriteFile(dir_ / "doc", "old");
  {
    // Abandoned, or dropped before Commit.
    auto abandoned = ReplacementFile::Create(AT_FDCWD, Path("doc"), {});
    ASSERT_TRUE(abandoned);
    ASSERT_TRUE(abandoned->Write("new"));
    // Abandon discards the new file; dropped leaves scope without Commit, and its file must
    // disappear as well.
    abandoned->Abandon();
    auto dropped = ReplacementFile::Create(AT_FDCWD, Path("doc"), {});
    ASSERT_TRUE(dropped);
    ASSERT_TRUE(dropped->Write("new"));
  }
  EXPECT_EQ(testing::ReadFile(dir_ / "doc"), "old");
  EXPECT_EQ(Entries(dir_.path()), std::set<std::string>{"doc"});

  // A write the file system refuses half-way (here the file size limit: the
  // first write is cut short, the next fails) leaves the old file alone.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previousAction {};
  // SIGXFSZ is ignored so that exceeding the size limit yields an error instead of ending the
  // process; the old action and limit are saved for restoring.
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previousAction), 0);
  rlimit previousLimit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previousLimit), 0);
  Status written;
  {
    auto file = ReplacementFile::Create(AT_FDCWD, Path("doc"), {});
    ASSERT_TRUE(file);
    rlimit small = previousLimit;
    small.rlim_cur = 8;
    // The limit is lowered only after Create, so that only the write meets it, and it is restored
    // before the file object is destroyed.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    written = file->Write("more than eight bytes");
    ::setrlimit(RLIMIT_FSIZE, &previousLimit);
  }
  ::sigaction(SIGXFSZ, &previousAction, nullptr);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().Message(), "write " + Path("doc") + ": file too large");
  EXPECT_EQ(testing::ReadFile(dir_ / "doc"), "old");
  EXPECT_EQ(Entries(dir_.path()), std::set<std::string>{"doc"});

  // A rename that fails (a folder holds the name) removes the new file.
  fs::create_directory(dir_ / "folder");
  auto onFolder = ReplacementFile::Create(AT_FDCWD, Path("folder"), {});
  ASSERT_TRUE(onFolder);
  ASSERT_TRUE(onFolder->Write("x"));
  auto renamed = onFolder->Commit();
  ASSERT_FALSE(renamed);
  EXPECT_EQ(renamed.error().Message(), "rename " + Path("folder") + ": is a directory");
  // The failed commit leaves no temporary behind: only doc and folder remain.
  EXPECT_EQ(Entries(dir_.path()), (std::set<std::string>{"doc", "folder"}));
}

TEST_F(FileTest, SpecialFilesUnderTheNameAreNeverReplaced) {
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  auto refused = ReplacementFile::Create(AT_FDCWD, Path("fifo"), {});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().Message(), "open " + Path("fifo") + ": not a regular file");

  // One that takes the name while the new contents are written.
  auto file = ReplacementFile::Create(AT_FDCWD, Path("late"), {});
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->Write("x"));
  // The FIFO appears after Create, so Commit itself must notice the special file; the FIFO is left
  // in place.
  ASSERT_EQ(::mkfifo(Path("late").c_str(), 0600), 0);
  auto late = file->Commit();
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().Message(), "rename " + Path("late") + ": not a regular file");
  EXPECT_TRUE(fs::is_fifo(dir_ / "late"));
  EXPECT_EQ(Entries(dir_.path()), (std::set<std::string>{"fifo", "late"}));
}

TEST_F(FileTest, PermissionsOfTheNewFile) {
  // Under umask 022 the default mode becomes 0644. exactMode gives 0600 on a file that was 0666,
  // and 0640 despite umask 077, so an exact mode ignores the umask. The saved umask is restored
  // afterwards.
  mode_t old = ::umask(022);
  ASSERT_TRUE(ReplaceFile(Path("usual"), "x", {}));
  testing::WriteFile(dir_ / "secret", "wide open");
  ::chmod(Path("secret").c_str(), 0666);
  ASSERT_TRUE(ReplaceFile(Path("secret"), "x", {.mode = 0600, .exactMode = true}));
  ::umask(077);
  ASSERT_TRUE(ReplaceFile(Path("narrow"), "x", {.mode = 0640, .exactMode = true}));
  ::umask(old);
  auto mode = [&](const std::string& name) {
    struct stat st {};
    ::stat(Path(name).c_str(), &st);
    return st.st_mode & 07777;
  };
  EXPECT_EQ(mode("usual"), 0644u);
  EXPECT_EQ(mode("secret"), 0600u);
  EXPECT_EQ(mode("narrow"), 0640u);
}

TEST_F(FileTest, ParentFoldersAndEmptying) {
  // The doubled slash is accepted, and only the parents are made, never the last component.
  ASSERT_TRUE(CreateParentDirectories(Path("a/b//c/file"), 0755));
  EXPECT_TRUE(fs::is_directory(dir_ / "a" / "b" / "c"));
  EXPECT_FALSE(fs::exists(dir_ / "a" / "b" / "c" / "file"));
  EXPECT_TRUE(CreateParentDirectories(Path("a/b/c/file"), 0755));
  // A bare name has no parent to make, so it succeeds.
  EXPECT_TRUE(CreateParentDirectories("file-here", 0755));

  testing::WriteFile(dir_ / "plain", "x");
  auto underFile = CreateParentDirectories(Path("plain/sub/file"), 0755);
  ASSERT_FALSE(underFile);
  // The error names the first folder that could not be made.
  EXPECT_EQ(underFile.error().Message(), "mkdir " + Path("plain/sub") + ": not a directory");

  // A missing file counts as success, a regular file is cut to zero bytes, and a FIFO is refused.
  EXPECT_TRUE(EmptyFileIfExists(Path("missing")));
  ASSERT_TRUE(EmptyFileIfExists(Path("plain")));
  EXPECT_EQ(fs::file_size(dir_ / "plain"), 0u);
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  auto fifo = EmptyFileIfExists(Path("fifo"));
  ASSERT_FALSE(fifo);
  EXPECT_EQ(fifo.error().Message(), "truncate " + Path("fifo") + ": not a regular file");
}

}  // namespace
}  // namespace norvik::platform
