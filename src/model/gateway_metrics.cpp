/*
 * Builds a set of gateway metrics in place and converts it to the wire record. Unlike the
 * copy-returning With methods of the other models, each setter here changes this object and
 * returns a reference to it, so the calls chain on one value. ToMarshal writes the times as RFC
 * 3339 text and the sampling frequency in whole seconds. The start time, the process list and the
 * eMMC health are not written to the wire. The formatted form lists every field.
 */
#include "model/gateway_metrics.h"

#include <utility>

namespace norvik::model {

// Changes this object rather than a copy, and the returned reference lets calls chain on it.
GatewayMetricsV2& GatewayMetricsV2::WithStartedAt(platform::Time t) {
  startedAt_ = std::move(t);
  return *this;
}
GatewayMetricsV2& GatewayMetricsV2::WithSerial(std::string serial) {
  serial_ = std::move(serial);
  return *this;
}
GatewayMetricsV2& GatewayMetricsV2::WithCPU(CpuInfo cpu) {
  cpu_ = std::move(cpu);
  return *this;
}
GatewayMetricsV2& GatewayMetricsV2::WithDisk(DiskUsage disk) {
  disk_ = disk;
  return *this;
}
GatewayMetricsV2& GatewayMetricsV2::WithMemory(model::Memory memory) {
  memory_ = memory;
  return *this;
}
GatewayMetricsV2& GatewayMetricsV2::WithNetwork(std::vector<model::Network> network) {
  network_ = std::move(network);
  return *this;
}
GatewayMetricsV2& GatewayMetricsV2::WithUpSince(platform::Time t) {
  upSince_ = std::move(t);
  return *this;
}
GatewayMetricsV2& GatewayMetricsV2::WithTimestamp(platform::Time t) {
  timestamp_ = std::move(t);
  return *this;
}
GatewayMetricsV2& GatewayMetricsV2::WithReceived(platform::Time t) {
  received_ = std::move(t);
  return *this;
}
GatewayMetricsV2& GatewayMetricsV2::WithFrequency(std::chrono::nanoseconds frequency) {
  frequency_ = frequency;
  return *this;
}
GatewayMetricsV2& GatewayMetricsV2::WithTop(std::vector<ProcData> top) {
  top_ = std::move(top);
  return *this;
}
GatewayMetricsV2& GatewayMetricsV2::WithEMMCHealth(model::EMMCHealth health) {
  emmcHealth_ = std::move(health);
  return *this;
}

marshal::GatewayMetrics GatewayMetricsV2::ToMarshal() const {
  marshal::GatewayMetrics wire;
  wire.Timestamp = timestamp_.FormatRFC3339();
  wire.UpSince = upSince_.FormatRFC3339();
  wire.Received = received_.FormatRFC3339();
  // Whole seconds, truncated toward zero.
  wire.Frequency =
      static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(frequency_).count());
  wire.Serial = serial_;
  wire.CPU = marshal::CPUMetrics{cpu_.Percent, cpu_.Load1min, cpu_.Load15min, cpu_.Load1hr};
  wire.Disk = marshal::DiskMetrics{disk_.Available, disk_.Used};
  wire.Memory = marshal::MemoryMetrics{memory_.Total, memory_.Free, memory_.Cached, memory_.Buffers,
                                       memory_.Available};
  // Reserving first lets the loop append without reallocating, and an empty network list gives an
  // empty wire list.
  wire.Network.reserve(network_.size());
  for (const auto& n : network_) {
    // Each entry copies the interface, sent and received counts, addresses and RSSI, in that
    // positional order.
    wire.Network.push_back(marshal::NetworkMetrics{n.Interface, n.Sent, n.Received, n.IPs, n.RSSI});
  }
  return wire;
}

platform::FmtValue GatewayMetricsV2::ToFmtValue() const {
  // The frequency is shown as its raw nanosecond count typed time.Duration; for example, 30 s
  // shows as 30000000000, while the wire form for the same value holds 30.
  return platform::FmtValue::Record(
      FmtTypeName(),
      {"startedAt", "serial", "cpu", "disk", "memory", "network", "upSince", "timestamp",
       "received", "frequency", "top", "emmcHealth"},
      {platform::ToFmt(startedAt_), platform::ToFmt(serial_), platform::ToFmt(cpu_),
       platform::ToFmt(disk_), platform::ToFmt(memory_), platform::ToFmt(network_),
       platform::ToFmt(upSince_), platform::ToFmt(timestamp_), platform::ToFmt(received_),
       platform::FmtValue::Int(frequency_.count(), "time.Duration"), platform::ToFmt(top_),
       platform::ToFmt(emmcHealth_)});
}

}  // namespace norvik::model
