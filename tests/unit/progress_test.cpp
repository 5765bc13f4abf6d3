// The progress line: its text, and how often it is drawn.
#include "platform/progress.h"

#include <gtest/gtest.h>

namespace norvik::platform {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Units step at 1024 and are shown with one decimal. The largest 64-bit value reads 16.0 EiB.
// Durations are m:ss, or h:mm:ss from one hour.
TEST(ProgressTextTest, SizesAndDurations) {
  EXPECT_EQ(HumanBytes(0), "0 B");
  EXPECT_EQ(HumanBytes(1023), "1023 B");
  EXPECT_EQ(HumanBytes(1024), "1.0 KiB");
  EXPECT_EQ(HumanBytes(1536), "1.5 KiB");
  EXPECT_EQ(HumanBytes(std::uint64_t{312} << 20), "312.0 MiB");
  EXPECT_EQ(HumanBytes(std::uint64_t{1} << 30), "1.0 GiB");
  EXPECT_EQ(HumanBytes(~std::uint64_t{0}), "16.0 EiB");
  EXPECT_EQ(ShortDuration(seconds(0)), "0:00");
  EXPECT_EQ(ShortDuration(seconds(7)), "0:07");
  EXPECT_EQ(ShortDuration(seconds(750)), "12:30");
  EXPECT_EQ(ShortDuration(seconds(3723)), "1:02:03");
}

TEST(ProgressTextTest, RateAndTimeLeftOnceThereIsSomethingToGoBy) {
  const std::uint64_t GiB = std::uint64_t{1} << 30;
  // With nothing sent yet, the rate and the time left show as "--".
  EXPECT_EQ(ProgressText("Uploading", 0, GiB, seconds(0)), "Uploading 0 B of 1.0 GiB  --  -- left");
  // A size nobody announced: what came and the rate only.
  EXPECT_EQ(ProgressText("Downloading", 0, 0, seconds(0)), "Downloading 0 B  --");
  // 3 MiB in 2 s gives 1.5 MiB/s.
  EXPECT_EQ(ProgressText("Downloading", 3 << 20, 0, seconds(2)), "Downloading 3.0 MiB  1.5 MiB/s");
  // Too early to tell.
  EXPECT_EQ(ProgressText("Uploading", 1 << 20, GiB, milliseconds(100)),
            "Uploading 1.0 MiB of 1.0 GiB  --  -- left");
  // 256 MiB in 2 s is 128 MiB/s, and the remaining 768 MiB take 6 s, shown as 0:06.
  EXPECT_EQ(ProgressText("Uploading", GiB / 4, GiB, seconds(2)),
            "Uploading 256.0 MiB of 1.0 GiB  128.0 MiB/s  0:06 left");
  EXPECT_EQ(ProgressText("Uploading", GiB, GiB, seconds(8)),
            "Uploading 1.0 GiB of 1.0 GiB  128.0 MiB/s  0:00 left");
  // A crawl is shown as it is, up to a limit.
  EXPECT_EQ(ProgressText("Uploading", 1, GiB, seconds(1)),
            "Uploading 1 B of 1.0 GiB  1 B/s  99:00:00 left");
}

// Time moves only when Advance is called, so redraw throttling is deterministic.
class FakeClock {
 public:
  std::chrono::steady_clock::time_point Now() const { return now_; }
  void Advance(milliseconds d) { now_ += d; }

 private:
  std::chrono::steady_clock::time_point now_{};
};

TEST(ProgressLineTest, RedrawsInPlaceAtMostEveryTenthOfASecondAndEndsTheLine) {
  StringWriter out;
  FakeClock clock;
  {
    // The constructor draws at once. Updates at 0 ms and 50 ms are skipped; the one at 110 ms
    // draws 3.0 KiB, still without a rate. Each drawing starts with \r and ends with an erase to
    // end of line.
    ProgressLine line(out, "Sending", 4096, [&] { return clock.Now(); });
    line.Advance(1024);  // too soon after the first drawing
    clock.Advance(milliseconds(50));
    line.Advance(1024);
    clock.Advance(milliseconds(60));
    line.Advance(1024);  // 110 ms after the first drawing
    clock.Advance(milliseconds(10));
    // Finish draws once more and ends the line; the second Finish writes nothing. Done reports the
    // bytes counted, not the announced 4096.
    line.Finish();
    line.Finish();
    EXPECT_EQ(line.Done(), 3072u);
  }
  EXPECT_EQ(out.str(),
            "\rSending 0 B of 4.0 KiB  --  -- left\x1b[K"
            "\rSending 3.0 KiB of 4.0 KiB  --  -- left\x1b[K"
            "\rSending 3.0 KiB of 4.0 KiB  --  -- left\x1b[K\n");
}

TEST(ProgressLineTest, EndsTheLineWhenDroppedUnfinished) {
  StringWriter out;
  { ProgressLine line(out, "Sending", 10); }
  EXPECT_TRUE(out.str().ends_with("\x1b[K\n"));
}

TEST(ProgressLineTest, NothingWhenNotWanted) {
  // Callers get null when no progress line is wanted and must check for it.
  EXPECT_EQ(ProgressOnStandardError(false, "Sending", 10), nullptr);
}

}  // namespace
}  // namespace norvik::platform
