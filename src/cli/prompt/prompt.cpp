/*
 * Asks questions on the terminal and reads the typed answers back. Each prompt writes its question
 * through the one process-wide Terminal and reads a line through Terminal::ReadLine, which keeps
 * bytes it has read past that line in a buffer for the next prompt. The Terminal is created on
 * first use over standard input and output; SetForTesting and UseStandardStreams replace it, and
 * the replacement starts with an empty buffer. String trims the line, Int and IntFallback parse it
 * as a signed 64-bit integer, YesNo maps words to a bool, and Location asks again until
 * ParseLocation accepts the answer.
 */
#include "cli/prompt/prompt.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <istream>
#include <limits>
#include <optional>
#include <ostream>
#include <streambuf>

#include "platform/ascii.h"
#include "platform/log.h"

namespace norvik::cli::prompt {
namespace {

// Bytes requested per read: the buffer grows by this much before each read and is cut back to what
// actually arrived.
constexpr std::size_t kChunk = 4096;

// The process's single Terminal, empty until Get or a replacement fills it; the static is
// constructed on the first call.
std::optional<Terminal>& Slot() {
  static std::optional<Terminal> terminal;
  return terminal;
}

std::string_view TrimSpace(std::string_view s) { return platform::TrimAscii(s, " \t\r\n"); }

// A failed read, end of input included, is logged as fatal, and the error returned by log::Fatalf
// becomes the prompt's error.
Result<std::string> ReadAnswer() {
  auto line = Terminal::Get().ReadLine();
  if (!line) return Fail(platform::log::Fatalf("could not read shell input: %v", line.error()));
  return line;
}

// A decimal integer with an optional sign that fits in 64 bits.
Result<std::int64_t> ParseInt64(std::string_view text) {
  // Trace: "-42" sets negative, leaves "42", parses magnitude 42 and returns -42; "+" alone leaves
  // no digits and is invalid syntax.
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return Failf("parsing %q: invalid syntax", text);
  std::uint64_t magnitude = 0;
  const char* end = digits.data() + digits.size();
  // from_chars for an unsigned type accepts no sign, so a second sign as in "+-5" ends as
  // invalid_argument.
  auto [ptr, ec] = std::from_chars(digits.data(), end, magnitude);
  if (ptr != end) {
    // Out of range or not, a text with other characters is not a number.
    for (char c : digits) {
      if (c < '0' || c > '9') return Failf("parsing %q: invalid syntax", text);
    }
  }
  if (ec == std::errc::invalid_argument) return Failf("parsing %q: invalid syntax", text);
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  // The negative side allows one more: "9223372036854775808" is out of range, while
  // "-9223372036854775808" is accepted.
  if (ec == std::errc::result_out_of_range || magnitude > kMax + (negative ? 1 : 0)) {
    return Failf("parsing %q: value out of range", text);
  }
  // A magnitude of kMax + 1 cannot be negated inside int64, so the minimum is returned directly.
  if (negative) {
    return magnitude == kMax + 1 ? std::numeric_limits<std::int64_t>::min()
                                 : -static_cast<std::int64_t>(magnitude);
  }
  return static_cast<std::int64_t>(magnitude);
}

// The empty check runs on the trimmed answer, so an answer of only spaces also gives whenEmpty;
// any other text that does not parse is logged as fatal.
Result<std::int64_t> AskInt(std::string_view question, std::int64_t whenEmpty) {
  auto answer = String(question);
  if (!answer) return Fail(answer.error());
  if (answer->empty()) return whenEmpty;
  auto value = ParseInt64(*answer);
  if (!value) {
    return Fail(
        platform::log::Fatalf("could not parse number from (%s): %s", *answer, value.error()));
  }
  return value;
}

}  // namespace

// ---- Terminal -------------------------------------------------------------------

Terminal Terminal::Standard() {
  // Retries only when a signal interrupts the read; 0 bytes means input has ended, and other
  // errors carry the system's message.
  auto read = [](char* into, std::size_t size) -> Result<std::size_t> {
    while (true) {
      const ssize_t n = ::read(STDIN_FILENO, into, size);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) return Fail(std::strerror(errno));
    }
  };
  // Flushed after each write so the question is visible before the next read blocks.
  auto write = [](std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  };
  return Terminal(read, write);
}

Terminal& Terminal::Get() {
  auto& slot = Slot();
  if (!slot) slot.emplace(Standard());
  return *slot;
}

void Terminal::SetForTesting(std::istream& in, std::ostream& out) {
  // The streams are held by reference, not owned; sgetn returns 0 at the stream's end, which
  // ReadLine treats as EOF.
  auto read = [&in](char* into, std::size_t size) -> Result<std::size_t> {
    std::streambuf* buf = in.rdbuf();
    if (buf == nullptr) return Fail("no input stream");
    return static_cast<std::size_t>(buf->sgetn(into, static_cast<std::streamsize>(size)));
  };
  auto write = [&out](std::string_view text) {
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
  };
  // Replacing the whole Terminal also drops any bytes left in the old buffer.
  Slot().emplace(Terminal(read, write));
}

void Terminal::UseStandardStreams() { Slot().emplace(Standard()); }

Result<std::string> Terminal::ReadLine() {
  std::size_t scanned = 0;
  while (true) {
    // The search starts at the bytes added by the last read, so earlier bytes are not scanned
    // again.
    const std::size_t newline = buffer_.find('\n', scanned);
    // The line, line feed included, may be at most kMaxLine + 1 bytes: a line feed at index
    // kMaxLine still passes.
    if (newline != std::string::npos && newline <= kMaxLine) {
      std::string line = buffer_.substr(0, newline + 1);
      buffer_.erase(0, newline + 1);
      return line;
    }
    if (newline != std::string::npos || buffer_.size() > kMaxLine) {
      // Drop the line up to its end (or all that was read), so that a later
      // reader does not start in its middle.
      buffer_.erase(0, newline == std::string::npos ? buffer_.size() : newline + 1);
      return Failf("line longer than %d bytes", kMaxLine);
    }
    // The buffer is grown by kChunk for the read, then cut back to the count received, also when
    // the read fails, so it never holds unread filler.
    scanned = buffer_.size();
    buffer_.resize(scanned + kChunk);
    auto n = read_(buffer_.data() + scanned, kChunk);
    buffer_.resize(scanned + (n ? *n : 0));
    if (!n) return Fail(n.error());
    // On end of input the partial line stays in buffer_, and the same error comes back on the next
    // call.
    if (*n == 0) return Fail("EOF");
  }
}

void Terminal::Write(std::string_view text) { write_(text); }

// ---- prompts --------------------------------------------------------------------

void printPromptWithSuffix(std::string_view question, std::string_view suffix) {
  Terminal& terminal = Terminal::Get();
  terminal.Write(question);
  // "Name: " with suffix ": " is written as is, while "Name" becomes "Name: ".
  if (!question.ends_with(suffix)) terminal.Write(suffix);
}

Result<std::string> String(std::string_view question) {
  printPromptWithSuffix(question, ": ");
  auto answer = ReadAnswer();
  if (!answer) return Fail(answer.error());
  // ReadAnswer keeps the line feed, and the trim removes it together with surrounding blanks.
  return std::string(TrimSpace(*answer));
}

Result<std::int64_t> Int(std::string_view question) { return AskInt(question, 0); }

Result<std::int64_t> IntFallback(std::string_view question, std::int64_t fallback) {
  return AskInt(question, fallback);
}

Result<bool> YesNo(std::string_view question, bool defaultYes) {
  printPromptWithSuffix(question,
                        defaultYes ? " [yes/no. default yes]: " : " [yes/no. default no]: ");
  auto read = ReadAnswer();
  if (!read) return Fail(read.error());
  std::string answer = std::move(*read);
  // Only one trailing line feed and one carriage return are removed and no spaces, so " yes" falls
  // through to the default.
  if (answer.ends_with('\n')) answer.pop_back();
  if (answer.ends_with('\r')) answer.pop_back();
  answer = platform::ToLowerAscii(answer);
  if (answer == "y" || answer == "yes" || answer == "true") return true;
  if (answer == "n" || answer == "no" || answer == "false") return false;
  return defaultYes;
}

Result<platform::Location> ParseLocation(std::string_view name) {
  // Checked before the empty and "UTC" cases so the local zone is never loaded.
  if (name == "Local") {
    return Fail(Error::New("unsupported timezone name Local", "unsupported timezone name Local"));
  }
  if (name.empty() || name == "UTC") return platform::Location::UTC();
  return platform::Location::Load(name);
}

Result<platform::Location> Location(std::string_view question) {
  const std::string full = platform::Sprintf(
      "%s (default \"UTC\". also accepts any IANA-recognized name such as "
      "\"America/Los_Angeles\")",
      question);
  // A name that fails to load only logs a warning and asks again; only a failed read ends the
  // loop.
  while (true) {
    auto answer = String(full);
    if (!answer) return Fail(answer.error());
    auto loc = ParseLocation(*answer);
    if (loc) return loc;
    platform::log::Warningf("could not read shell input: %v", loc.error());
  }
}

}  // namespace norvik::cli::prompt
