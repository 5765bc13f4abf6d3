// The field options of the record tables (record::Read) and the omission of
// optional lists and maps.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/record.h"

namespace norvik::platform::record {
namespace {

// Host and Name use Read::Required, so a read fails unless each key is present with a non-null
// value; Port has no read rule, so a missing port leaves it at 0.
struct Server {
  std::string Host;
  std::string Name;
  int Port = 0;

  // kFmtPackage and kFmtName form the type name shown in errors, e.g. []test.Item in the Items
  // test below.
  static constexpr std::string_view kFmtPackage = "test";
  static constexpr std::string_view kFmtName = "Server";
  static constexpr auto kFields =
      std::tuple{F("Host", "host", &Server::Host, Omit::Never, Read::Required),
                 F("Name", "name", &Server::Name, Omit::Never, Read::Required),
                 F("Port", "port", &Server::Port)};
  bool operator==(const Server&) const = default;
};

// On is required; Primary, an optional nested record, may be missing or null, and then its own
// required keys are not checked.
struct Switch {
  std::optional<Server> Primary;
  bool On = false;
  std::string Label;

  static constexpr std::string_view kFmtPackage = "test";
  static constexpr std::string_view kFmtName = "Switch";
  static constexpr auto kFields =
      std::tuple{F("Primary", "primary", &Switch::Primary),
                 F("On", "on", &Switch::On, Omit::Never, Read::Required),
                 F("Label", "label", &Switch::Label, Omit::Empty)};
  bool operator==(const Switch&) const = default;
};

TEST(RecordOptionsTest, RequiredKeysMustBeThereAndNotNull) {
  struct Case {
    const char* input;
    const char* error;  // empty: decodes
  };
  // The match ignores case, so "ON" satisfies On; a null value counts as missing, so {"on":null}
  // fails just as {} does, while a present value of the wrong type gives a type error instead.
  const Case cases[] = {
      {R"({"on":false})", ""},
      {R"({"ON":true})", ""},  // a key matched without regard to case is there
      {R"({"on":true,"primary":null})", ""},
      {R"({"on":true,"primary":{"host":"a","name":"b"}})", ""},
      {"{}", "missing required property on"},
      {R"({"label":"x"})", "missing required property on"},
      {R"({"on":null})", "missing required property on"},
      {R"({"on":true,"primary":{"name":"b","port":1}})", "missing required property host"},
      {R"({"on":true,"primary":{"host":null,"name":"b"}})", "missing required property host"},
      // The first required field in declared order is named.
      {R"({"on":true,"primary":{"port":1}})", "missing required property host"},
      {R"({"on":true,"primary":{"host":"a"}})", "missing required property name"},
      // A nested record is read, and checked, before its parent is.
      {R"({"primary":{}})", "missing required property host"},
      // A present value of the wrong type is a type error, not a missing key.
      {R"({"on":"yes"})", "json: cannot decode string into Switch.on of type bool"},
  };
  // An empty error text means the input must decode; otherwise the message must match exactly.
  for (const auto& c : cases) {
    auto got = FromJson<Switch>(c.input);
    if (std::string(c.error).empty()) {
      EXPECT_TRUE(got.has_value()) << c.input << ": " << got.error().Message();
    } else {
      ASSERT_FALSE(got.has_value()) << c.input;
      EXPECT_EQ(got.error().Message(), c.error) << c.input;
      // For missing-key errors Type() must give the unfilled format, so every such error shares
      // one type whatever key it names.
      if (std::string(c.error).starts_with("missing")) {
        EXPECT_EQ(got.error().Type(), "missing required property %s") << c.input;
      }
    }
  }
  // Port 7 is read into the nested Server, and Label, absent from the input, keeps its empty
  // default.
  auto decoded = FromJson<Switch>(R"({"on":true,"primary":{"host":"a","name":"b","port":7}})");
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(*decoded, (Switch{Server{"a", "b", 7}, true, ""}));
}

TEST(RecordOptionsTest, ARecordGivenAsNullIsLeftAlone) {
  Switch s{Server{"a", "b", 1}, true, "x"};
  // A top-level null leaves every field as it was and skips the required-key check, which would
  // otherwise fail since On is not given.
  ASSERT_TRUE(DecodeInto("null", s).has_value());
  EXPECT_EQ(s, (Switch{Server{"a", "b", 1}, true, "x"}));
  // Decoding into a filled record still needs the required keys.
  auto st = DecodeInto(R"({"label":"y"})", s);
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().Message(), "missing required property on");
}

// Read::Truncated makes both fields take any JSON number: the value is cut toward zero and held to
// the field's own range.
struct Counts {
  std::int64_t N = 0;
  std::int32_t Small = 0;

  static constexpr std::string_view kFmtPackage = "test";
  static constexpr std::string_view kFmtName = "Counts";
  static constexpr auto kFields =
      std::tuple{F("N", "n", &Counts::N, Omit::Never, Read::Truncated),
                 F("Small", "small", &Counts::Small, Omit::Never, Read::Truncated)};
};

TEST(RecordOptionsTest, TruncatedIntegersTakeAnyNumber) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  struct Case {
    const char* number;
    std::int64_t want;
  };
  // Worked cases: 3.9 gives 3 and -3.9 gives -3, 2.5e-3 gives 0, and numbers past int64 in either
  // direction, written as integers, decimals or exponents up to 1e400, stop at kMax or kMin
  // instead of failing.
  const Case cases[] = {
      {"7", 7},
      {"-7", -7},
      {"3.9", 3},
      {"-3.9", -3},
      {"1e2", 100},
      {"2.5e-3", 0},
      {"-0.0", 0},
      {"9223372036854775807", kMax},
      {"-9223372036854775808", kMin},
      {"18446744073709551615", kMax},
      {"-18446744073709551616", kMin},
      {"9223372036854775808.0", kMax},
      {"1e300", kMax},
      {"-1e300", kMin},
      {"1e400", kMax},
      {"-1e400", kMin},
  };
  for (const auto& c : cases) {
    // Each case is wrapped as {"n":<number>}.
    auto got = FromJson<Counts>(std::string(R"({"n":)") + c.number + "}");
    ASSERT_TRUE(got.has_value()) << c.number << ": " << got.error().Message();
    EXPECT_EQ(got->N, c.want) << c.number;
  }
  // A narrower field takes the nearest end of its own range.
  EXPECT_EQ(FromJson<Counts>(R"({"small":3e9})")->Small, std::numeric_limits<std::int32_t>::max());
  // -3000000000 is below int32's minimum, so Small takes that minimum, not an int64 value.
  EXPECT_EQ(FromJson<Counts>(R"({"small":-3000000000})")->Small,
            std::numeric_limits<std::int32_t>::min());
  // -12.9 is cut toward zero to -12, not down to -13.
  EXPECT_EQ(FromJson<Counts>(R"({"small":-12.9})")->Small, -12);

  Counts kept;
  kept.N = 5;
  // A null leaves a truncated field at its previous value, 5 here.
  ASSERT_TRUE(DecodeInto(R"({"n":null})", kept).has_value());
  EXPECT_EQ(kept.N, 5);

  // Truncation widens only which numbers are accepted: a string, bool, array or object is still a
  // type error naming Counts.n and int64.
  for (const char* other : {R"("7")", "true", "[]", "{}"}) {
    auto got = FromJson<Counts>(std::string(R"({"n":)") + other + "}");
    ASSERT_FALSE(got.has_value()) << other;
    EXPECT_EQ(got.error().Message().rfind("json: cannot decode ", 0), 0u) << got.error().Message();
    EXPECT_NE(got.error().Message().find(" into Counts.n of type int64"), std::string::npos)
        << got.error().Message();
  }
  // "1." is not valid number syntax, so it fails before truncation applies.
  EXPECT_FALSE(FromJson<Counts>(R"({"n":1.})").has_value());
}

struct Item {
  std::string Host;
  int Port = 0;

  static constexpr std::string_view kFmtPackage = "test";
  static constexpr std::string_view kFmtName = "Item";
  static constexpr auto kFields =
      std::tuple{F("Host", "host", &Item::Host), F("Port", "port", &Item::Port)};
  bool operator==(const Item&) const = default;
};

// Read::ObjectsOnly makes the list keep only elements that are JSON objects.
struct Items {
  std::vector<Item> List;

  static constexpr std::string_view kFmtPackage = "test";
  static constexpr std::string_view kFmtName = "Items";
  static constexpr auto kFields =
      std::tuple{F("List", "list", &Items::List, Omit::Empty, Read::ObjectsOnly)};
};

TEST(RecordOptionsTest, ObjectsOnlyListsPassOverOtherElements) {
  // 1, "x", null, true and the nested array are passed over, the object inside that array
  // included; only the two top-level objects become Items, with Port 0 where absent.
  auto got = FromJson<Items>(
      R"({"list":[1,"x",null,[{"host":"inner"}],true,{"host":"a"},{"host":"b","port":2}]})");
  ASSERT_TRUE(got.has_value()) << got.error().Message();
  EXPECT_EQ(got->List, (std::vector<Item>{{"a", 0}, {"b", 2}}));

  // A list without any object leaves the field as it was.
  for (const char* none : {R"(["x"])", "[]", "null"}) {
    // Each case starts with one element, {"k", 1}, to show that a list with no objects, an empty
    // list or null keeps it.
    Items kept{{{"k", 1}}};
    ASSERT_TRUE(DecodeInto(std::string(R"({"list":)") + none + "}", kept).has_value()) << none;
    EXPECT_EQ(kept.List, (std::vector<Item>{{"k", 1}})) << none;
  }
  Items replaced{{{"k", 1}}};
  // Once an object is present the list is replaced, not appended to: {"k", 1} is gone.
  ASSERT_TRUE(DecodeInto(R"({"list":[{"host":"n"}]})", replaced).has_value());
  EXPECT_EQ(replaced.List, (std::vector<Item>{{"n", 0}}));

  // The value itself must still be an array; an object is a type error naming the list type
  // []test.Item.
  auto notAList = FromJson<Items>(R"({"list":{}})");
  ASSERT_FALSE(notAList.has_value());
  EXPECT_EQ(notAList.error().Message(),
            "json: cannot decode object into Items.list of type []test.Item");
  // Passing over covers only non-object elements: an object whose port is a string fails, and the
  // path Items.list.port carries no element index.
  auto badObject = FromJson<Items>(R"({"list":["x",{"port":"1"}]})");
  ASSERT_FALSE(badObject.has_value());
  EXPECT_EQ(badObject.error().Message(),
            "json: cannot decode string into Items.list.port of type int");
}

// List, Map, Flag and Text use Omit::Empty and Kept uses Omit::Absent, to compare how each treats
// an optional that is present but empty.
struct OptionalLists {
  std::optional<std::vector<int>> List;
  std::optional<std::map<std::string, int>> Map;
  std::optional<std::vector<int>> Kept;
  std::optional<bool> Flag;
  std::optional<std::string> Text;

  static constexpr std::string_view kFmtPackage = "test";
  static constexpr std::string_view kFmtName = "OptionalLists";
  static constexpr auto kFields = std::tuple{F("List", "list", &OptionalLists::List, Omit::Empty),
                                             F("Map", "map", &OptionalLists::Map, Omit::Empty),
                                             F("Kept", "kept", &OptionalLists::Kept, Omit::Absent),
                                             F("Flag", "flag", &OptionalLists::Flag, Omit::Empty),
                                             F("Text", "text", &OptionalLists::Text, Omit::Empty)};
};

TEST(RecordOptionsTest, AnEmptyOptionalListOrMapIsEmpty) {
  OptionalLists o;
  // All five fields absent: every one is left out.
  EXPECT_EQ(ToJson(o), "{}");
  o.List.emplace();
  o.Map.emplace();
  // Present but empty, List and Map still count as empty and are left out.
  EXPECT_EQ(ToJson(o), "{}");
  o.List->push_back(1);
  o.Map->emplace("k", 0);
  // With one element each they are written.
  EXPECT_EQ(ToJson(o), R"({"list":[1],"map":{"k":0}})");

  // Omitted when absent only: a present empty list is written.
  OptionalLists kept;
  // Kept, under Omit::Absent, is written as [] once present.
  kept.Kept.emplace();
  EXPECT_EQ(ToJson(kept), R"({"kept":[]})");
  // An optional value that is not a list or map is empty only when absent.
  OptionalLists scalars;
  scalars.Flag = false;
  scalars.Text = "";
  EXPECT_EQ(ToJson(scalars), R"({"flag":false,"text":""})");
}

}  // namespace
}  // namespace norvik::platform::record
