// A progress line for a long transfer, redrawn in place on a terminal:
//
//   Uploading 312.0 MiB of 1.0 GiB  104.0 MiB/s  0:07 left
//
// It is meant for standard error and only for a person watching: a caller
// shows it when standard error is a terminal and the user has not asked for
// silence or for machine-readable output, so that logs and pipes never see
// carriage returns.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/writer.h"

namespace norvik::platform {

// Whether standard error is a terminal.
bool StandardErrorIsTerminal();

// "512 B", "1.5 KiB", "312.0 MiB", "1.0 GiB": binary units, one decimal from
// KiB on.
std::string HumanBytes(std::uint64_t bytes);

// "0:07", "12:30", "1:02:03": minutes and seconds, hours when there are any.
std::string ShortDuration(std::chrono::seconds duration);

// One progress line's text, without the carriage return that draws it in
// place. The rate and the time left are "--" until `elapsed` says enough to
// estimate them. A total of 0 is an unknown size (an answer without a
// length): the line shows what came and the rate only.
std::string ProgressText(std::string_view label, std::uint64_t done, std::uint64_t total,
                         std::chrono::duration<double> elapsed);

class ProgressLine {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // Draws the first line at once.
  ProgressLine(Writer& out, std::string label, std::uint64_t total,
               Clock clock = &std::chrono::steady_clock::now);
  // Ends the line if Finish has not.
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Counts `bytes` more as done; redraws at most every kRedrawInterval, so
  // that a fast transfer does not spend its time drawing.
  void Advance(std::uint64_t bytes);
  // Draws the last state and ends the line, whether the transfer succeeded
  // or not, so that what is written next starts on a line of its own.
  void Finish();

  std::uint64_t Done() const { return done_; }

  static constexpr std::chrono::milliseconds kRedrawInterval{100};

 private:
  void Draw();

  Writer& out_;
  std::string label_;
  std::uint64_t total_;
  std::uint64_t done_ = 0;
  Clock clock_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDraw_;
  bool finished_ = false;
};

// A progress line on standard error when `wanted` and standard error is a
// terminal; nothing otherwise.
std::unique_ptr<ProgressLine> ProgressOnStandardError(bool wanted, std::string label,
                                                      std::uint64_t total);

// The line of a command that waits on the service: "Requesting logs..." and
// one dot per unanswered round, ended by a line break however the wait ends.
// It goes straight to standard output, not to the view output, so silent
// mode does not hide it; a failing terminal is not worth failing for.
class WaitLine {
 public:
  explicit WaitLine(std::string_view opening);
  ~WaitLine();
  WaitLine(const WaitLine&) = delete;
  WaitLine& operator=(const WaitLine&) = delete;

  void Dot();
  // Text of its own on the line (a line break before the progress line).
  void Write(std::string_view text);
};

}  // namespace norvik::platform
