/*
 * Tests splitting a command line into words, choosing the browser command from the BROWSER
 * setting, and starting that command with a URL. SplitCommandLine follows shell-like quoting and
 * escaping but expands nothing; BrowserCommand splits BROWSER with it and falls back to xdg-open
 * when the setting is blank; Start runs the words with the URL appended as one more argument, and
 * Open chains BrowserCommand and Start. The Browser that Start returns is polled through Ended,
 * which stays empty while the command runs and then holds its outcome.
 */
#include "platform/browser.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace norvik::platform::browser {
namespace {

using ::testing::HasSubstr;

TEST(SplitCommandLineTest, Words) {
  struct Case {
    const char* line;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"firefox", {"firefox"}},
      {"  firefox   --new-window \t", {"firefox", "--new-window"}},
      {"", {}},
      {" \t\n", {}},
      {"'/opt/My Browser/run' -x", {"/opt/My Browser/run", "-x"}},
      {"\"/opt/My Browser/run\" -x", {"/opt/My Browser/run", "-x"}},
      {R"(a\ b c)", {"a b", "c"}},
      {R"("a \"q\" \\ \n" b)", {R"(a "q" \ \n)", "b"}},
      {R"('it''s' x)", {"its", "x"}},
      {R"('a\b')", {R"(a\b)"}},
      {"'' x", {"", "x"}},
      {"pre'mid dle'post", {"premid dlepost"}},
      // Nothing is expanded.
      {"$HOME/bin/b `id` $(id) ~ *", {"$HOME/bin/b", "`id`", "$(id)", "~", "*"}},
      {"a;b|c&d", {"a;b|c&d"}},
  };
  for (const auto& c : cases) {
    auto got = SplitCommandLine(c.line);
    ASSERT_TRUE(got) << c.line;
    EXPECT_EQ(*got, c.want) << c.line;
  }
  // An unclosed quote is an error, and so is a trailing backslash, including one that escapes what
  // would have been the closing double quote.
  for (const char* bad : {"'open", "\"open", "x\\", "a \"b\\\""}) {
    EXPECT_FALSE(SplitCommandLine(bad)) << bad;
  }
}

TEST(BrowserCommandTest, BROWSERElseXdgOpen) {
  struct Case {
    const char* setting;  // "": not given
    std::vector<std::string> want;
  };
  // A blank setting, spaces only included, falls back to xdg-open; any other setting is split with
  // its quotes honored.
  const Case cases[] = {
      {"", {"xdg-open"}},
      {"   ", {"xdg-open"}},
      {"sh '/tmp/my script' --flag", {"sh", "/tmp/my script", "--flag"}},
  };
  for (const auto& c : cases) {
    testing::ScopedSetting browser("BROWSER", c.setting);
    auto got = BrowserCommand();
    ASSERT_TRUE(got) << c.setting;
    EXPECT_EQ(*got, c.want) << c.setting;
  }
  testing::ScopedSetting unclosed("BROWSER", "sh 'unclosed");
  auto bad = BrowserCommand();
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().Message(), "BROWSER: unclosed single quote in the command");
}

class StartTest : public ::testing::Test {
 protected:
  // Polls Ended every 5 ms up to 2000 times, about ten seconds, and returns the command's outcome;
  // a command that never ends becomes a failure instead of a hung test.
  static Status WaitForEnd(Browser& b) {
    for (int i = 0; i < 2000; ++i) {
      if (auto ended = b.Ended()) return *ended;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return Fail("the command did not end");
  }
  std::string Read(const std::string& name) { return testing::ReadFile(dir_ / name); }

  testing::TempDir dir_{"norvik-browser"};
};

TEST_F(StartTest, URLIsTheLastArgumentAndNoShellSeesIt) {
  // The script writes each argument on a line of its own, and what it reads
  // from standard input.
  std::string script = (dir_ / "record.sh").string();
  // The script's output goes to "$1", its first argument, which is itself printed first; that is
  // why the expected text starts with the output path.
  std::ofstream(script) << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$1\"\n"
                           "cat > \"$1.stdin\"\n";
  std::string out = (dir_ / "args").string();
  // The URL holds command substitutions, backticks, a pipe, a redirect and quotes; a shell parsing
  // it would run the touch commands, so the files' absence shows that the URL reached the script
  // as one literal argument.
  std::string url = "http://localhost:6969/login?a=1&b=$(touch " + (dir_ / "pwned").string() +
                    ");`touch " + (dir_ / "pwned2").string() + "`|x>y 'q' \"dq\"";
  auto b = Start({"sh", script, out}, url);
  ASSERT_TRUE(b) << b.error().Message();
  ASSERT_TRUE(WaitForEnd(**b));
  // The script got exactly two arguments: the output path given in the command, then the URL last.
  EXPECT_EQ(Read("args"), out + "\n" + url + "\n");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "pwned"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "pwned2"));
  // Standard input is not the program's: the browser reads nothing.
  EXPECT_EQ(Read("args.stdin"), "");
}

TEST_F(StartTest, InheritsNoOtherOpenFile) {
  std::string script = (dir_ / "fds.sh").string();
  std::ofstream(script) << "ls /proc/self/fd > \"$1\"\n";
  // An open descriptor of this process without close-on-exec, numbered
  // above any the script opens itself.
  int fd = ::fcntl(STDERR_FILENO, F_DUPFD, 100);
  ASSERT_GE(fd, 100);
  auto b = Start({"sh", script, (dir_ / "fds").string()}, "http://localhost/");
  ASSERT_TRUE(b);
  ASSERT_TRUE(WaitForEnd(**b));
  ::close(fd);
  std::istringstream listed(Read("fds"));
  std::string entry;
  std::vector<int> fds;
  while (listed >> entry) fds.push_back(std::stoi(entry));
  EXPECT_FALSE(fds.empty());
  // The duplicated number must be missing from the list, so the child did not inherit it.
  EXPECT_EQ(std::count(fds.begin(), fds.end(), fd), 0) << Read("fds");
}

TEST_F(StartTest, FailuresToStartAndToOpen) {
  // A missing program fails at Start itself, with its path quoted after "exec:", rather than later
  // through Ended.
  auto missing = Start({"/nonexistent/norvik-browser"}, "http://localhost/");
  ASSERT_FALSE(missing);
  EXPECT_THAT(missing.error().Message(), HasSubstr("exec: \"/nonexistent/norvik-browser\""));
  // An empty word list and an empty program name also fail at Start.
  EXPECT_FALSE(Start({}, "http://localhost/"));
  EXPECT_FALSE(Start({""}, "http://localhost/"));

  // A program that starts but exits non-zero starts fine; the failure arrives through Ended, named
  // by the program's first word and its exit status.
  auto fails = Start({"sh", "-c", "exit 3"}, "http://localhost/");
  ASSERT_TRUE(fails);
  Status s = WaitForEnd(**fails);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().Message(), "sh: exit status 3");

  // $$ is the shell's own process ID, so the shell kills itself; an end by signal is reported with
  // the word "signal".
  auto killed = Start({"sh", "-c", "kill -9 $$"}, "http://localhost/");
  ASSERT_TRUE(killed);
  Status k = WaitForEnd(**killed);
  ASSERT_FALSE(k);
  EXPECT_THAT(k.error().Message(), HasSubstr("signal"));

  auto ok = Start({"true"}, "http://localhost/");
  ASSERT_TRUE(ok);
  EXPECT_TRUE(WaitForEnd(**ok));
  // Once ended, the outcome stays.
  EXPECT_TRUE((*ok)->Ended().has_value());
}

TEST_F(StartTest, OpenUsesBROWSER) {
  std::string out = (dir_ / "opened").string();
  // Under sh -c the first argument after the script becomes $0, and Open appends the URL there, so
  // the script writes the URL it was given.
  testing::ScopedSetting browser("BROWSER", "sh -c 'printf %s \"$0\" > " + out + "'");
  auto b = Open("http://localhost:1/login");
  ASSERT_TRUE(b) << b.error().Message();
  ASSERT_TRUE(WaitForEnd(**b));
  EXPECT_EQ(Read("opened"), "http://localhost:1/login");
}

}  // namespace
}  // namespace norvik::platform::browser
