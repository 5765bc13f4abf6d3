// Decodes arbitrary bytes as a nested record and as a generic value. Whatever
// decodes must encode, and decode again to the same value; a generic value we
// accept must be one nlohmann/json accepts with the same meaning.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "platform/record.h"

namespace {

using namespace norvik;
using namespace norvik::platform::record;

// A text-valued type with a closed set of values, like a release channel.
struct Risk {
  // Zero is the empty text, 1 is "edge" and 2 is "stable"; JsonText and FromJsonText map these
  // back and forth, so a decoded Risk always encodes to the text it came from.
  int value = 0;
  std::string JsonText() const { return value == 0 ? "" : (value == 1 ? "edge" : "stable"); }
  static Result<Risk> FromJsonText(std::string_view s) {
    if (s.empty()) return Risk{0};
    if (s == "edge") return Risk{1};
    if (s == "stable") return Risk{2};
    // Any other text fails, so a Sample with "channel": "beta" fails to decode as a whole.
    return Fail(Error("invalid channel"));
  }
  // True only for the value whose text is empty.
  bool IsZero() const { return value == 0; }
  platform::FmtValue ToFmtValue() const { return platform::FmtValue::Str(JsonText(), "fuzz.Risk"); }
  static std::string FmtTypeName() { return "fuzz.Risk"; }
  bool operator==(const Risk&) const = default;
};

struct Cell {
  std::string IMEI;
  std::string APN;
  static constexpr std::string_view kFmtPackage = "fuzz";
  static constexpr std::string_view kFmtName = "Cell";
  // Both members are omitted when empty, so a Cell with empty IMEI and APN encodes as an object
  // with no members.
  static constexpr auto kFields = std::tuple{F("IMEI", "imei", &Cell::IMEI, Omit::Empty),
                                             F("APN", "apn", &Cell::APN, Omit::Empty)};
  bool operator==(const Cell&) const = default;
};

struct Iface {
  std::string Name;
  std::vector<std::string> IPs;
  int MTU = 0;
  // Encoded under the key "cell"; the member pointer ties the key to this member.
  std::optional<Cell> CellInfo;
  static constexpr std::string_view kFmtPackage = "fuzz";
  static constexpr std::string_view kFmtName = "Iface";
  static constexpr auto kFields =
      std::tuple{F("Name", "name", &Iface::Name), F("IPs", "ips", &Iface::IPs),
                 F("MTU", "mtu", &Iface::MTU), F("Cell", "cell", &Iface::CellInfo, Omit::Absent)};
  bool operator==(const Iface&) const = default;
};

// Gathers scalar, optional, nested-record, map, generic-JSON, custom-text and nested-array
// members, so one input reaches each kind of decoder.
struct Sample {
  std::string Serial;
  bool Alive = false;
  std::int64_t Big = 0;
  std::uint64_t Size = 0;
  std::uint32_t Small = 0;
  double Ratio = 0;
  std::optional<bool> Healthy;
  std::vector<std::string> Tags;
  std::optional<std::vector<Iface>> Ifaces;
  std::map<std::string, std::string> Labels;
  std::optional<std::map<std::string, nlohmann::json>> Pipelines;
  nlohmann::json Extra;
  nlohmann::ordered_json Settings;
  std::optional<Iface> Primary;
  Risk Channel;
  std::vector<std::vector<int>> Grid;
  static constexpr std::string_view kFmtPackage = "fuzz";
  static constexpr std::string_view kFmtName = "Sample";
  // The second text of each entry is its JSON key, and the third is the member it fills.
  static constexpr auto kFields = std::tuple{
      F("Serial", "serial", &Sample::Serial),
      F("Alive", "alive", &Sample::Alive, Omit::Empty),
      F("Big", "big", &Sample::Big),
      F("Size", "size", &Sample::Size, Omit::Empty),
      F("Small", "small", &Sample::Small),
      F("Ratio", "ratio", &Sample::Ratio),
      F("Healthy", "healthy", &Sample::Healthy, Omit::Empty),
      F("Tags", "tags", &Sample::Tags),
      F("Ifaces", "ifaces", &Sample::Ifaces),
      F("Labels", "labels", &Sample::Labels, Omit::Empty),
      F("Pipelines", "pipelines", &Sample::Pipelines, Omit::Absent),
      F("Extra", "extra", &Sample::Extra),
      F("Settings", "settings", &Sample::Settings, Omit::Empty),
      F("Primary", "primary", &Sample::Primary),
      F("Channel", "channel", &Sample::Channel, Omit::Empty),
      F("Grid", "grid", &Sample::Grid),
  };
  // The defaulted comparison makes every round-trip check compare all members, generic JSON ones
  // included.
  bool operator==(const Sample&) const = default;
};

template <class T>
void CheckRoundTrip(const T& value) {
  // The compact and the indented encoding must each decode to a value equal to the one encoded.
  auto text = TryToJson(value);
  if (!text) std::abort();  // nothing decoded from JSON is unencodable
  auto again = FromJson<T>(*text);
  if (!again || !(*again == value)) std::abort();
  auto indented = TryToJsonIndented(value);
  if (!indented) std::abort();
  auto fromIndented = FromJson<T>(*indented);
  if (!fromIndented || !(*fromIndented == value)) std::abort();
}

// Reading large arrays piecewise, forced here on every array, must decode
// what reading the document whole decodes, and fail where it fails (the
// message may name another fault of a malformed text).
template <class T>
void CheckPiecewise(std::string_view text, const Result<T>& whole) {
  // Both batch settings are tried, and each must agree with the whole-document decode.
  for (std::size_t batch : {std::size_t{0}, std::size_t{7}}) {
    // Starts from a default value; the result is only compared when the whole-document decode
    // succeeded.
    T out{};
    auto status = detail::Decode(PaddedJson{text, 0}, &out, &detail::DecodeRoot<T>, {0, 0, batch});
    // Only success is compared, not the message, as the comment above allows.
    if (status.has_value() != whole.has_value()) std::abort();
    if (whole && !(out == *whole)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // A failed decode still goes through the piecewise check, which must fail too.
  const auto rec = FromJson<Sample>(text);
  CheckPiecewise(text, rec);
  if (rec) {
    CheckRoundTrip(*rec);
    (void)platform::Sprintf("%v %+v %#v", *rec, rec->Primary, rec->Extra);
  }

  // A mutable copy of the input, handed to the generic decode through Padded.
  std::string padded(text);
  const auto generic = FromJson<nlohmann::json>(Padded(padded));
  CheckPiecewise(text, generic);
  if (generic) {
    CheckRoundTrip(*generic);
    (void)DefaultText(*generic);
    // With exceptions off, nlohmann/json marks a text it rejects as discarded; any text decoded
    // here must be accepted there and give an equal value.
    const auto reference = nlohmann::json::parse(text, nullptr, false);
    if (reference.is_discarded() || !(reference == *generic)) std::abort();
  }
  // The order-keeping generic value is only checked to round-trip, not compared with
  // nlohmann/json's reading.
  if (auto ordered = FromJson<nlohmann::ordered_json>(text)) CheckRoundTrip(*ordered);
  return 0;
}
