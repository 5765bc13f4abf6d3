/*
 * Starts the browser command as a child process with posix_spawnp and follows it without blocking.
 * BrowserCommand takes the words from the BROWSER setting through SplitCommandLine, or falls back
 * to the default command. Start adds the URL, sets up the child's files and signals, and spawns
 * it; Open chains these two steps. The SpawnedBrowser it returns polls the child with
 * waitpid(WNOHANG) and keeps the first final outcome, because a child that has been reaped cannot
 * be waited for again.
 */
#include "platform/browser.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/config_store.h"
#include "platform/format.h"
#include "platform/os_error.h"

// The child gets this process's environment as it is.
extern char** environ;

namespace norvik::platform::browser {
namespace {

// Only these four blanks separate words; a vertical tab or a form feed is part of a word.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

class SpawnedBrowser : public Browser {
 public:
  SpawnedBrowser(pid_t pid, std::string name) : pid_(pid), name_(std::move(name)) {}
  ~SpawnedBrowser() override {
    // Reaps a command that has ended; one still running is left alone.
    if (!outcome_) Ended();
  }

  std::optional<Status> Ended() override {
    // Once the child has been reaped, a second waitpid could not report its status, so the stored
    // outcome is returned instead.
    if (outcome_) return outcome_;
    int status = 0;
    pid_t got = 0;
    // A wait interrupted by a signal is not a result and is retried.
    do {
      got = ::waitpid(pid_, &status, WNOHANG);
    } while (got < 0 && errno == EINTR);
    // Zero means the child is still running; nothing is stored, so the next call polls again.
    if (got == 0) return std::nullopt;
    if (got < 0) {
      outcome_ = Status(Failf("%s: waiting for the browser: %s", name_, ErrnoText(errno)));
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      outcome_ = Status();
    } else if (WIFEXITED(status)) {
      outcome_ = Status(Failf("%s: exit status %d", name_, WEXITSTATUS(status)));
    } else {
      // Without WUNTRACED, waitpid reports only children that exited or were killed, so the
      // remaining case is a terminating signal.
      outcome_ = Status(Failf("%s: signal: %s", name_, std::string(::strsignal(WTERMSIG(status)))));
    }
    return outcome_;
  }

 private:
  pid_t pid_;
  std::string name_;
  std::optional<Status> outcome_;
};

// Destroys the file actions on every return path of Start; copying is disabled so that they are
// never destroyed twice.
struct FileActions {
  posix_spawn_file_actions_t actions;
  FileActions() { posix_spawn_file_actions_init(&actions); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
};

struct SpawnAttributes {
  posix_spawnattr_t attr;
  SpawnAttributes() { posix_spawnattr_init(&attr); }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attr); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
};

}  // namespace

Result<std::vector<std::string>> SplitCommandLine(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  // inWord is tracked apart from word.empty() so that quotes around nothing still make a word: `a
  // ''` gives "a" and "".
  bool inWord = false;
  std::size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (IsBlank(c)) {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
      ++i;
      continue;
    }
    inWord = true;
    if (c == '\'') {
      // Quoted pieces and bare text next to them join into one word: `'it'\''s'` gives it's.
      std::size_t end = line.find('\'', i + 1);
      if (end == std::string_view::npos) return Fail("unclosed single quote in the command");
      word.append(line.substr(i + 1, end - i - 1));
      i = end + 1;
    } else if (c == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i];
        if (d == '"') {
          closed = true;
          ++i;
          break;
        }
        // Any other backslash inside double quotes stays as written: "a\b" gives a\b.
        if (d == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
          word.push_back(line[i + 1]);
          i += 2;
          continue;
        }
        word.push_back(d);
        ++i;
      }
      if (!closed) return Fail("unclosed double quote in the command");
    } else if (c == '\\') {
      if (i + 1 >= line.size()) return Fail("lone backslash at the end of the command");
      word.push_back(line[i + 1]);
      i += 2;
    } else {
      word.push_back(c);
      ++i;
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

Result<std::vector<std::string>> BrowserCommand() {
  std::string setting = Config().GetEnvSetting(kBrowserSetting);
  if (!setting.empty()) {
    auto words = SplitCommandLine(setting);
    if (!words) return Failf("BROWSER: %v", words.error());
    // A setting made only of blanks splits into no words and falls through to the default command.
    if (!words->empty()) return words;
  }
  return std::vector<std::string>{std::string(kDefaultCommand)};
}

Result<std::unique_ptr<Browser>> Start(const std::vector<std::string>& command,
                                       const std::string& url) {
  if (command.empty() || command.front().empty()) return Fail("no browser command");
  // The URL is added to a copy, so the caller's command is left unchanged.
  std::vector<std::string> args = command;
  args.push_back(url);
  std::vector<char*> argv;
  // argv points into the strings of args, so args must not change until posix_spawnp has returned;
  // exec needs the closing null pointer.
  argv.reserve(args.size() + 1);
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  FileActions files;
  posix_spawn_file_actions_addopen(&files.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // dup2(2, 1) in the child: its standard output becomes a copy of this process's standard error.
  posix_spawn_file_actions_adddup2(&files.actions, STDERR_FILENO, STDOUT_FILENO);
  // Sockets of this process (the login server's above all) must not live on
  // in a browser that outlasts it.
  posix_spawn_file_actions_addclosefrom_np(&files.actions, STDERR_FILENO + 1);

  // The browser starts with no signal blocked and SIGPIPE at its default,
  // whatever this process has set for itself.
  SpawnAttributes attributes;
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes.attr, &none);
  posix_spawnattr_setsigdefault(&attributes.attr, &defaults);
  // Without these flags, posix_spawn ignores the mask and the default set given above.
  posix_spawnattr_setflags(&attributes.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = 0;
  // posix_spawnp searches PATH for argv[0] and returns the error number instead of setting errno,
  // which is why rc is what gets reported.
  int rc = posix_spawnp(&pid, argv[0], &files.actions, &attributes.attr, argv.data(), environ);
  if (rc != 0) return Failf("exec: %q: %s", command.front(), ErrnoText(rc));
  return std::unique_ptr<Browser>(std::make_unique<SpawnedBrowser>(pid, command.front()));
}

Result<std::unique_ptr<Browser>> Open(const std::string& url) {
  auto command = BrowserCommand();
  if (!command) return Fail(command.error());
  return Start(*command, url);
}

}  // namespace norvik::platform::browser
