/*
 * Starts a program with posix_spawn, connecting its standard input and output to pipes and its
 * standard error to a pipe or, on request, a pseudo-terminal. It then feeds the input and drains
 * both outputs in one poll loop until each reaches end of file. Pipe and Terminal own their
 * descriptors and close each end at most once, so the parent can drop the child's ends right after
 * spawning. An optional callback runs on its own thread with the child's pid and is joined before
 * the child is reaped.
 */
#include "e2e/run_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <thread>

namespace norvik::testing {
namespace {

// fds[0] reads and fds[1] writes. Close-on-exec keeps other spawned children from holding an end
// open; the dup2 into descriptors 0 to 2 gives the child copies without that flag.
struct Pipe {
  int fds[2] = {-1, -1};
  Pipe() {
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  void CloseRead() {
    if (fds[0] >= 0) ::close(fds[0]);
    fds[0] = -1;
  }
  void CloseWrite() {
    if (fds[1] >= 0) ::close(fds[1]);
    fds[1] = -1;
  }
};

// A pseudo-terminal: the child writes to its terminal side, the test reads
// the other.
struct Terminal {
  int reader = -1;
  int writer = -1;
  Terminal() {
    reader = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128];
    if (reader < 0 || ::grantpt(reader) != 0 || ::unlockpt(reader) != 0 ||
        ::ptsname_r(reader, name, sizeof name) != 0) {
      throw std::runtime_error("pseudo-terminal");
    }
    // Opens the terminal side by name; O_NOCTTY keeps it from becoming this process's controlling
    // terminal.
    writer = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (writer < 0) throw std::runtime_error("pseudo-terminal");
  }
  ~Terminal() {
    CloseReader();
    CloseWriter();
  }
  void CloseReader() {
    if (reader >= 0) ::close(reader);
    reader = -1;
  }
  void CloseWriter() {
    if (writer >= 0) ::close(writer);
    writer = -1;
  }
};

}  // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options) {
  // A reader that went away must not kill the test with SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  Pipe in;
  Pipe out;
  Pipe err;
  std::optional<Terminal> terminal;
  if (options.errorToTerminal) terminal.emplace();
  const int errWriter = terminal ? terminal->writer : err.fds[1];
  const int errReader = terminal ? terminal->reader : err.fds[0];

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.fds[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out.fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errWriter, 2);
  // A test run in the background inherits ignored interrupt signals, which
  // the child would inherit in turn.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  if (!options.workingDir.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, options.workingDir.c_str());
  }

  std::vector<std::string> argvStore;
  argvStore.push_back(program);
  argvStore.insert(argvStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argvStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStore;
  for (const auto& [k, v] : options.env) envStore.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (rc != 0) throw std::runtime_error("spawn " + program + " failed");
  // Dropping the parent's copies of the child's ends lets reads see end of file once the child
  // exits; a write end kept here would leave the loop waiting until the timeout.
  in.CloseRead();
  out.CloseWrite();
  err.CloseWrite();
  if (terminal) terminal->CloseWriter();
  std::thread beside;
  if (options.whileRunning) beside = std::thread(options.whileRunning, pid);

  ProcessResult result;
  // pending views options.input and shrinks as writes succeed; with feedInput false or no input,
  // standard input closes at once and the child reads end of file immediately.
  std::string_view pending = options.feedInput ? std::string_view(options.input) : "";
  if (pending.empty()) in.CloseWrite();
  bool outOpen = true;
  bool errOpen = true;
  while (outOpen || errOpen) {
    std::vector<pollfd> fds;
    if (outOpen) fds.push_back({out.fds[0], POLLIN, 0});
    if (errOpen) fds.push_back({errReader, POLLIN, 0});
    if (in.fds[1] >= 0) fds.push_back({in.fds[1], POLLOUT, 0});
    // The pollfd list is rebuilt on each pass as streams close; 60000 ms with no event counts as a
    // hang.
    int ready = ::poll(fds.data(), fds.size(), 60000);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      // A child that hangs fails its test instead of hanging the suite.
      ::kill(pid, SIGKILL);
      break;
    }
    for (const auto& p : fds) {
      if (p.revents == 0) continue;
      if (p.fd == in.fds[1]) {
        ssize_t n = ::write(p.fd, pending.data(), pending.size());
        if (n > 0) pending.remove_prefix(static_cast<std::size_t>(n));
        // A failed write, such as EPIPE once the child has closed its input (SIGPIPE is ignored),
        // or the last byte sent closes the pipe, giving the child end of file.
        if (n < 0 || pending.empty()) in.CloseWrite();
        continue;
      }
      char buf[65536];
      ssize_t n = ::read(p.fd, buf, sizeof buf);
      // Zero or an error ends that stream, including the error a pseudo-terminal reader can return
      // once no writer is left.
      if (n <= 0) {
        (p.fd == out.fds[0] ? outOpen : errOpen) = false;
        continue;
      }
      (p.fd == out.fds[0] ? result.out : result.err).append(buf, static_cast<std::size_t>(n));
    }
  }
  in.CloseWrite();
  // Joined before waitpid so any pid the callback signals still names the unreaped child.
  if (beside.joinable()) beside.join();
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed with SIGKILL after the timeout reports 128 + 9 = 137.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace norvik::testing
