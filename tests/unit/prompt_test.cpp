/*
 * Tests the prompts that read answers through Terminal. The fixture's Answer points Terminal at
 * string streams, and TearDown restores the standard streams and logging so that no test leaks
 * into the next. Failed reads and numbers that do not parse are fatal: the line is logged once as
 * "fatal: ..." and returned as an error already marked as shown. The death tests run the real
 * standard input in a child process.
 */
#include "cli/prompt/prompt.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>

#include "platform/log.h"

namespace norvik::cli::prompt {
namespace {

using ::testing::ExitedWithCode;
using ::testing::HasSubstr;

class PromptTest : public ::testing::Test {
 protected:
  // Answers `input` to the prompts that follow.
  void Answer(const std::string& input) {
    // clear() drops the end-of-file and fail flags left by earlier reads, which would otherwise
    // make the next prompt fail at once. Emptying out_ makes Asked show only the new prompts.
    in_.str(input);
    in_.clear();
    out_.str("");
    Terminal::SetForTesting(in_, out_);
  }
  std::string Asked() const { return out_.str(); }

  // Runs one prompt that must fail as fatal: the fatal line is logged once
  // and the prompt returns the error that ends the command, already shown.
  template <class Prompt>
  void ExpectFatal(Prompt&& prompt, const std::string& line) {
    std::ostringstream logged;
    platform::log::ToStream(logged);
    // The log is captured only while the prompt runs and is restored before the ASSERT, which
    // could otherwise return early and leave logging redirected.
    auto result = prompt();
    platform::log::ToStandardError();
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(platform::log::IsAlreadyShown(result.error()));
    EXPECT_EQ(logged.str(), "fatal: " + line + "\n");
    EXPECT_EQ("fatal: " + result.error().Message() + "\n", logged.str());
  }

  void TearDown() override {
    Terminal::UseStandardStreams();
    platform::log::ToStandardError();
  }

  std::istringstream in_;
  std::ostringstream out_;
};

TEST_F(PromptTest, AnswersPipedInOneBlockReachConsecutivePrompts) {
  // One buffer serves several prompts, one line each. Surrounding whitespace is trimmed, an empty
  // line makes IntFallback return its fallback, and "rest" is never read.
  Answer("alpha\n  beta \t\n7\nyes\n\nEurope/Oslo\nrest");
  EXPECT_EQ(String("first"), "alpha");
  EXPECT_EQ(String("second"), "beta");
  EXPECT_EQ(Int("n"), 7);
  EXPECT_EQ(YesNo("ok", false), true);
  EXPECT_EQ(IntFallback("minutes", 480), 480);
  EXPECT_EQ(Location("zone").value().Name(), "Europe/Oslo");
  // Prompts are written back to back without newlines. YesNo and Location add their default hints.
  EXPECT_EQ(Asked(),
            "first: second: n: ok [yes/no. default no]: minutes: zone (default \"UTC\". also "
            "accepts any IANA-recognized name such as \"America/Los_Angeles\"): ");
}

// The same through the real standard input, in a child process.
TEST_F(PromptTest, OneReaderOverStandardInput) {
  // In the child, a pipe holding three lines becomes stdin, and closing its write end gives end of
  // file. Exit codes 2 to 5 show which step failed; exit 0 only if each prompt got its own line in
  // order.
  EXPECT_EXIT(
      {
        platform::log::ToStandardError();
        int fds[2];
        if (pipe(fds) != 0) std::exit(2);
        const std::string block = "first\nsecond\nthird\n";
        if (write(fds[1], block.data(), block.size()) != static_cast<ssize_t>(block.size())) {
          std::exit(2);
        }
        close(fds[1]);
        dup2(fds[0], STDIN_FILENO);
        if (std::freopen("/dev/null", "w", stdout) == nullptr) std::exit(2);
        Terminal::UseStandardStreams();
        if (String("a") != "first") std::exit(3);
        if (String("b") != "second") std::exit(4);
        if (String("c") != "third") std::exit(5);
        std::exit(0);
      },
      ExitedWithCode(0), "");
}

// The real standard input closed or empty, in a child: the prompt fails with
// the fatal line's error, which the child turns into its exit status.
TEST_F(PromptTest, ClosedStandardInputIsFatal) {
  // With descriptor 0 closed the read fails. The child exits 1 only when the error is marked as
  // shown, and stderr must carry the message.
  EXPECT_EXIT(
      {
        platform::log::ToStandardError();
        close(STDIN_FILENO);
        if (std::freopen("/dev/null", "w", stdout) == nullptr) std::exit(2);
        Terminal::UseStandardStreams();
        auto name = String("name");
        std::exit(!name && platform::log::IsAlreadyShown(name.error()) ? 1 : 5);
      },
      ExitedWithCode(1), "could not read shell input: ");
}

TEST_F(PromptTest, EmptyStandardInputIsFatal) {
  // Reading /dev/null gives end of file at once, reported as "EOF".
  EXPECT_EXIT(
      {
        platform::log::ToStandardError();
        if (std::freopen("/dev/null", "r", stdin) == nullptr) std::exit(2);
        if (std::freopen("/dev/null", "w", stdout) == nullptr) std::exit(2);
        Terminal::UseStandardStreams();
        auto count = Int("count");
        std::exit(!count && platform::log::IsAlreadyShown(count.error()) ? 1 : 5);
      },
      ExitedWithCode(1), "fatal: could not read shell input: EOF");
}

TEST_F(PromptTest, InputEndingBeforeALineFeedIsFatal) {
  // A last line without a line feed is not accepted, even when it has text.
  for (const char* input : {"", "no line feed"}) {
    SCOPED_TRACE(input);
    Answer(input);
    ExpectFatal([] { return YesNo("sure", true); }, "could not read shell input: EOF");
    Answer(input);
    ExpectFatal([] { return Location("zone"); }, "could not read shell input: EOF");
  }
}

TEST_F(PromptTest, LinesHaveABound) {
  // A line of exactly kMaxLine bytes is read and the next line still follows. One byte more is
  // fatal, and so is a long input without any line feed.
  Answer(std::string(Terminal::kMaxLine, 'x') + "\nnext\n");
  EXPECT_EQ(String("big").value().size(), Terminal::kMaxLine);
  EXPECT_EQ(String("small"), "next");

  Answer(std::string(Terminal::kMaxLine + 1, 'x') + "\n");
  ExpectFatal([] { return String("big"); },
              "could not read shell input: line longer than 1048576 bytes");
  Answer(std::string(3 * Terminal::kMaxLine, 'x'));
  ExpectFatal([] { return String("big"); },
              "could not read shell input: line longer than 1048576 bytes");
}

TEST_F(PromptTest, CarriageReturnLineFeed) {
  // The carriage return before each line feed is dropped.
  Answer("hello\r\n15\r\nyes\r\nno\r\n");
  EXPECT_EQ(String("q"), "hello");
  EXPECT_EQ(Int("n"), 15);
  EXPECT_EQ(YesNo("a", false), true);
  EXPECT_EQ(YesNo("b", true), false);
}

TEST_F(PromptTest, SuffixIsNotDoubled) {
  struct Case {
    const char* question;
    const char* suffix;
    const char* want;
  };
  // The suffix is added unless the question already ends with it. "Name:" does not end with ": ",
  // so the colon is doubled.
  const Case cases[] = {
      {"Name: ", ": ", "Name: "},
      {"Name", ": ", "Name: "},
      {"Name:", ": ", "Name:: "},
      {"Name ", ": ", "Name : "},
      {"", ": ", ": "},
      {"Go [yes/no. default yes]: ", " [yes/no. default yes]: ", "Go [yes/no. default yes]: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.question);
    Answer("");
    printPromptWithSuffix(c.question, c.suffix);
    EXPECT_EQ(Asked(), c.want);
  }
  Answer("x\n");
  String("Site name: ");
  // String follows the same rule.
  EXPECT_EQ(Asked(), "Site name: ");
}

TEST_F(PromptTest, YesNo) {
  struct Case {
    const char* answer;
    bool defaultYes;
    bool want;
  };
  // yes, y and true in any case mean yes, and no, n and false mean no. Anything else takes the
  // default, including an empty answer and one padded with spaces, since YesNo does not trim
  // spaces. A trailing \r is dropped.
  const Case cases[] = {
      {"Y", false, true},      {"yes", false, true},    {"TRUE", false, true},
      {"y", false, true},      {"YeS", false, true},    {"N", false, false},
      {"No", false, false},    {"false", false, false}, {"", false, false},
      {"maybe", false, false}, {" yes", false, false},  {"yes ", false, false},
      {"N", true, false},      {"no", true, false},     {"FALSE", true, false},
      {"", true, true},        {"maybe", true, true},   {" no", true, true},
      {"ja", true, true},      {"yes\r", true, true},   {"\r", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.answer + "\" default " + (c.defaultYes ? "yes" : "no"));
    Answer(std::string(c.answer) + "\n");
    EXPECT_EQ(YesNo("Continue?", c.defaultYes), c.want);
    EXPECT_EQ(Asked(), c.defaultYes ? "Continue? [yes/no. default yes]: "
                                    : "Continue? [yes/no. default no]: ");
  }
}

TEST_F(PromptTest, Numbers) {
  struct Case {
    const char* answer;
    std::int64_t want;
  };
  // Whitespace is trimmed, a leading sign is allowed, leading zeros read as decimal, and both
  // int64 limits are accepted.
  const Case cases[] = {
      {"", 480},
      {"  15 ", 15},
      {"\t-7\t", -7},
      {"+9", 9},
      {"0", 0},
      {"007", 7},
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    Answer(std::string(c.answer) + "\n");
    EXPECT_EQ(IntFallback("Duration", 480), c.want);
  }
  // Int treats an empty or blank line as 0 rather than as an error.
  Answer("\n");
  EXPECT_EQ(Int("n"), 0);
  Answer("  \n");
  EXPECT_EQ(Int("n"), 0);
}

TEST_F(PromptTest, NumbersThatDoNotParseAreFatal) {
  struct Case {
    const char* answer;
    const char* line;
  };
  // Fractions, inner spaces, a lone sign and hex are invalid syntax. Values beyond int64 are out
  // of range. Each message quotes the answer twice.
  const Case cases[] = {
      {"1.5", R"(could not parse number from (1.5): parsing "1.5": invalid syntax)"},
      {"abc", R"(could not parse number from (abc): parsing "abc": invalid syntax)"},
      {"-", R"(could not parse number from (-): parsing "-": invalid syntax)"},
      {"1 2", R"(could not parse number from (1 2): parsing "1 2": invalid syntax)"},
      {"0x10", R"(could not parse number from (0x10): parsing "0x10": invalid syntax)"},
      {"9223372036854775808", R"(could not parse number from (9223372036854775808): parsing )"
                              R"("9223372036854775808": value out of range)"},
      {"-9223372036854775809", R"(could not parse number from (-9223372036854775809): )"
                               R"(parsing "-9223372036854775809": value out of range)"},
      {"99999999999999999999999", R"(could not parse number from (99999999999999999999999): )"
                                  R"(parsing "99999999999999999999999": value out of range)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    Answer(std::string(c.answer) + "\n");
    ExpectFatal([] { return IntFallback("Duration", 480); }, c.line);
    // Answer is reset because the previous prompt used up the line.
    Answer(std::string(c.answer) + "\n");
    ExpectFatal([] { return Int("Count"); }, c.line);
  }
}

// An unknown zone is only a warning, and the question is asked again. An empty line gives UTC
// without any warning, and "  UTC " is trimmed.
TEST_F(PromptTest, LocationAsksUntilTheAnswerNamesAZone) {
  std::ostringstream logged;
  platform::log::ToStream(logged);

  Answer("\n");
  EXPECT_EQ(Location("Time zone"), platform::Location::UTC());
  EXPECT_EQ(logged.str(), "");

  Answer("America/Los_Angeles\n");
  EXPECT_EQ(Location("Time zone").value().Name(), "America/Los_Angeles");

  Answer("Local\nNowhere/Special\n  UTC \n");
  EXPECT_EQ(Location("Time zone"), platform::Location::UTC());
  EXPECT_THAT(logged.str(),
              HasSubstr("warning: could not read shell input: unsupported timezone name Local\n"));
  // The second warning, for the unknown zone, is checked only by its prefix.
  EXPECT_THAT(logged.str(), HasSubstr("warning: could not read shell input: "));
  // Asked three times.
  const std::string question =
      "Time zone (default \"UTC\". also accepts any IANA-recognized name such as "
      "\"America/Los_Angeles\"): ";
  EXPECT_EQ(Asked(), question + question + question);
}

TEST_F(PromptTest, ParseLocation) {
  // "Local" is refused by name, with Type equal to Message and the Shared kind. Lowercase "local",
  // unknown zones and relative paths are refused too.
  auto local = ParseLocation("Local");
  ASSERT_FALSE(local.has_value());
  EXPECT_EQ(local.error().Message(), "unsupported timezone name Local");
  EXPECT_EQ(local.error().Type(), "unsupported timezone name Local");
  EXPECT_EQ(local.error().kind(), Error::Kind::Shared);

  // An empty name gives UTC.
  EXPECT_EQ(ParseLocation("").value(), platform::Location::UTC());
  EXPECT_EQ(ParseLocation("UTC").value(), platform::Location::UTC());
  EXPECT_EQ(ParseLocation("America/Los_Angeles").value().Name(), "America/Los_Angeles");
  for (const char* name : {"local", "Nowhere/Special", "../../etc/passwd"}) {
    SCOPED_TRACE(name);
    auto loc = ParseLocation(name);
    ASSERT_FALSE(loc.has_value());
    EXPECT_FALSE(loc.error().Message().empty());
  }
}

}  // namespace
}  // namespace norvik::cli::prompt
