// A token path that names no regular file: every command fails at once with
// a clear error, where reading a FIFO would wait for a writer for ever.
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <chrono>

#include "e2e/harness.h"

namespace norvik::testing {
namespace {

using ::testing::HasSubstr;

const std::string kLogIn =
    "Error: token file not found, or invalid. Please run `norvik auth login`";

class TokenPathTest : public E2E {
 protected:
  // Runs norvik with the token file at `path` and says how long it took.
  ProcessResult RunWithTokenPath(const std::vector<std::string>& args, const std::string& path,
                                 std::chrono::milliseconds& took) {
    const auto start = std::chrono::steady_clock::now();
    auto r = Run(args, {{"NORVIK_ACCESS_TOKEN_FILENAME", path}});
    took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
    return r;
  }
};

TEST_F(TokenPathTest, FIFOFailsWithinASecond) {
  const std::string fifo = (home_ / "tokens.fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::chrono::milliseconds took{};

  auto whoami = RunWithTokenPath({"auth", "whoami", "-v"}, fifo, took);
  EXPECT_LT(took, std::chrono::seconds(1));
  EXPECT_EQ(whoami.exitCode, 1);
  EXPECT_THAT(whoami.err, HasSubstr(kLogIn));
  EXPECT_THAT(whoami.err, HasSubstr("error loading token(s) from storage: read " + fifo +
                                    ": not a regular file"));

  auto logout = RunWithTokenPath({"auth", "logout"}, fifo, took);
  EXPECT_LT(took, std::chrono::seconds(1));
  EXPECT_EQ(logout.exitCode, 1);
  EXPECT_THAT(logout.err, HasSubstr("Error: truncate " + fifo + ": not a regular file"));

  // Nothing took the FIFO's place.
  struct stat st {};
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(sim_->Requests().size(), 0u);
}

TEST_F(TokenPathTest, DeviceFailsWithinASecond) {
  for (const std::string device : {"/dev/zero", "/dev/null"}) {
    SCOPED_TRACE(device);
    std::chrono::milliseconds took{};
    auto r = RunWithTokenPath({"gateway", "list", "-v"}, device, took);
    EXPECT_LT(took, std::chrono::seconds(1));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, HasSubstr(kLogIn));
    EXPECT_THAT(r.err, HasSubstr("read " + device + ": not a regular file"));
  }
  EXPECT_EQ(sim_->Requests().size(), 0u);
}

}  // namespace
}  // namespace norvik::testing
