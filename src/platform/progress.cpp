/*
 * Formats sizes, rates and durations and draws them as a line that overwrites itself after a
 * carriage return. ProgressLine keeps the counts, takes its time from an injected clock and
 * redraws through a Writer at most once per kRedrawInterval. Finish draws the final state and ends
 * the line only once. WaitLine writes straight to standard output and ends its line when it is
 * destroyed.
 */
#include "platform/progress.h"

#include <unistd.h>

#include <cmath>

#include "platform/format.h"

namespace norvik::platform {

namespace {

// Below this an estimate of the rate says more about start-up than about the
// transfer.
constexpr std::chrono::duration<double> kEstimateAfter{0.25};

// Erases what a longer earlier line left to the right of the cursor.
constexpr std::string_view kEraseToEndOfLine = "\x1b[K";

}  // namespace

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

std::string HumanBytes(std::uint64_t bytes) {
  static constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  // Counts below 1024 print as whole bytes, for example "512 B".
  if (bytes < 1024) return Sprintf("%d B", bytes);
  double value = static_cast<double>(bytes) / 1024;
  std::size_t unit = 0;
  // The value is divided until it is below 1024 or the last unit is reached: 1610612736 bytes
  // becomes 1572864 KiB, then 1536 MiB, then "1.5 GiB".
  while (value >= 1024 && unit + 1 < std::size(kUnits)) {
    value /= 1024;
    ++unit;
  }
  return Sprintf("%.1f %s", value, kUnits[unit]);
}

std::string ShortDuration(std::chrono::seconds duration) {
  // A negative duration shows as 0:00; 3723 s splits into 1 h, 2 min and 3 s and prints "1:02:03".
  long long total = std::max<long long>(0, duration.count());
  long long hours = total / 3600;
  long long minutes = total / 60 % 60;
  long long seconds = total % 60;
  if (hours > 0) return Sprintf("%d:%02d:%02d", hours, minutes, seconds);
  return Sprintf("%d:%02d", minutes, seconds);
}

std::string ProgressText(std::string_view label, std::uint64_t done, std::uint64_t total,
                         std::chrono::duration<double> elapsed) {
  std::string rate = "--";
  std::string left = "--";
  if (elapsed >= kEstimateAfter && done > 0) {
    double perSecond = static_cast<double>(done) / elapsed.count();
    rate = HumanBytes(static_cast<std::uint64_t>(perSecond)) + "/s";
    // When done exceeds the total, the remainder is zero instead of wrapping around.
    std::uint64_t remaining = done < total ? total - done : 0;
    double seconds = std::ceil(static_cast<double>(remaining) / perSecond);
    // Far beyond any wait worth showing; keeps the conversion in range.
    constexpr double kLongest = 99.0 * 3600;
    left = ShortDuration(std::chrono::seconds(static_cast<long long>(std::min(seconds, kLongest))));
  }
  if (total == 0) return Sprintf("%s %s  %s", label, HumanBytes(done), rate);
  return Sprintf("%s %s of %s  %s  %s left", label, HumanBytes(done), HumanBytes(total), rate,
                 left);
}

ProgressLine::ProgressLine(Writer& out, std::string label, std::uint64_t total, Clock clock)
    : out_(out), label_(std::move(label)), total_(total), clock_(std::move(clock)) {
  // Because lastDraw_ starts at construction, the first Advance waits a full interval before it
  // redraws.
  start_ = lastDraw_ = clock_();
  Draw();
}

ProgressLine::~ProgressLine() { Finish(); }

void ProgressLine::Advance(std::uint64_t bytes) {
  done_ += bytes;
  auto now = clock_();
  if (now - lastDraw_ < kRedrawInterval) return;
  lastDraw_ = now;
  Draw();
}

void ProgressLine::Finish() {
  // This guard stops the destructor from ending the line a second time after an explicit Finish.
  if (finished_) return;
  finished_ = true;
  Draw();
  // A terminal that refuses writes is not worth failing the transfer for.
  (void)out_.Write("\n");
}

void ProgressLine::Draw() {
  std::chrono::duration<double> elapsed = clock_() - start_;
  std::string line = "\r" + ProgressText(label_, done_, total_, elapsed);
  line += kEraseToEndOfLine;
  (void)out_.Write(line);
}

std::unique_ptr<ProgressLine> ProgressOnStandardError(bool wanted, std::string label,
                                                      std::uint64_t total) {
  // A null result means no progress line, so callers test the pointer before they use it.
  if (!wanted || !StandardErrorIsTerminal()) return nullptr;
  return std::make_unique<ProgressLine>(StandardError(), std::move(label), total);
}

WaitLine::WaitLine(std::string_view opening) { Write(opening); }
// This runs on every way out of the waiting scope, including early returns and unwinding.
WaitLine::~WaitLine() { Write("\n"); }
void WaitLine::Dot() { Write("."); }
void WaitLine::Write(std::string_view text) { (void)StandardOutput().Write(text); }

}  // namespace norvik::platform
