// Opening a URL in the user's web browser.
//
// The browser is the command in the setting BROWSER (the environment's, or
// one a test gives the configuration store) when it is set, else xdg-open. The
// command is a command line of its own: it is split into words (see
// SplitCommandLine) and run directly, with the URL added as its last
// argument. No shell ever sees the URL, so nothing in it can run as a
// command.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace norvik::platform::browser {

// The setting that names the browser command.
inline constexpr std::string_view kBrowserSetting = "BROWSER";
// The command used when BROWSER is not set.
inline constexpr std::string_view kDefaultCommand = "xdg-open";

// Splits a command line into words. Blanks (spaces, tabs, line breaks)
// separate words; inside single quotes every character stands for itself;
// inside double quotes a backslash escapes only `"` and `\`; elsewhere a
// backslash escapes the next character. Nothing is expanded: no variables, no
// file-name patterns, no command substitution. An unclosed quote or a final
// lone backslash is an error.
Result<std::vector<std::string>> SplitCommandLine(std::string_view line);

// The words of the browser command: BROWSER's when it is set and not blank,
// else xdg-open.
Result<std::vector<std::string>> BrowserCommand();

// A browser started for one URL.
class Browser {
 public:
  virtual ~Browser() = default;
  // Does not wait. Nothing while the command runs; once it has ended, success
  // when it exited with status 0, else the reason it failed.
  virtual std::optional<Status> Ended() = 0;
};

// Starts `command` with `url` appended as its last argument, looking the
// program up in PATH. Its standard input is /dev/null, its standard output
// goes to standard error (the command's own output is not the program's),
// and it inherits no other open file. Fails when the program cannot be
// started at all. The browser is never stopped or waited for on destruction:
// a browser may well outlive the program that opened it.
Result<std::unique_ptr<Browser>> Start(const std::vector<std::string>& command,
                                       const std::string& url);

// Start with BrowserCommand().
Result<std::unique_ptr<Browser>> Open(const std::string& url);

}  // namespace norvik::platform::browser
