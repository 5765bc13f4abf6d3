#include "model/gateway_metrics.h"

#include <gtest/gtest.h>

#include "platform/record.h"
#include "platform/time.h"

namespace norvik::model {
namespace {

using platform::Time;

TEST(GatewayMetricsV2Test, BuildsInPlace) {
  GatewayMetricsV2 m;
  GatewayMetricsV2& same = m.WithSerial("GW1").WithFrequency(std::chrono::seconds(5));
  EXPECT_EQ(&same, &m);
  EXPECT_EQ(m.Serial(), "GW1");
  EXPECT_EQ(m.Frequency(), std::chrono::seconds(5));
}

TEST(GatewayMetricsV2Test, ToMarshal) {
  GatewayMetricsV2 m;
  m.WithSerial("GW1")
      .WithStartedAt(Time::Unix(1))
      .WithTimestamp(Time::Unix(1614834367).UTC())
      .WithUpSince(Time::Unix(1614800000).UTC())
      .WithReceived(Time::Unix(1614834368, 500000000).UTC())
      .WithFrequency(std::chrono::milliseconds(59999))
      .WithCPU(CpuInfo{1800, 12.5, 55, "0.1", "0.2", "0.3"})
      .WithDisk(DiskUsage{10, 30})
      .WithMemory(Memory{100, 1, 2, 3, 40})
      .WithNetwork({Network{"wlan0", 1, 2, {"10.0.0.2"}, -40, 70}})
      .WithTop({ProcData{"init", 1, 0.5, 0.1}})
      .WithEMMCHealth(EMMCHealth{"0x01", "0x02", "0x01"});
  marshal::GatewayMetrics wire = m.ToMarshal();
  EXPECT_EQ(wire.Timestamp, "2021-03-04T05:06:07Z");
  EXPECT_EQ(wire.UpSince, "2021-03-03T19:33:20Z");
  EXPECT_EQ(wire.Received, "2021-03-04T05:06:08Z");
  EXPECT_EQ(wire.Frequency, 59) << "whole seconds, truncated";
  EXPECT_EQ(wire.Serial, "GW1");
  EXPECT_EQ(wire.CPU, (marshal::CPUMetrics{12.5, "0.1", "0.2", "0.3"}));
  EXPECT_EQ(wire.Disk, (marshal::DiskMetrics{10, 30}));
  EXPECT_EQ(wire.Memory, (marshal::MemoryMetrics{100, 1, 2, 3, 40}));
  ASSERT_EQ(wire.Network.size(), 1u);
  EXPECT_EQ(wire.Network[0], (marshal::NetworkMetrics{"wlan0", 1, 2, {"10.0.0.2"}, -40}));
  EXPECT_EQ(wire.StartedAt, "");
  EXPECT_EQ(wire.EndedAt, "");
  EXPECT_EQ(*platform::record::TryToJson(m), *platform::record::TryToJson(wire));
}

TEST(GatewayMetricsV2Test, UnsetTimesAreTheZeroTime) {
  marshal::GatewayMetrics wire = GatewayMetricsV2().ToMarshal();
  EXPECT_EQ(wire.Timestamp, "0001-01-01T00:00:00Z");
  EXPECT_EQ(wire.UpSince, "0001-01-01T00:00:00Z");
  EXPECT_EQ(wire.Frequency, 0);
}

TEST(GatewayMetricsV2Test, SubRecordsJson) {
  EXPECT_EQ(platform::record::ToJson(Network{"eth0", 0, 0, {}, 0, 0}),
            R"({"interface":"eth0","sent":0,"received":0})");
  EXPECT_EQ(platform::record::ToJson(EMMCHealth{"a", "b", "c"}),
            R"({"typeA":"a","typeB":"b","Eol":"c"})");
  auto cpu = platform::record::FromJson<CpuInfo>(
      R"({"frequency":1,"percent":2.5,"temperature":3,"load1min":"x","load15min":"y","load1hr":"z"})");
  ASSERT_TRUE(cpu.has_value());
  EXPECT_EQ(*cpu, (CpuInfo{1, 2.5, 3, "x", "y", "z"}));
}

}  // namespace
}  // namespace norvik::model
