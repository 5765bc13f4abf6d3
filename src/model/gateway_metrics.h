// A metrics sample of a gateway, as the data model keeps it; its JSON form is
// the wire metrics record, which carries a subset of it.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "marshal/gateway.h"
#include "platform/format.h"
#include "platform/record.h"
#include "platform/time.h"

namespace norvik::model {

namespace rec = platform::record;

// Processor figures of one sample; the three load figures are held as text, and nothing in this
// file parses or checks them.
struct CpuInfo {
  int Frequency = 0;
  double Percent = 0;
  int Temperature = 0;
  std::string Load1min;
  std::string Load15min;
  std::string Load1hr;

  // Package and type name for the record library's formatted form; the other model structs in this
  // file follow the same pattern.
  static constexpr std::string_view kFmtPackage = "model";
  static constexpr std::string_view kFmtName = "CpuInfo";
  // Each entry pairs a display name, a JSON key and a member pointer, in member order; a new
  // member needs its own entry to appear in this list.
  static constexpr auto kFields =
      std::tuple{rec::F("Frequency", "frequency", &CpuInfo::Frequency),
                 rec::F("Percent", "percent", &CpuInfo::Percent),
                 rec::F("Temperature", "temperature", &CpuInfo::Temperature),
                 rec::F("Load1min", "load1min", &CpuInfo::Load1min),
                 rec::F("Load15min", "load15min", &CpuInfo::Load15min),
                 rec::F("Load1hr", "load1hr", &CpuInfo::Load1hr)};
  // Defaulted equality compares every member in declaration order, the load strings by exact text.
  bool operator==(const CpuInfo&) const = default;
};

// Two signed 64-bit disk counts; nothing here checks that they are non-negative or that they
// relate to each other.
struct DiskUsage {
  std::int64_t Available = 0;
  std::int64_t Used = 0;

  static constexpr std::string_view kFmtPackage = "model";
  static constexpr std::string_view kFmtName = "DiskUsage";
  static constexpr auto kFields =
      std::tuple{rec::F("Available", "available", &DiskUsage::Available),
                 rec::F("Used", "used", &DiskUsage::Used)};
  bool operator==(const DiskUsage&) const = default;
};

// Five memory counts as signed 64-bit values; nothing here checks that Free, Cached, Buffers or
// Available stay within Total.
struct Memory {
  std::int64_t Total = 0;
  std::int64_t Free = 0;
  std::int64_t Cached = 0;
  std::int64_t Buffers = 0;
  std::int64_t Available = 0;

  static constexpr std::string_view kFmtPackage = "model";
  static constexpr std::string_view kFmtName = "Memory";
  static constexpr auto kFields = std::tuple{
      rec::F("Total", "total", &Memory::Total), rec::F("Free", "free", &Memory::Free),
      rec::F("Cached", "cached", &Memory::Cached), rec::F("Buffers", "buffers", &Memory::Buffers),
      rec::F("Available", "available", &Memory::Available)};
  bool operator==(const Memory&) const = default;
};

// One network interface of a sample. GatewayMetricsV2 keeps a vector of these, so its defaulted
// equality compares interfaces in order, and the same set listed in another order compares
// unequal.
struct Network {
  std::string Interface;
  std::int64_t Sent = 0;
  std::int64_t Received = 0;
  std::vector<std::string> IPs;
  int RSSI = 0;
  int Signal = 0;

  static constexpr std::string_view kFmtPackage = "model";
  static constexpr std::string_view kFmtName = "Network";
  // Only the last three entries carry Omit::Empty; Interface, Sent and Received carry no omit
  // flag.
  static constexpr auto kFields =
      std::tuple{rec::F("Interface", "interface", &Network::Interface),
                 rec::F("Sent", "sent", &Network::Sent),
                 rec::F("Received", "received", &Network::Received),
                 rec::F("IPs", "ips", &Network::IPs, rec::Omit::Empty),
                 rec::F("RSSI", "rssi", &Network::RSSI, rec::Omit::Empty),
                 rec::F("Signal", "signal", &Network::Signal, rec::Omit::Empty)};
  bool operator==(const Network&) const = default;
};

// One of the busiest processes of a sample.
struct ProcData {
  std::string Name;
  int PID = 0;
  double CPU = 0;
  double Mem = 0;

  static constexpr std::string_view kFmtPackage = "model";
  static constexpr std::string_view kFmtName = "ProcData";
  static constexpr auto kFields =
      std::tuple{rec::F("Name", "name", &ProcData::Name), rec::F("PID", "pid", &ProcData::PID),
                 rec::F("CPU", "cpu", &ProcData::CPU), rec::F("Mem", "mem", &ProcData::Mem)};
  bool operator==(const ProcData&) const = default;
};

// Wear of the gateway's eMMC storage as the device reports it.
struct EMMCHealth {
  std::string LifeTimeEstA;
  std::string LifeTimeEstB;
  std::string PreEOLInformation;

  static constexpr std::string_view kFmtPackage = "model";
  static constexpr std::string_view kFmtName = "EMMCHealth";
  // The JSON keys typeA, typeB and Eol do not follow the member names, so renaming a member keeps
  // its wire key, while editing a key here changes it.
  static constexpr auto kFields =
      std::tuple{rec::F("LifeTimeEstA", "typeA", &EMMCHealth::LifeTimeEstA),
                 rec::F("LifeTimeEstB", "typeB", &EMMCHealth::LifeTimeEstB),
                 rec::F("PreEOLInformation", "Eol", &EMMCHealth::PreEOLInformation)};
  bool operator==(const EMMCHealth&) const = default;
};

// A metrics sample. Built in place: each With… sets its field and returns the
// same record.
class GatewayMetricsV2 {
 public:
  // Each With… replaces one field in place and returns *this, so calls chain, as in
  // m.WithSerial(s).WithCPU(c); a later call for the same field overwrites the earlier one.
  GatewayMetricsV2& WithStartedAt(platform::Time t);
  GatewayMetricsV2& WithSerial(std::string serial);
  GatewayMetricsV2& WithCPU(CpuInfo cpu);
  GatewayMetricsV2& WithDisk(DiskUsage disk);
  GatewayMetricsV2& WithMemory(model::Memory memory);
  GatewayMetricsV2& WithNetwork(std::vector<model::Network> network);
  GatewayMetricsV2& WithUpSince(platform::Time t);
  GatewayMetricsV2& WithTimestamp(platform::Time t);
  GatewayMetricsV2& WithReceived(platform::Time t);
  // Kept at nanosecond precision here; only the wire form reduces it to whole seconds, so two
  // records that differ by less than a second can compare unequal here yet send the same value.
  GatewayMetricsV2& WithFrequency(std::chrono::nanoseconds frequency);
  GatewayMetricsV2& WithTop(std::vector<ProcData> top);
  GatewayMetricsV2& WithEMMCHealth(model::EMMCHealth health);

  // Accessors return references into the record, valid while the record lives and until the
  // matching With… call replaces that field.
  const platform::Time& StartedAt() const { return startedAt_; }
  const std::string& Serial() const { return serial_; }
  const CpuInfo& CPU() const { return cpu_; }
  const DiskUsage& Disk() const { return disk_; }
  const model::Memory& Memory() const { return memory_; }
  const std::vector<model::Network>& Network() const { return network_; }
  const platform::Time& UpSince() const { return upSince_; }
  const platform::Time& Timestamp() const { return timestamp_; }
  const platform::Time& Received() const { return received_; }
  // Returned by value, unlike the other accessors.
  std::chrono::nanoseconds Frequency() const { return frequency_; }
  const std::vector<ProcData>& Top() const { return top_; }
  const model::EMMCHealth& EMMCHealth() const { return emmcHealth_; }

  // The wire form: times as RFC 3339 text, the frequency in whole seconds,
  // the CPU's load figures, disk, memory and interfaces; the rest is dropped.
  marshal::GatewayMetrics ToMarshal() const;

  platform::FmtValue ToFmtValue() const;
  // Same text as Codec<GatewayMetricsV2>::TypeName below; a rename must change both.
  static std::string FmtTypeName() { return "model.GatewayMetricsV2"; }

  // Compares all twelve private fields, including Top, EMMCHealth and the CPU's frequency, percent
  // and temperature, which the wire form drops; two records can therefore differ here yet marshal
  // identically.
  bool operator==(const GatewayMetricsV2&) const = default;

 private:
  platform::Time startedAt_;
  std::string serial_;
  CpuInfo cpu_;
  DiskUsage disk_;
  model::Memory memory_;
  std::vector<model::Network> network_;
  platform::Time upSince_;
  platform::Time timestamp_;
  platform::Time received_;
  std::chrono::nanoseconds frequency_{0};
  std::vector<ProcData> top_;
  model::EMMCHealth emmcHealth_;
};

}  // namespace norvik::model

namespace norvik::platform::record {

// Written as its wire form; never read back.
template <>
struct Codec<model::GatewayMetricsV2> {
  // Encoding can fail exactly when encoding the wire record can, since Encode only forwards to
  // that record.
  static constexpr bool MayFail() { return EncodeMayFail<marshal::GatewayMetrics>(); }
  // Converts to the wire record first and encodes that, so the JSON holds only the wire subset;
  // the codec has no Decode, so this type cannot be read back from JSON through it.
  static void Encode(JsonWriter& w, const model::GatewayMetricsV2& v) {
    Codec<marshal::GatewayMetrics>::Encode(w, v.ToMarshal());
  }
  static std::string TypeName() { return "model.GatewayMetricsV2"; }
};

}  // namespace norvik::platform::record
