// Questions asked on the terminal.
//
// Questions go to standard output (not to the view stream, so silent and JSON
// modes leave them alone) and answers are lines read from standard input. One
// buffered reader over standard input serves every prompt of the process, so
// answers piped in one block reach the later prompts. A prompt that cannot
// read its answer (or read a number from it) writes a fatal log line and
// fails with the error of log::Fatal: the command returns it unchanged and
// ends with status 1.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include "platform/time.h"
#include "shared/errors/error.h"

namespace norvik::cli::prompt {

// Standard input and output as the prompts see them; tests put streams of
// their own in their place.
class Terminal {
 public:
  // The process's terminal: standard input and output unless replaced.
  static Terminal& Get();
  // Reads from `in` and writes to `out` from now on, with an empty buffer.
  // The streams must outlive their use.
  static void SetForTesting(std::istream& in, std::ostream& out);
  // Back to standard input and output, with an empty buffer.
  static void UseStandardStreams();

  // The next line, up to and including its line feed. Fails with "EOF" when
  // input ends before a line feed, with the system's error when reading
  // fails, and when a line grows past kMaxLine bytes.
  Result<std::string> ReadLine();
  void Write(std::string_view text);

  static constexpr std::size_t kMaxLine = std::size_t{1} << 20;

 private:
  using ReadFn = std::function<Result<std::size_t>(char* into, std::size_t size)>;
  using WriteFn = std::function<void(std::string_view)>;

  Terminal(ReadFn read, WriteFn write) : read_(std::move(read)), write_(std::move(write)) {}
  static Terminal Standard();

  ReadFn read_;
  WriteFn write_;
  // Bytes read but not yet handed out.
  std::string buffer_;
};

// Writes `question`, then `suffix` unless the question already ends with it.
// No line break: the answer is typed on the same line.
void printPromptWithSuffix(std::string_view question, std::string_view suffix);

// Asks `question` (with ": ") and returns the answer without leading and
// trailing spaces, tabs, carriage returns and line feeds.
Result<std::string> String(std::string_view question);

// As String, read as a decimal 64-bit integer with an optional sign; an empty
// answer gives 0. Anything else is fatal.
Result<std::int64_t> Int(std::string_view question);

// As Int, except that an empty answer gives `fallback`.
Result<std::int64_t> IntFallback(std::string_view question, std::int64_t fallback);

// Asks a yes/no question; "y", "yes", "true" (any case) mean yes, "n", "no",
// "false" mean no, and anything else, the empty answer included, means
// `defaultYes`. The answer is `*result`: the result itself only says
// whether there was one.
Result<bool> YesNo(std::string_view question, bool defaultYes);

// Asks for a time zone until the answer names one (empty means UTC).
Result<platform::Location> Location(std::string_view question);

// The zone named `name`: "" and "UTC" give UTC, "Local" is refused (an answer
// must not depend on the machine it is typed on), anything else is looked up
// in the system's time-zone database.
Result<platform::Location> ParseLocation(std::string_view name);

}  // namespace norvik::cli::prompt
