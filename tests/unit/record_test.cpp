/*
 * Exercises the record codec through its public calls: TryToJson, ToJson and related calls write
 * each record's kFields in declared order with per-field omission, while FromJson and DecodeInto
 * read JSON back, matching keys exactly first and then without case, passing over unknown keys,
 * and naming the record, key path and type in errors. Unpadded views are read without going past
 * their end, as a guard-page helper checks. Large arrays may be read piecewise in batches of whole
 * elements, and each such read must give the same value or error as a whole read. Sprintf renders
 * records in its %v, %+v, %#v and %T forms.
 */
#include "platform/record.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/record_each.h"

namespace norvik::platform::record {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// A text-valued type shaped like a timestamp: the zero value is written as
// the zero time and counts as empty.
class Stamp {
 public:
  Stamp() = default;
  explicit Stamp(std::string text) : text_(std::move(text)) {}
  // An empty text is the zero value and is written as 0001-01-01T00:00:00Z, while FromJsonText
  // maps that exact text back to empty, so a zero Stamp survives a round trip and still counts as
  // zero.
  std::string JsonText() const { return text_.empty() ? "0001-01-01T00:00:00Z" : text_; }
  static Result<Stamp> FromJsonText(std::string_view s) {
    // "bad" is the only text rejected; its message reaches the caller unchanged, as the
    // wrong-types test checks.
    if (s == "bad") return Fail(Error("invalid time \"bad\""));
    if (s == "0001-01-01T00:00:00Z") return Stamp();
    return Stamp(std::string(s));
  }
  // A zero Stamp is dropped under Omit::Empty, as the missing "changed" key in the default
  // Sample's encoding shows.
  bool IsZero() const { return text_.empty(); }
  // Printed in message forms as its JSON text, so a zero value shows as 0001-01-01T00:00:00Z under
  // %+v.
  FmtValue ToFmtValue() const { return FmtValue::Str(JsonText(), "time.Time"); }
  static std::string FmtTypeName() { return "time.Time"; }
  bool operator==(const Stamp&) const = default;

 private:
  std::string text_;
};

// A text-valued type that refuses to write values it does not know.
struct Level {
  int value = 0;
  // Only value 1 has a text, "low"; any other value yields "invalid level - N", which makes a
  // record holding a Level fallible to encode.
  Result<std::string> JsonText() const {
    if (value == 1) return std::string("low");
    return Failf("invalid level - %v", value);
  }
  static Result<Level> FromJsonText(std::string_view s) {
    if (s == "low") return Level{1};
    return Failf("invalid level - %v", s);
  }
  // In message forms it prints as the integer, not as its text.
  FmtValue ToFmtValue() const { return FmtValue::Int(value, "model.Level"); }
  static std::string FmtTypeName() { return "model.Level"; }
};

// Both fields are dropped when empty, so Cell{} encodes as {} and {"359", ""} as {"imei":"359"}.
struct Cell {
  std::string IMEI;
  std::string APN;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "GatewayCellMetadata";
  static constexpr auto kFields = std::tuple{F("IMEI", "imei", &Cell::IMEI, Omit::Empty),
                                             F("APN", "apn", &Cell::APN, Omit::Empty)};
  bool operator==(const Cell&) const = default;
};

// Cell uses Omit::Absent: an absent CellInfo writes no key and a present empty one writes
// "cell":{}; the other fields are written even when empty, as Iface{} in the indented test shows.
struct Iface {
  std::string Name;
  std::vector<std::string> IPs;
  int MTU = 0;
  std::optional<Cell> CellInfo;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "GatewayNetworkInterface";
  static constexpr auto kFields =
      std::tuple{F("Name", "name", &Iface::Name), F("IPs", "ips", &Iface::IPs),
                 F("MTU", "mtu", &Iface::MTU), F("Cell", "cell", &Iface::CellInfo, Omit::Absent)};
  bool operator==(const Iface&) const = default;
};

// Holds one field per value kind with default options, except Pipelines, Changed and Note, which
// are dropped when empty; FullSample and kFullSampleJson pair a filled instance with its exact
// encoding.
struct Sample {
  std::string Serial;
  bool Alive = false;
  int Count = 0;
  std::int64_t Big = 0;
  std::uint64_t Size = 0;
  double Ratio = 0;
  std::optional<bool> Healthy;
  std::vector<std::string> Tags;
  std::optional<std::vector<std::string>> Users;
  std::map<std::string, std::string> Labels;
  std::map<std::string, json> Pipelines;
  json Extra;
  std::vector<Iface> Ifaces;
  std::optional<Iface> Primary;
  Stamp Seen;
  Stamp Changed;
  std::string Note;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "Sample";
  static constexpr auto kFields = std::tuple{
      F("Serial", "serial", &Sample::Serial),
      F("Alive", "alive", &Sample::Alive),
      F("Count", "count", &Sample::Count),
      F("Big", "big", &Sample::Big),
      F("Size", "size", &Sample::Size),
      F("Ratio", "ratio", &Sample::Ratio),
      F("Healthy", "healthy", &Sample::Healthy),
      F("Tags", "tags", &Sample::Tags),
      F("Users", "users", &Sample::Users),
      F("Labels", "labels", &Sample::Labels),
      F("Pipelines", "pipelines", &Sample::Pipelines, Omit::Empty),
      F("Extra", "extra", &Sample::Extra),
      F("Ifaces", "ifaces", &Sample::Ifaces),
      F("Primary", "primary", &Sample::Primary),
      F("Seen", "seen", &Sample::Seen),
      F("Changed", "changed", &Sample::Changed, Omit::Empty),
      F("Note", "note", &Sample::Note, Omit::Empty),
  };
  bool operator==(const Sample&) const = default;
};

// One field of each kind, all omitted when empty.
struct Omits {
  std::string S;
  bool B = false;
  int I = 0;
  std::int64_t I64 = 0;
  std::uint64_t U64 = 0;
  double D = 0;
  std::optional<std::string> OptS;
  // OptI uses Omit::Absent, OptS Omit::Empty; a present value, even 0 or "", is written under
  // both, as the cases show.
  std::optional<int> OptI;
  std::vector<int> List;
  std::map<std::string, int> Map;
  json Any;
  Stamp When;
  std::optional<Cell> Rec;

  static constexpr std::string_view kFmtPackage = "test";
  static constexpr std::string_view kFmtName = "Omits";
  static constexpr auto kFields = std::tuple{
      F("S", "s", &Omits::S, Omit::Empty),          F("B", "b", &Omits::B, Omit::Empty),
      F("I", "i", &Omits::I, Omit::Empty),          F("I64", "i64", &Omits::I64, Omit::Empty),
      F("U64", "u64", &Omits::U64, Omit::Empty),    F("D", "d", &Omits::D, Omit::Empty),
      F("OptS", "optS", &Omits::OptS, Omit::Empty), F("OptI", "optI", &Omits::OptI, Omit::Absent),
      F("List", "list", &Omits::List, Omit::Empty), F("Map", "map", &Omits::Map, Omit::Empty),
      F("Any", "any", &Omits::Any, Omit::Empty),    F("When", "when", &Omits::When, Omit::Empty),
      F("Rec", "rec", &Omits::Rec, Omit::Empty),
  };
};

// A record with its own text form.
struct Named {
  std::string Serial;
  std::string Org;
  // Renders as <Gateway serial (org)>; this form takes over %v and %s.
  std::string String() const { return Sprintf("<Gateway %s (%s)>", Serial, Org); }

  static constexpr std::string_view kFmtPackage = "model";
  static constexpr std::string_view kFmtName = "Gateway";
  static constexpr auto kFields =
      std::tuple{F("Serial", "serial", &Named::Serial), F("Org", "org", &Named::Org)};
};

// Two short keys, kind and source, for checking non-ASCII letters that fold to ASCII ones.
struct Kinds {
  std::string Kind;
  std::string Source;
  static constexpr std::string_view kFmtPackage = "test";
  static constexpr std::string_view kFmtName = "Kinds";
  static constexpr auto kFields =
      std::tuple{F("Kind", "kind", &Kinds::Kind), F("Source", "source", &Kinds::Source)};
};

struct WithLevel {
  Level L;
  static constexpr std::string_view kFmtPackage = "test";
  static constexpr std::string_view kFmtName = "WithLevel";
  // L is a Level, so encoding this record can fail.
  static constexpr auto kFields = std::tuple{F("L", "level", &WithLevel::L)};
};

// kEncodeMayFail is settled at compile time by field types: records of strings, integers and
// nested such records cannot fail, while a double (NaN or infinity), a generic json value or a
// Level can.
static_assert(!kEncodeMayFail<Cell>);
static_assert(!kEncodeMayFail<std::vector<Iface>>);
static_assert(kEncodeMayFail<Sample>);  // a double and generic values
static_assert(kEncodeMayFail<WithLevel>);

// Every field differs from its default: int64 minimum, uint64 maximum, the characters <, > and &
// that the encoder escapes, a present but empty Users list, a present empty Cell in Primary, and a
// Cell with an empty APN.
Sample FullSample() {
  Sample s;
  s.Serial = "GW-<1>";
  s.Alive = true;
  s.Count = -3;
  s.Big = std::numeric_limits<std::int64_t>::min();
  s.Size = std::numeric_limits<std::uint64_t>::max();
  s.Ratio = 0.25;
  s.Healthy = false;
  s.Tags = {"a", "b&c"};
  s.Users = std::vector<std::string>{};
  s.Labels = {{"zone", "eu"}, {"app", "x"}};
  s.Pipelines = {{"p1", json::parse(R"({"ok":true})")}};
  s.Extra = json::parse(R"({"b":[1,2.5],"a":null})");
  s.Ifaces = {Iface{"eth0", {"10.0.0.1"}, 1500, std::nullopt},
              Iface{"wwan0", {}, 0, Cell{"359", ""}}};
  s.Primary = Iface{"wlan0", {"192.168.1.2", "fe80::1"}, 1400, Cell{}};
  s.Seen = Stamp("2021-03-04T05:06:07Z");
  s.Changed = Stamp("2022-01-01T00:00:00Z");
  s.Note = "line\nbreak";
  return s;
}

const char* const kFullSampleJson =
    R"({"serial":"GW-\u003c1\u003e","alive":true,"count":-3,"big":-9223372036854775808,)"
    R"("size":18446744073709551615,"ratio":0.25,"healthy":false,"tags":["a","b\u0026c"],)"
    R"("users":[],"labels":{"app":"x","zone":"eu"},"pipelines":{"p1":{"ok":true}},)"
    R"("extra":{"a":null,"b":[1,2.5]},)"
    R"("ifaces":[{"name":"eth0","ips":["10.0.0.1"],"mtu":1500},)"
    R"({"name":"wwan0","ips":[],"mtu":0,"cell":{"imei":"359"}}],)"
    R"("primary":{"name":"wlan0","ips":["192.168.1.2","fe80::1"],"mtu":1400,"cell":{}},)"
    R"("seen":"2021-03-04T05:06:07Z","changed":"2022-01-01T00:00:00Z","note":"line\nbreak"})";

// Failures are recorded with EXPECT rather than ASSERT so the caller carries on; an encode error
// yields an empty string.
std::string Encode(const Sample& s) {
  auto out = TryToJson(s);
  EXPECT_TRUE(out.has_value()) << out.error().Message();
  return out ? *out : std::string();
}

// On error records the failure and yields a default Sample.
Sample Decode(std::string_view text) {
  auto out = FromJson<Sample>(text);
  EXPECT_TRUE(out.has_value()) << text << ": " << out.error().Message();
  return out ? *out : Sample{};
}

// Returns the error message, or an empty string after recording a failure when the text decodes.
std::string DecodeError(std::string_view text) {
  auto out = FromJson<Sample>(text);
  EXPECT_FALSE(out.has_value()) << text;
  return out ? std::string() : out.error().Message();
}

// ---- encoding ----

TEST(RecordTest, EncodesFieldsInDeclaredOrder) { EXPECT_EQ(Encode(FullSample()), kFullSampleJson); }

// Seen, with default options, still writes its zero value as the zero time, while the zero Changed
// is dropped.
TEST(RecordTest, DefaultRecordWritesZeroValuesAndNullForAbsentOptionals) {
  // Plain lists and maps are always present ([] and {}); absent optionals are
  // null; fields omitted when empty disappear.
  EXPECT_EQ(Encode(Sample{}),
            R"({"serial":"","alive":false,"count":0,"big":0,"size":0,"ratio":0,"healthy":null,)"
            R"("tags":[],"users":null,"labels":{},"extra":null,"ifaces":[],"primary":null,)"
            R"("seen":"0001-01-01T00:00:00Z"})");
}

TEST(RecordTest, OmissionRulesPerType) {
  struct Case {
    std::function<void(Omits&)> set;
    const char* want;
  };
  // Each case sets one field on a default Omits and gives the whole expected output: -0.0 counts
  // as zero and is dropped while 1e-9 is written; an empty generic object or array is dropped but
  // a generic 0 or false is kept; a present Cell with no fields set is written as {}.
  const Case cases[] = {
      {[](Omits&) {}, "{}"},
      {[](Omits& o) { o.S = "x"; }, R"({"s":"x"})"},
      {[](Omits& o) { o.B = true; }, R"({"b":true})"},
      {[](Omits& o) { o.I = -1; }, R"({"i":-1})"},
      {[](Omits& o) { o.I64 = 1LL << 40; }, R"({"i64":1099511627776})"},
      {[](Omits& o) { o.U64 = 1; }, R"({"u64":1})"},
      {[](Omits& o) { o.D = -0.0; }, "{}"},
      {[](Omits& o) { o.D = 1e-9; }, R"({"d":1e-9})"},
      // An optional is empty only when absent: a present empty text is kept.
      {[](Omits& o) { o.OptS = ""; }, R"({"optS":""})"},
      {[](Omits& o) { o.OptI = 0; }, R"({"optI":0})"},
      {[](Omits& o) { o.List = {0}; }, R"({"list":[0]})"},
      {[](Omits& o) {
         o.Map = {{"k", 0}};
       },
       R"({"map":{"k":0}})"},
      {[](Omits& o) { o.Any = json::object(); }, "{}"},
      {[](Omits& o) { o.Any = json::array(); }, "{}"},
      {[](Omits& o) { o.Any = 0; }, R"({"any":0})"},
      {[](Omits& o) { o.Any = false; }, R"({"any":false})"},
      {[](Omits& o) { o.When = Stamp("2020-01-01T00:00:00Z"); },
       R"({"when":"2020-01-01T00:00:00Z"})"},
      {[](Omits& o) { o.Rec = Cell{}; }, R"({"rec":{}})"},
  };
  // A fresh Omits per case, so only the field the case sets can appear.
  for (const auto& c : cases) {
    Omits o;
    c.set(o);
    auto out = TryToJson(o);
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(*out, c.want);
  }
}

// Cell and containers of Cell cannot fail to encode, so AppendJson and ToJson return no status;
// AppendJson adds to the end of what the string already holds.
TEST(RecordTest, InfallibleFormsForRecordsThatCannotFail) {
  std::string out = "[";
  AppendJson(out, Cell{"1", "<apn>"});
  out += "]";
  EXPECT_EQ(out, R"([{"imei":"1","apn":"\u003capn\u003e"}])");
  EXPECT_EQ(ToJson(std::vector<Cell>{}), "[]");
  // A map of records is written with keys in order, a before b.
  EXPECT_EQ(ToJson(std::map<std::string, Cell>{{"b", {}}, {"a", {"2", ""}}}),
            R"({"a":{"imei":"2"},"b":{}})");
}

TEST(RecordTest, UnencodableValuesFailAndLeaveTheOutputAlone) {
  Sample s;
  // A NaN double has no JSON form, so the whole encode fails.
  s.Ratio = std::nan("");
  std::string out = "prefix";
  auto status = TryAppendJson(out, s);
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error().Message(), "json: unsupported value: NaN");
  // Nothing is appended on failure: the prefix is all that remains.
  EXPECT_EQ(out, "prefix");

  s.Ratio = 0;
  // Infinity inside the generic Extra value fails the compact and indented forms alike.
  s.Extra = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(TryToJson(s).has_value());
  EXPECT_FALSE(TryToJsonIndented(s).has_value());

  // A text-valued type's own error comes back as it is.
  auto level = TryToJson(WithLevel{Level{7}});
  ASSERT_FALSE(level.has_value());
  EXPECT_EQ(level.error().Message(), "invalid level - 7");
  EXPECT_EQ(*TryToJson(WithLevel{Level{1}}), R"({"level":"low"})");
}

// Pieces cut only between values, never inside one, and together they are
// the whole encoding; a failure anywhere fails the whole.
TEST(RecordTest, EncodingInPieces) {
  // Sizes run from 1 byte up to 1 << 20; with 1 << 20, larger than the whole encoding, a single
  // piece must come back.
  for (std::size_t size :
       {std::size_t{1}, std::size_t{16}, std::size_t{100}, std::size_t{1} << 20}) {
    SCOPED_TRACE(size);
    auto pieces = TryToJsonPieces(FullSample(), size);
    ASSERT_TRUE(pieces.has_value()) << pieces.error().Message();
    std::string joined;
    for (std::size_t k = 0; k < pieces->size(); ++k) {
      if (k + 1 < pieces->size()) {
        EXPECT_GE((*pieces)[k].size(), size);
      }
      joined += (*pieces)[k];
    }
    EXPECT_EQ(joined, kFullSampleJson);
    EXPECT_EQ(pieces->size() == 1, size >= joined.size());
  }
  Sample s = FullSample();
  s.Ratio = std::nan("");
  // A NaN anywhere fails the whole call, with no pieces returned.
  EXPECT_FALSE(TryToJsonPieces(s, 16).has_value());
}

TEST(RecordTest, IndentedForm) {
  Iface i{"eth0", {"10.0.0.1", "10.0.0.2"}, 1500, Cell{}};
  // The default indent is two spaces per level, with ": " between key and value.
  EXPECT_EQ(ToJsonIndented(i),
            "{\n"
            "  \"name\": \"eth0\",\n"
            "  \"ips\": [\n"
            "    \"10.0.0.1\",\n"
            "    \"10.0.0.2\"\n"
            "  ],\n"
            "  \"mtu\": 1500,\n"
            "  \"cell\": {}\n"
            "}");
  // The second argument sets the indent string, here a tab; Iface{} has no cell key because
  // CellInfo is absent.
  EXPECT_EQ(ToJsonIndented(std::vector<Iface>{Iface{}}, "\t"),
            "[\n\t{\n\t\t\"name\": \"\",\n\t\t\"ips\": [],\n\t\t\"mtu\": 0\n\t}\n]");
  // An empty container stays on one line as [].
  EXPECT_EQ(ToJsonIndented(std::vector<int>{}), "[]");
}

// ---- decoding ----

TEST(RecordTest, RoundTrip) {
  const Sample s = FullSample();
  // FullSample must survive encode then decode, and kFullSampleJson must decode to it, which
  // checks the decoder apart from the encoder.
  EXPECT_EQ(Decode(Encode(s)), s);
  EXPECT_EQ(Decode(kFullSampleJson), s);
  const Sample empty;
  // A default Sample round-trips too, nulls and the zero time included.
  EXPECT_EQ(Decode(Encode(empty)), empty);
}

TEST(RecordTest, DecodesFromAPaddedStringInPlace) {
  std::string body = kFullSampleJson;
  // Padded reserves at least kJsonPadding spare bytes in body's capacity so it can be read in
  // place; the text itself must come back unchanged.
  auto out = FromJson<Sample>(Padded(body));
  ASSERT_TRUE(out.has_value()) << out.error().Message();
  EXPECT_EQ(*out, FullSample());
  EXPECT_EQ(body, kFullSampleJson);
  EXPECT_GE(body.capacity(), body.size() + kJsonPadding);
}

TEST(RecordTest, DecodesFromAnUnterminatedView) {
  // A view into the middle of a larger text: the bytes after it must not be
  // taken as part of the document.
  const std::string text = std::string(R"({"count":12})") + "345}";
  // The first 12 bytes are {"count":12}; the following "345}" must not be read, or count would
  // become 12345.
  auto out = FromJson<Sample>(std::string_view(text).substr(0, 12));
  ASSERT_TRUE(out.has_value()) << out.error().Message();
  EXPECT_EQ(out->Count, 12);
  // Offset 9, length 2 selects just "12" inside the same text.
  auto n = FromJson<int>(std::string_view(text).substr(9, 2));
  ASSERT_TRUE(n.has_value());
  EXPECT_EQ(*n, 12);
}

// Memory that ends where a readable page ends: the next page cannot be read.
class PageEnd {
 public:
  // Maps two adjacent pages and makes the second inaccessible, so touching any byte past the first
  // page faults.
  PageEnd() : page_(static_cast<std::size_t>(::sysconf(_SC_PAGESIZE))) {
    void* map =
        ::mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // On mmap or mprotect failure base_ stays null and ok() reports false, which stops the test at
    // its ASSERT.
    if (map == MAP_FAILED) return;
    base_ = static_cast<char*>(map);
    if (::mprotect(base_ + page_, page_, PROT_NONE) != 0) {
      ::munmap(base_, 2 * page_);
      base_ = nullptr;
    }
  }
  ~PageEnd() {
    if (base_ != nullptr) ::munmap(base_, 2 * page_);
  }
  // Not copyable, since two owners would unmap the same region twice.
  PageEnd(const PageEnd&) = delete;
  PageEnd& operator=(const PageEnd&) = delete;

  bool ok() const { return base_ != nullptr; }
  // `text` copied so that it ends `gap` bytes before the unreadable page.
  std::string_view Place(std::string_view text, std::size_t gap) {
    // The copy ends gap bytes before the guard page; e.g. with a 4096-byte page, gap 7 and a
    // 10-byte text, it starts at offset 4079. gap plus the text size must not exceed one page.
    char* at = base_ + page_ - gap - text.size();
    std::memcpy(at, text.data(), text.size());
    return {at, text.size()};
  }

 private:
  std::size_t page_;
  char* base_ = nullptr;
};

// A text without padding behind it is never read past its end, even where
// the bytes after it could be read: right before a page that cannot be read,
// reading one byte too many is a crash.
TEST(RecordTest, UnpaddedTextIsNotReadPastItsEnd) {
  PageEnd memory;
  ASSERT_TRUE(memory.ok());
  struct Case {
    std::string text;
    bool ok;
  };
  // Valid and truncated documents, unclosed strings and objects among them, so both the success
  // and the error paths run up to the last byte.
  const Case cases[] = {
      {R"({"serial":"gw","tags":["a","b"],"count":3,"ifaces":[{"name":"eth0","mtu":1500}]})", true},
      {R"({"SERIAL":"folded","Count":7,"unknown":{"deep":[1,2,{"x":null}]}})", true},
      {R"({"serial":"esc\"aped\u00e9","note":"x"})", true},
      {R"({"serial":"gw"})"
       "   ",
       true},
      {R"({"serial":"unclosed)", false},
      {R"({"serial":"gw","count":1)", false},
      {R"({"count":12)", false},
      {R"({"seria)", false},
  };
  for (const auto& c : cases) {
    // Each gap is below kJsonPadding, so no placement has the padding behind it that an in-place
    // read needs.
    for (std::size_t gap : {std::size_t{0}, std::size_t{1}, std::size_t{7}, kJsonPadding - 1}) {
      SCOPED_TRACE(c.text + " gap " + std::to_string(gap));
      std::string_view text = memory.Place(c.text, gap);
      EXPECT_EQ(FromJson<Sample>(text).has_value(), c.ok);
      // A view that declares no room behind it is copied too.
      EXPECT_EQ(FromJson<Sample>(PaddedJson{text, text.size()}).has_value(), c.ok);
      // The generic json path is checked as well as the record path.
      EXPECT_EQ(FromJson<json>(text).has_value(), c.ok);
    }
  }
  // Documents that are one value.
  for (std::string_view scalar : {"12345", "\"text\"", "true", "null", "-1.5e3", "\"open"}) {
    SCOPED_TRACE(scalar);
    std::string_view text = memory.Place(scalar, 0);
    // Only the unterminated string must fail.
    EXPECT_EQ(FromJson<json>(text).has_value(), scalar != "\"open");
  }
}

TEST(RecordTest, KeysMatchExactlyFirstThenWithoutCase) {
  struct Case {
    const char* in;
    const char* want;
  };
  const Case cases[] = {
      {R"({"SERIAL":"a"})", "a"},
      {R"({"Serial":"a"})", "a"},
      // The exact key wins wherever it stands.
      {R"({"serial":"exact","SERIAL":"variant"})", "exact"},
      {R"({"SERIAL":"variant","serial":"exact"})", "exact"},
      {R"({"Serial":"v1","serial":"exact","SERIAL":"v2"})", "exact"},
      // A case variant of a field that has its exact key is not even read.
      {R"({"SERIAL":5,"serial":"exact"})", "exact"},
      {R"({"serial":"exact","Serial":[1,2]})", "exact"},
      // Otherwise the last occurrence wins.
      {R"({"serial":"a","serial":"b"})", "b"},
      {R"({"SERIAL":"a","Serial":"b"})", "b"},
      // Escapes in keys are resolved before matching.
      {R"({"ser\u0069al":"esc"})", "esc"},
      {R"({"SER\u0049AL":"esc"})", "esc"},
      {R"({"seria\u006c":"exact","SERIAL":"variant"})", "exact"},
      // Not a match: a different key, or a prefix.
      {R"({"serials":"x","seria":"y"})", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Decode(c.in).Serial, c.want) << c.in;
  }
}

TEST(RecordTest, RescanForExactKeysResumesWithTheRemainingFields) {
  // TAGS comes before tags and Ifaces has no exact key, so the exact key must be found wherever it
  // stands; after that, alive, count, big, note and size must still be read, NOTE through its
  // case-folded match.
  const Sample s = Decode(
      R"({"alive":true,"TAGS":["v"],"count":3,"tags":["e"],"big":7,"Ifaces":[{"NAME":"n","mtu":9}],)"
      R"("NOTE":"folded","size":1})");
  EXPECT_TRUE(s.Alive);
  // The exact key's ["e"] wins over the earlier case variant ["v"].
  EXPECT_EQ(s.Tags, std::vector<std::string>{"e"});
  EXPECT_EQ(s.Count, 3);
  EXPECT_EQ(s.Big, 7);
  ASSERT_EQ(s.Ifaces.size(), 1u);
  // Inside the case-folded Ifaces, NAME is itself matched without case.
  EXPECT_EQ(s.Ifaces[0].Name, "n");
  EXPECT_EQ(s.Ifaces[0].MTU, 9);
  EXPECT_EQ(s.Note, "folded");
  EXPECT_EQ(s.Size, 1u);
}

TEST(RecordTest, NonAsciiLettersThatFoldToAscii) {
  // U+212A KELVIN SIGN folds to k, U+017F LONG S to s; other letters do not
  // match ASCII keys.
  auto k = FromJson<Kinds>("{\"\xe2\x84\xaaind\":\"kelvin\",\"\xc5\xbfource\":\"long s\"}");
  ASSERT_TRUE(k.has_value());
  EXPECT_EQ(k->Kind, "kelvin");
  EXPECT_EQ(k->Source, "long s");
  // This key folds to no ASCII field name, so Kind stays empty.
  auto other = FromJson<Kinds>("{\"k\xc4\xb1nd\":\"dotless i\"}");
  ASSERT_TRUE(other.has_value());
  EXPECT_EQ(other->Kind, "");
}

TEST(RecordTest, UnknownKeysAreSkipped) {
  // The values passed over hold nested arrays and objects, a string with an escaped quote and a
  // brace, and a number too large for uint64; none is decoded into anything, so none fails.
  const Sample s =
      Decode(R"({"unknown":{"deep":[1,2,{"x":null,"y":"\"}"}]},"serial":"s","other":[[],[{}]],)"
             R"("zzz":18446744073709551616999,"count":2})");
  EXPECT_EQ(s.Serial, "s");
  EXPECT_EQ(s.Count, 2);
}

TEST(RecordTest, WrongTypesNameTheRecordKeyAndType) {
  struct Case {
    const char* in;
    const char* want;
  };
  // Messages give the JSON kind, the number as written, a dotted path from the record name through
  // keys with no array indices, and the target type as []string, map[string]string or a
  // package-qualified record name. int rejects 1.5, 1e3 and 2147483648; uint64 rejects -1; float64
  // rejects 1e400 as out of range; Stamp reports string as its type.
  const Case cases[] = {
      {R"({"serial":5})", "json: cannot decode number 5 into Sample.serial of type string"},
      {R"({"alive":"yes"})", "json: cannot decode string into Sample.alive of type bool"},
      {R"({"count":1.5})", "json: cannot decode number 1.5 into Sample.count of type int"},
      {R"({"count":1e3})", "json: cannot decode number 1e3 into Sample.count of type int"},
      {R"({"count":2147483648})",
       "json: cannot decode number 2147483648 into Sample.count of type int"},
      {R"({"big":9223372036854775808})",
       "json: cannot decode number 9223372036854775808 into Sample.big of type int64"},
      {R"({"size":-1})", "json: cannot decode number -1 into Sample.size of type uint64"},
      {R"({"size":18446744073709551616})",
       "json: cannot decode number 18446744073709551616 into Sample.size of type uint64"},
      {R"({"ratio":"x"})", "json: cannot decode string into Sample.ratio of type float64"},
      {R"({"ratio":1e400})", "json: cannot decode number 1e400 into Sample.ratio of type float64"},
      {R"({"healthy":0})", "json: cannot decode number 0 into Sample.healthy of type bool"},
      {R"({"tags":"a"})", "json: cannot decode string into Sample.tags of type []string"},
      {R"({"tags":[1]})", "json: cannot decode number 1 into Sample.tags of type string"},
      {R"({"users":{}})", "json: cannot decode object into Sample.users of type []string"},
      {R"({"labels":[]})",
       "json: cannot decode array into Sample.labels of type map[string]string"},
      {R"({"labels":{"a":1}})", "json: cannot decode number 1 into Sample.labels of type string"},
      {R"({"ifaces":[{"mtu":"x"}]})",
       "json: cannot decode string into Sample.ifaces.mtu of type int"},
      {R"({"primary":{"cell":{"imei":1}}})",
       "json: cannot decode number 1 into Sample.primary.cell.imei of type string"},
      {R"({"primary":"eth0"})",
       "json: cannot decode string into Sample.primary of type marshal.GatewayNetworkInterface"},
      {R"({"seen":5})", "json: cannot decode number 5 into Sample.seen of type string"},
      {R"([])", "json: cannot decode array into value of type marshal.Sample"},
      // A text-valued type's own error is returned as is.
      {R"({"seen":"bad"})", "invalid time \"bad\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeError(c.in), c.want) << c.in;
  }
}

TEST(RecordTest, MalformedInputIsAnError) {
  // Empty or blank input, trailing content, missing or malformed values, leading zeros, bad
  // literals, unclosed arrays, bad escapes in values and keys, and truncated top-level values must
  // all fail.
  const char* cases[] = {
      "",
      "   ",
      R"({"serial":"a"} x)",
      R"({"serial":"a"}})",
      R"({"serial":"a"} {})",
      R"({"serial":)",
      R"({"serial":"a",})",
      R"({"serial" "a"})",
      R"({"count":01})",
      R"({"count":-})",
      R"({"alive":tru})",
      R"({"healthy":nul})",
      R"({"tags":[1,2})",
      R"({"tags":["a" "b"]})",
      R"({"serial":"\x"})",
      R"({"serial":"\ud800"})",
      R"({"se\qrial":"a"})",
      R"({"se\ud800rial":"a"})",
      "{\"serial\":\"\xff\"}",
      "nul",
      "[",
  };
  for (const char* c : cases) {
    auto out = FromJson<Sample>(c);
    EXPECT_FALSE(out.has_value()) << c;
  }
  // Three kinds of message: running out of input, content after the top-level value, and a
  // malformed number.
  EXPECT_EQ(DecodeError(""), "json: unexpected end of input");
  EXPECT_EQ(DecodeError(R"({"serial":"a"}})"),
            "json: invalid input: unexpected content after the top-level value");
  EXPECT_EQ(DecodeError(R"({"count":01})"), "json: invalid input: malformed number");
}

TEST(RecordTest, NullLeavesPlainFieldsAndClearsOptionalsListsAndMaps) {
  Sample s = FullSample();
  // Every nullable kind is given null at once, starting from a filled sample.
  auto status = DecodeInto(
      R"({"serial":null,"alive":null,"count":null,"ratio":null,"healthy":null,"tags":null,)"
      R"("users":null,"labels":null,"extra":null,"primary":null,"seen":null,"ifaces":null})",
      s);
  ASSERT_TRUE(status.has_value()) << status.error().Message();
  const Sample full = FullSample();
  // Plain strings, bools, numbers and Stamp keep their FullSample values.
  EXPECT_EQ(s.Serial, full.Serial);
  EXPECT_EQ(s.Alive, full.Alive);
  EXPECT_EQ(s.Count, full.Count);
  EXPECT_EQ(s.Ratio, full.Ratio);
  EXPECT_EQ(s.Seen, full.Seen);
  // Optionals become absent, while lists, maps and the generic value are cleared.
  EXPECT_FALSE(s.Healthy.has_value());
  EXPECT_TRUE(s.Tags.empty());
  EXPECT_FALSE(s.Users.has_value());
  EXPECT_TRUE(s.Labels.empty());
  EXPECT_TRUE(s.Extra.is_null());
  EXPECT_FALSE(s.Primary.has_value());
  EXPECT_TRUE(s.Ifaces.empty());
  // A record given null keeps its values.
  auto root = DecodeInto("null", s);
  ASSERT_TRUE(root.has_value());
  EXPECT_EQ(s.Serial, full.Serial);
}

TEST(RecordTest, DecodingIntoAFilledRecordMergesObjectsAndReplacesLists) {
  Sample s = FullSample();
  // labels merges into the existing map, tags replaces the list, and primary updates only MTU in
  // the existing Iface.
  auto status =
      DecodeInto(R"({"labels":{"zone":"us","new":"1"},"tags":["only"],"primary":{"mtu":9000}})", s);
  ASSERT_TRUE(status.has_value()) << status.error().Message();
  // app survives from the old map, zone is overwritten and new is added.
  EXPECT_EQ(s.Labels,
            (std::map<std::string, std::string>{{"app", "x"}, {"zone", "us"}, {"new", "1"}}));
  EXPECT_EQ(s.Tags, std::vector<std::string>{"only"});
  ASSERT_TRUE(s.Primary.has_value());
  // Name wlan0 comes from FullSample, untouched by the partial object.
  EXPECT_EQ(s.Primary->Name, "wlan0");
  EXPECT_EQ(s.Primary->MTU, 9000);
  EXPECT_EQ(s.Serial, "GW-<1>");
}

TEST(RecordTest, SixtyFourBitIntegersAtTheirLimits) {
  // The exact limits of int64 and uint64 decode without error or rounding.
  const Sample s = Decode(R"({"big":-9223372036854775808,"size":18446744073709551615})");
  EXPECT_EQ(s.Big, std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(s.Size, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(Decode(R"({"big":9223372036854775807,"count":-2147483648})").Big,
            std::numeric_limits<std::int64_t>::max());
  // int's minimum, -2147483648, is accepted although its magnitude exceeds the maximum.
  EXPECT_EQ(Decode(R"({"count":-2147483648})").Count, std::numeric_limits<int>::min());
  // -0 is a valid integer and reads as 0.
  EXPECT_EQ(Decode(R"({"count":-0})").Count, 0);
}

TEST(RecordTest, NumbersAreReadExactly) {
  const std::string sevens = "0." + std::string(120, '7');
  // A 120-digit fraction still rounds to the nearest double.
  EXPECT_EQ(Decode(R"({"ratio":)" + sevens + "}").Ratio, 0.7777777777777778);
  // Digits beyond double precision round to the nearest double, 1844674.0737095517.
  EXPECT_EQ(Decode(R"({"ratio":1844674.073709551615})").Ratio, 1844674.0737095517);
  // -1e-400 underflows to zero instead of failing, while 1e400 overflows and fails, as the
  // wrong-types cases show.
  EXPECT_EQ(Decode(R"({"ratio":-1e-400})").Ratio, 0.0);
  // 5e-324, the smallest positive subnormal double, must not flush to zero.
  EXPECT_EQ(Decode(R"({"ratio":5e-324})").Ratio, 5e-324);
  EXPECT_EQ(Decode(R"({"ratio":12})").Ratio, 12.0);
  EXPECT_EQ(Decode(R"({"big":-0})").Big, 0);
  // An int64 field rejects exponent form even when the value, 100, is whole.
  EXPECT_EQ(DecodeError(R"({"big":1E2})"),
            "json: cannot decode number 1E2 into Sample.big of type int64");
  // A uint64 field rejects -0 because of the sign.
  EXPECT_EQ(DecodeError(R"({"size":-0})"),
            "json: cannot decode number -0 into Sample.size of type uint64");
  // Generic values must equal what nlohmann::json::parse builds from the same text.
  auto generic = FromJson<json>("[" + sevens + ",1e-400,-12,12,0.5e1]");
  ASSERT_TRUE(generic.has_value());
  EXPECT_EQ(*generic, json::parse("[" + sevens + ",1e-400,-12,12,0.5e1]"));
}

TEST(RecordTest, GenericValuesKeepNumberKinds) {
  // Non-negative integers read as unsigned, negative ones as signed, anything with a fraction or
  // exponent as float, and integers past uint64, such as huge, as float; an escape in a string
  // becomes its UTF-8 bytes.
  const char* extra =
      R"({"u":1,"n":-2,"f":1.5,"e":1e2,"long":1844674.073709551615,"max":18446744073709551615,)"
      R"("huge":123456789012345678901234,"s":"x\u00e9","a":[true,null,{}],"o":{"k":[]}})";
  const Sample s = Decode(std::string(R"({"extra":)") + extra + "}");
  EXPECT_EQ(s.Extra, json::parse(extra));
  EXPECT_TRUE(s.Extra["u"].is_number_unsigned());
  EXPECT_TRUE(s.Extra["n"].is_number_integer() && !s.Extra["n"].is_number_unsigned());
  EXPECT_TRUE(s.Extra["f"].is_number_float());
  EXPECT_TRUE(s.Extra["e"].is_number_float());
  EXPECT_EQ(s.Extra["max"].get<std::uint64_t>(), std::numeric_limits<std::uint64_t>::max());
  EXPECT_TRUE(s.Extra["huge"].is_number_float());
  EXPECT_EQ(s.Extra["s"], "x\xc3\xa9");
}

TEST(RecordTest, TopLevelValuesOfAnyShape) {
  // Any JSON type can be the document, with whitespace around it allowed.
  EXPECT_EQ(*FromJson<json>(" [1, \"a\"] "), json::parse(R"([1,"a"])"));
  EXPECT_EQ(*FromJson<json>("\"s\""), json("s"));
  EXPECT_EQ(*FromJson<json>("null"), json());
  EXPECT_EQ(*FromJson<int>("42"), 42);
  EXPECT_EQ(*FromJson<std::string>(R"("a\nb")"), "a\nb");
  EXPECT_EQ(*FromJson<std::optional<int>>("null"), std::nullopt);
  EXPECT_EQ(*FromJson<std::vector<bool>>("[true,false]"), (std::vector<bool>{true, false}));
  auto cells = FromJson<std::map<std::string, Cell>>(R"({"b":{"imei":"2"},"a":{}})");
  ASSERT_TRUE(cells.has_value());
  EXPECT_EQ(*cells, (std::map<std::string, Cell>{{"a", {}}, {"b", {"2", ""}}}));
  // Escaped keys survive the decoding of their values.
  auto escaped = FromJson<std::map<std::string, Cell>>(R"({"k\u0031":{"im\u0065i":"1"},"\"":{}})");
  ASSERT_TRUE(escaped.has_value());
  EXPECT_EQ(*escaped, (std::map<std::string, Cell>{{"k1", {"1", ""}}, {"\"", {}}}));
  auto generic = FromJson<json>(R"({"k\u0031":{"\u0061":"\u00e9\n"}})");
  ASSERT_TRUE(generic.has_value());
  EXPECT_EQ(*generic, json::parse(R"({"k1":{"a":"\u00e9\n"}})"));
  // A null cell leaves the optional absent.
  auto list = FromJson<std::vector<Iface>>(R"([{"name":"a"},{"name":"b","cell":null}])");
  ASSERT_TRUE(list.has_value());
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[1].Name, "b");
  // Long numbers at the top level are read whole.
  EXPECT_EQ(*FromJson<json>("111111111111111111111"), json(1.1111111111111111e20));
  // The same number overflows uint64, so the typed read fails while the generic one falls back to
  // a double.
  EXPECT_FALSE(FromJson<std::uint64_t>("111111111111111111111").has_value());
  EXPECT_EQ(*FromJson<std::uint64_t>(" 18446744073709551615\n"), 18446744073709551615ULL);
  // A second value after the first is an error for each top-level type.
  EXPECT_FALSE(FromJson<int>("42 43").has_value());
  EXPECT_FALSE(FromJson<json>("[1] [2]").has_value());
  EXPECT_FALSE(FromJson<std::string>(R"("a" "b")").has_value());
}

TEST(RecordTest, OrderedGenericObjectsKeepOrderAndLastValue) {
  // A duplicate key keeps the place of its first occurrence but the value of its last.
  auto small = FromJson<ordered_json>(R"({"z":1,"a":2,"z":3})");
  ASSERT_TRUE(small.has_value());
  EXPECT_EQ(small->dump(), R"({"z":3,"a":2})");

  // Past the size where members are indexed.
  std::string text = "{";
  std::string want = "{";
  // Keys run k99 down to k0, then k50 repeats with "last"; the result must keep k50 between k51
  // and k49 with value "last", both when decoded and when encoded again.
  for (int i = 99; i >= 0; --i) {
    text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    want += "\"k" + std::to_string(i) + "\":" + (i == 50 ? "\"last\"" : std::to_string(i)) +
            (i ? "," : "}");
  }
  text += R"("k50":"last"})";
  auto big = FromJson<ordered_json>(text);
  ASSERT_TRUE(big.has_value());
  EXPECT_EQ(big->dump(), want);
  EXPECT_EQ(*TryToJson(*big), want);
  // The sorted kind writes keys in byte order.
  auto sorted = FromJson<json>(R"({"b":1,"B":2,"a":3})");
  // Plain json orders keys bytewise, so uppercase B comes before a and b.
  EXPECT_EQ(*TryToJson(*sorted), R"({"B":2,"a":3,"b":1})");
}

// Wraps inner in depth brackets on each side, e.g. Nested(2, "1") gives [[1]].
std::string Nested(int depth, const char* inner) {
  return std::string(static_cast<std::size_t>(depth), '[') + inner +
         std::string(static_cast<std::size_t>(depth), ']');
}

TEST(RecordTest, NestingIsBounded) {
  // Exactly kMaxDepth levels decode; one more fails with the depth message.
  EXPECT_TRUE(FromJson<json>(Nested(kMaxDepth, "1")).has_value());
  auto deep = FromJson<json>(Nested(kMaxDepth + 1, "1"));
  ASSERT_FALSE(deep.has_value());
  EXPECT_EQ(deep.error().Message(), "json: nesting deeper than 512 levels");
  // The limit also holds inside a record's generic field, here with 100000 levels.
  EXPECT_FALSE(FromJson<Sample>(R"({"extra":)" + Nested(100000, "") + "}").has_value());
  // Skipped values are not recursed into.
  EXPECT_TRUE(FromJson<Sample>(R"({"skip":)" + Nested(5000, "") + "}").has_value());
}

TEST(RecordTest, RawJsonOfAValue) {
  struct Raw {
    std::string text;
  };
  // A codec that keeps the raw text, as a type matching exact tokens would.
  struct RawCodec {
    // ReadRawJson yields the value's source text, which is stored as it is.
    static bool Decode(Cursor& c, Raw& out) {
      std::string_view raw;
      if (!ReadRawJson(c, raw)) return false;
      out.text = std::string(raw);
      return true;
    }
  };
  for (const char* in : {R"({"a": [1, 2]})", R"("x\"y")", "-1.5e3", "null", "[ ]"}) {
    Raw r;
    // detail::Decode takes a type-erased target and a decoding callback, so the root is read with
    // this test's own codec.
    auto status = detail::Decode(PaddedJson{in, 0}, &r, [](Cursor& c, void* t) {
      return RawCodec::Decode(c, *static_cast<Raw*>(t));
    });
    ASSERT_TRUE(status.has_value()) << in;
    // The raw text matches the input exactly, whitespace and escapes included.
    EXPECT_EQ(r.text, in);
  }
}

// ---- large arrays read piecewise ----

// Decodes `text` as T with the given piecewise-reading limits.
template <class T>
Result<T> DecodeWith(std::string_view text, const detail::SplitLimits& limits) {
  // Decodes the root through detail::DecodeRoot<T> with explicit SplitLimits, moving any error
  // into the Result.
  T out{};
  auto status = detail::Decode(PaddedJson{text, 0}, &out, &detail::DecodeRoot<T>, limits);
  if (!status) return Fail(status.error());
  return out;
}

// Every array split, in batches of one element and of a few.
const detail::SplitLimits kSplitAll[] = {{0, 0, 0}, {0, 0, 24}, {0, 40, 1}};

// Reading piecewise must decode exactly what reading whole decodes, and fail
// exactly where it fails.
template <class T>
void ExpectSameAsWhole(std::string_view text) {
  auto whole = FromJson<T>(text);
  // Each kSplitAll entry has a document limit of 0, below any text, so every document is eligible
  // for splitting.
  for (const auto& limits : kSplitAll) {
    auto split = DecodeWith<T>(text, limits);
    // The message prints the error of whichever side failed.
    ASSERT_EQ(split.has_value(), whole.has_value())
        << text << "\nbatch " << limits.batch << ": "
        << (split ? whole.error().Message() : split.error().Message());
    if (whole) {
      EXPECT_TRUE(*split == *whole) << text << "\nbatch " << limits.batch;
    } else {
      EXPECT_EQ(split.error().Message(), whole.error().Message()) << text;
    }
  }
}

TEST(RecordTest, LargeArraysReadPiecewiseDecodeAsWhole) {
  const std::string full = kFullSampleJson;
  // The cases put brackets, commas and escaped quotes inside strings, arrays no field reads,
  // case-variant keys before exact ones, and errors at various places inside batches, so element
  // boundaries and error reporting are both exercised.
  const std::string records[] = {
      full,
      // Brackets, commas and escaped quotes inside strings are text.
      R"({"serial":"a[\"],{\\","tags":["]", "[", ",", "\"", "\\", "x\\\"y"],"ifaces":[]})",
      R"({"tags":[ ], "users":null, "ifaces":[{"name":"a","ips":["1","2"]} , {"ips":[]}]})",
      // Arrays where no field reads them, and inside generic values.
      R"({"unknown":[[1,[2]],{"a":[3]}],"extra":[1,[2,{"b":[true,null]}],"s"],"serial":"x"})",
      R"({"pipelines":{"p":[1,2,{"q":[3]}]},"labels":{"k":"v"},"tags":["t"]})",
      // A case variant before the exact key, both arrays.
      R"({"TAGS":["variant"],"tags":["exact"],"Ifaces":[{"name":"v"}],"ifaces":[]})",
      R"({"tags":["exact"],"TAGS":["variant"]})",
      // Wrong types and syntax errors inside batches.
      R"({"ifaces":[{"name":"a"},{"name":"b","mtu":"x"}]})",
      R"({"tags":["a",1]})",
      R"({"ifaces":[{"name":"a"},{"name":"b","mtu":1.5}]})",
      R"({"tags":["a","b" "c"]})",
      R"({"tags":["a",tru]})",
      R"({"ifaces":[{"name":"a"},{"name" "b"}]})",
      R"({"tags":["a",,"b"]})",
      R"({"tags":["a","b",]})",
      R"({"tags":[,"a"]})",
      R"({"tags":["a"}])",
      R"({"tags":["a"])",
      R"({"tags":["a)",
      "{\"tags\":[\"\xff\"]}",
      "{\"unknown\":[\"\xff\"]}",
  };
  for (const auto& text : records) ExpectSameAsWhole<Sample>(text);

  // The document itself an array, of records and of generic values.
  ExpectSameAsWhole<std::vector<Sample>>("[" + full + " , " + full + "]");
  ExpectSameAsWhole<std::vector<Sample>>(R"([{"serial":"a"},{"serial":1}])");
  ExpectSameAsWhole<std::vector<Sample>>("[]");
  // Content after a root array must still fail when split.
  ExpectSameAsWhole<std::vector<Sample>>("[] x");
  ExpectSameAsWhole<std::vector<Sample>>("[] []");
  ExpectSameAsWhole<json>(
      R"([1, -2, 3.5, "a,]", [[]], {"k": [null, true]}, 18446744073709551615])");
  ExpectSameAsWhole<ordered_json>(R"({"z": [1, {"y": [2]}], "a": []})");
}

// A list of samples kept, and the same list handed on element by element.
struct SampleList {
  // SampleList keeps every element; SampleStream, with the same type name and key, hands each
  // element to a callback instead, so both can read the same text.
  std::vector<Sample> Items;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "SampleList";
  static constexpr auto kFields = std::tuple{F("Items", "items", &SampleList::Items)};
};
struct SampleStream {
  Each<Sample> Items;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "SampleList";
  static constexpr auto kFields = std::tuple{F("Items", "items", &SampleStream::Items)};
};

// Handing elements on must decode, in order, what keeping them decodes, read
// whole or piecewise, and fail with the same texts.
TEST(RecordTest, EachHandsOnWhatTheListWouldHold) {
  const std::string full = kFullSampleJson;
  const std::string texts[] = {
      R"({"items":[)" + full + "," + full + R"(,{"serial":"last"}]})",
      R"({"items":[{"serial":"a","tags":["x"]},{"tags":["y"]}]})",
      R"({"items":[]})",
      R"({"items":null})",
      R"({"other":1})",
      R"({"items":[{"serial":"a"},{"serial":1}]})",
      R"({"items":{}})",
      R"({"items":[1]})",
      R"({"items":[{"serial":"a"},]})",
      R"({"items":[{"serial":"a"})",
  };
  std::vector<detail::SplitLimits> limits(std::begin(kSplitAll), std::end(kSplitAll));
  // A default SplitLimits is added, so the default path, which reads these short texts whole, is
  // checked too.
  limits.push_back({});
  for (const auto& text : texts) {
    auto whole = FromJson<SampleList>(text);
    for (const auto& l : limits) {
      std::vector<Sample> seen;
      SampleStream stream;
      // Each decoded element is moved into seen, in order, to compare with the kept list.
      stream.Items.each = [&seen](Sample& s) { seen.push_back(std::move(s)); };
      auto status =
          detail::Decode(PaddedJson{text, 0}, &stream, &detail::DecodeRoot<SampleStream>, l);
      ASSERT_EQ(status.has_value(), whole.has_value()) << text << "\nbatch " << l.batch;
      if (whole) {
        // The handed-on elements must equal the kept list element by element and in order.
        EXPECT_TRUE(seen == whole->Items) << text << "\nbatch " << l.batch;
      } else {
        // Failures must give the same message as the kept-list read, e.g. for the bad second
        // serial or the trailing comma.
        EXPECT_EQ(status.error().Message(), whole.error().Message()) << text;
      }
    }
  }
}

TEST(RecordTest, PiecewiseReadingCutsBetweenElements) {
  const std::string text =
      R"({"a":"[,]","list":[ {"x":[1,2]} , "s,]" ,3, [4,5] ,{"y":"\"],"} ],"b":[1]})";
  // One element a batch; the short array stays in the document.
  EXPECT_EQ(detail::Batches(text, {0, 8, 1}),
            (std::vector<std::string_view>{R"( {"x":[1,2]} )", R"( "s,]" )", "3", " [4,5] ",
                                           R"({"y":"\"],"} )"}));
  // Larger batches hold whole elements and together the whole array.
  const std::string_view interior = R"( {"x":[1,2]} , "s,]" ,3, [4,5] ,{"y":"\"],"} )";
  // A batch size of 12 bytes groups whole elements into three batches.
  auto batches = detail::Batches(text, {0, 8, 12});
  ASSERT_EQ(batches.size(), 3u);
  std::string joined;
  // Batches are separated at the commas between elements, so joining with commas rebuilds the
  // interior exactly, spaces included.
  for (auto b : batches) joined.append(joined.empty() ? "" : ",").append(b);
  EXPECT_EQ(joined, interior);
  // Below the document limit, and for a malformed text, nothing is split.
  EXPECT_TRUE(detail::Batches(text, {text.size() + 1, 8, 1}).empty());
  EXPECT_TRUE(detail::Batches(R"({"list":[1,,2]})", {0, 0, 1}).empty());
}

TEST(RecordTest, RawTextOfPiecewiseArraysIsTheInput) {
  struct Raw {
    std::string text;
    std::vector<std::string> elements;
  };
  const char* in = R"({"a": [1, [2, 3], {"b": [4]}], "c": {"d": [ 5 ,6 ]}})";
  Raw r;
  // The whole document is read raw while arrays are split one element a batch; the raw text must
  // still be the input unchanged.
  auto status = detail::Decode(PaddedJson{in, 0}, &r,
                               [](Cursor& c, void* t) {
                                 auto& raw = *static_cast<Raw*>(t);
                                 std::string_view text;
                                 if (!ReadRawJson(c, text)) return false;
                                 raw.text = std::string(text);
                                 return true;
                               },
                               {0, 0, 1});
  ASSERT_TRUE(status.has_value()) << status.error().Message();
  EXPECT_EQ(r.text, in);

  // Each element's raw text, read from batches, is what reading whole gives.
  auto elements = [](const detail::SplitLimits& limits) {
    Raw raw;
    auto st = detail::Decode(
        PaddedJson{"[1 , [2, 3],{\"b\": [4]}  ,\"x\" ]", 0}, &raw,
        [](Cursor& c, void* t) {
          return ReadArray(
              c, t,
              [](Cursor& e, void* t2) {
                std::string_view text;
                if (!ReadRawJson(e, text)) return false;
                static_cast<Raw*>(t2)->elements.emplace_back(text);
                return true;
              },
              [] { return std::string("raw"); }, nullptr);
        },
        limits);
    EXPECT_TRUE(st.has_value()) << st.error().Message();
    return raw.elements;
  };
  // A document limit of 1000, above this short text's length, reads it whole to give the reference
  // list.
  const auto whole = elements({1000, 0, 0});
  EXPECT_EQ(whole.size(), 4u);
  EXPECT_EQ(whole[1], "[2, 3]");
  // Batches of 0, 3 and 1000 bytes must all give the same four raw texts.
  for (std::size_t batch : {0, 3, 1000}) EXPECT_EQ(elements({0, 0, batch}), whole) << batch;
}

struct Listing {
  std::vector<Sample> Items;
  std::vector<int> Last;
  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "Listing";
  static constexpr auto kFields =
      std::tuple{F("Items", "items", &Listing::Items), F("Last", "last", &Listing::Last)};
  bool operator==(const Listing&) const = default;
};

TEST(RecordTest, ListingsLargerThanTheLimitAreReadPiecewiseByDefault) {
  // Just above the size from which documents are read piecewise.
  std::string text = R"({"first":"x","items":[)";
  int n = 0;
  // Samples are appended until the text reaches the default document limit, so the default
  // FromJson call takes the piecewise path.
  for (; text.size() < detail::SplitLimits{}.document; ++n) {
    const int i = n;
    if (i > 0) text += ',';
    Sample s = FullSample();
    s.Serial = "GW-" + std::to_string(i);
    s.Count = i;
    text += Encode(s);
  }
  text += R"(],"last":[1,2]})";
  auto piecewise = FromJson<Listing>(text);
  // The same text read with a limit above its length gives the whole-read reference.
  auto whole = DecodeWith<Listing>(text, {text.size() + 1, 0, 0});
  ASSERT_TRUE(piecewise.has_value()) << piecewise.error().Message();
  ASSERT_TRUE(whole.has_value()) << whole.error().Message();
  ASSERT_EQ(piecewise->Items.size(), static_cast<std::size_t>(n));
  // Read in batches of about the batch size, never the whole listing at once.
  const auto batches = detail::Batches(text);
  const std::size_t batch = detail::SplitLimits{}.batch;
  // There must be at least about text size over batch size batches, and each stays below one batch
  // size plus one encoded sample plus 16 bytes, since batches end only between elements.
  EXPECT_GE(batches.size(), text.size() / batch - 1);
  for (auto b : batches) EXPECT_LT(b.size(), batch + Encode(FullSample()).size() + 16);
  EXPECT_EQ(piecewise->Items.back().Serial, "GW-" + std::to_string(n - 1));
  EXPECT_EQ(piecewise->Last, (std::vector<int>{1, 2}));
  EXPECT_TRUE(*piecewise == *whole);

  // A fault in the last element is found and named as usual.
  const std::string last = "\"count\":" + std::to_string(n - 1);
  // The last element's count becomes a string, putting the fault in the final batch.
  text.replace(text.rfind(last), last.size(), "\"count\":\"no\"");
  auto bad = FromJson<Listing>(text);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().Message(),
            "json: cannot decode string into Listing.items.count of type int");
}

// ---- messages ----

TEST(RecordTest, MessageFormsOfRecords) {
  // %v prints field values in braces, %+v adds field names, %#v adds the package-qualified name
  // and quotes strings, and %T gives the type name alone.
  const Cell cell{"359", "internet"};
  EXPECT_EQ(Sprintf("%v", cell), "{359 internet}");
  EXPECT_EQ(Sprintf("%+v", cell), "{IMEI:359 APN:internet}");
  EXPECT_EQ(Sprintf("%#v", cell), R"(marshal.GatewayCellMetadata{IMEI:"359", APN:"internet"})");
  EXPECT_EQ(Sprintf("%T", cell), "marshal.GatewayCellMetadata");

  // A present optional prints with a leading &, and its %T with a leading *.
  const std::optional<Cell> ref = cell;
  EXPECT_EQ(Sprintf("%v", ref), "&{359 internet}");
  EXPECT_EQ(Sprintf("%+v", ref), "&{IMEI:359 APN:internet}");
  EXPECT_EQ(Sprintf("%#v", ref), R"(&marshal.GatewayCellMetadata{IMEI:"359", APN:"internet"})");
  EXPECT_EQ(Sprintf("%T", ref), "*marshal.GatewayCellMetadata");

  // An absent optional prints <nil>, or under %#v a typed nil.
  const std::optional<Cell> none;
  EXPECT_EQ(Sprintf("%v %+v", none, none), "<nil> <nil>");
  EXPECT_EQ(Sprintf("%#v", none), "(*marshal.GatewayCellMetadata)(nil)");
  EXPECT_EQ(Sprintf("%T", none), "*marshal.GatewayCellMetadata");

  const Iface i{"wwan0", {"10.0.0.1"}, 1500, cell};
  // Nested records and lists print inline in the same form as their parent.
  EXPECT_EQ(Sprintf("%v", i), "{wwan0 [10.0.0.1] 1500 {359 internet}}");
  EXPECT_EQ(Sprintf("%+v", i), "{Name:wwan0 IPs:[10.0.0.1] MTU:1500 Cell:{IMEI:359 APN:internet}}");
  EXPECT_EQ(Sprintf("%#v", Iface{"eth0", {}, 0, std::nullopt}),
            R"(marshal.GatewayNetworkInterface{Name:"eth0", IPs:[]string{}, MTU:0, )"
            R"(Cell:(*marshal.GatewayCellMetadata)(nil)})");
}

TEST(RecordTest, MessageFormsOfFieldKinds) {
  Sample s;
  s.Serial = "GW1";
  s.Big = 5;
  s.Users = std::nullopt;
  s.Extra = json::parse(R"({"a":[1]})");
  s.Labels = {{"b", "2"}, {"a", "1"}};
  // Absent Healthy and Primary print <nil> but absent Users prints [] under %+v; maps print sorted
  // by key; the generic Extra prints as a map.
  EXPECT_EQ(Sprintf("%+v", s),
            "{Serial:GW1 Alive:false Count:0 Big:5 Size:0 Ratio:0 Healthy:<nil> Tags:[] Users:[] "
            "Labels:map[a:1 b:2] Pipelines:map[] Extra:map[a:[1]] Ifaces:[] Primary:<nil> "
            "Seen:0001-01-01T00:00:00Z Changed:0001-01-01T00:00:00Z Note:}");
  // %#v tells an absent list apart as []string(nil).
  EXPECT_EQ(Sprintf("%#v", s.Users), "[]string(nil)");
  EXPECT_EQ(Sprintf("%#v", std::optional<std::vector<std::string>>(std::vector<std::string>{"a"})),
            R"([]string{"a"})");
  EXPECT_EQ(Sprintf("%#v", std::optional<std::map<std::string, int>>()), "map[string]int(nil)");
  // %T gives int64 and uint64 for the fixed-width fields and map[string]interface {} for a generic
  // value.
  EXPECT_EQ(Sprintf("%T %T %T", s.Big, s.Size, s.Extra), "int64 uint64 map[string]interface {}");
  const std::string hash = Sprintf("%#v", s);
  EXPECT_NE(hash.find(R"(Extra:map[string]interface {}{"a":[]interface {}{1}})"), std::string::npos)
      << hash;
  // %#v separates fields with a comma and a space.
  EXPECT_NE(hash.find("Big:5, Size:0"), std::string::npos) << hash;
}

TEST(RecordTest, RecordWithItsOwnTextForm) {
  const Named n{"GW1", "org1"};
  EXPECT_EQ(Sprintf("%v", n), "<Gateway GW1 (org1)>");
  EXPECT_EQ(Sprintf("%s", n), "<Gateway GW1 (org1)>");
  // %#v does not use String() and prints the fields.
  EXPECT_EQ(Sprintf("%#v", n), R"(model.Gateway{Serial:"GW1", Org:"org1"})");
}

}  // namespace
}  // namespace norvik::platform::record
