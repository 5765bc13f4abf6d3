/*
 * Tests the comparison library through IsEqual, the records' own IsEqualTo methods, the Fields
 * chain, ComparingNilValues and SameEntries, and check both the equal flag and the exact reason
 * text. NTP and Time build IsEqualTo from Expect followed by a Fields chain. Login and Site only
 * declare type names and field tables, so IsEqual falls back to the deep comparison for them.
 * Reasons are compared word for word, so any change to the library's wording must be made here as
 * well. Several tests check that password values never show up in a reason and that
 * secrets::HashRedact output or a REDACTED marker appears instead.
 */
#include "shared/comparison/comparison.h"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/record.h"

namespace norvik::shared::comparison {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using platform::record::F;

// A comparable record written the way the data model writes them.
struct NTP {
  std::string Server;
  std::vector<std::string> Backup;
  int Poll = 0;

  // kFmtPackage and kFmtName together give the printed type name "configs.NTPConfig" that the
  // wrong-type reasons below contain.
  static constexpr std::string_view kFmtPackage = "configs";
  static constexpr std::string_view kFmtName = "NTPConfig";
  // Each F entry pairs a display name, a key and a member. The display names are what appear in
  // printed records such as "&{Server:pool Backup:[x y] Poll:4}".
  static constexpr auto kFields =
      std::tuple{F("Server", "server", &NTP::Server), F("Backup", "backup", &NTP::Backup),
                 F("Poll", "poll", &NTP::Poll)};
  // NTP passes no format to Expect, but the wrong-type reasons its tests expect match this text,
  // with %T replaced by the other value's type name. Time passes its own format to Expect instead.
  static constexpr std::string_view kWrongTypeFormat =
      "comparing pointer of configs.NTPConfig to non-configs.NTPConfig : %T";

  // Expect either yields b, pointing at the other NTP, or a null b together with a finished answer
  // for a wrong type or an absent value. The Fields chain then reports the first field that
  // differs. Backup goes through SameEntries, so {"x","y"} and {"y","x"} are equal. The other
  // fields are compared directly, with their values substituted into the format.
  Equality IsEqualTo(const Value& other) const {
    auto [b, answer] = Expect(*this, other);
    if (b == nullptr) return answer;
    return Fields()
        .Values(Server, b->Server, "server property for NTPConfigs don't match %+v, %+v")
        .Check(SameEntries(Backup, b->Backup), "backup property for NTPConfigs don't match")
        .Values(Poll, b->Poll, "poll doesn't match %d, %d")
        .Result();
  }
  bool operator==(const NTP&) const = default;
};

// One that holds another comparable record and a generic document.
struct Time {
  std::string Zone;
  std::optional<NTP> Ntp;
  json Settings;

  static constexpr std::string_view kFmtPackage = "configs";
  static constexpr std::string_view kFmtName = "TimeSettings";
  static constexpr auto kFields =
      std::tuple{F("Zone", "zone", &Time::Zone), F("NTP", "ntp", &Time::Ntp),
                 F("Settings", "settings", &Time::Settings)};

  // General puts the deep-comparison message after the given prefix, and without a format it
  // reports that message alone. Optional treats two absent values as equal. When only one side is
  // absent, it reports the absent-value message without this prefix. When both are present, NTP's
  // own reason follows the prefix.
  Equality IsEqualTo(const Value& other) const {
    auto [b, answer] = Expect(
        *this, other, "comparing pointer of configs.TimeSettings to non-configs.TimeSettings : %T");
    if (b == nullptr) return answer;
    return Fields()
        .General(Zone, b->Zone, "time configs' zones don't match: %s")
        .Optional(Ntp, b->Ntp, "time configs' ntp configs don't match: %s")
        .General(Settings, b->Settings)
        .Result();
  }
};

// Records without a comparison of their own.
struct Login {
  std::string User;
  // The tests expect this value replaced in every reason, either by secrets::HashRedact of it or
  // by a REDACTED marker.
  std::string Password;
  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "Login";
  static constexpr auto kFields =
      std::tuple{F("User", "user", &Login::User), F("Password", "password", &Login::Password)};
  bool operator==(const Login&) const = default;
};
// Site is the smallest record with no IsEqualTo of its own, so the tests use it to show the plain
// deep-comparison message.
struct Site {
  std::string Name;
  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "Site";
  static constexpr auto kFields = std::tuple{F("Name", "name", &Site::Name)};
  bool operator==(const Site&) const = default;
};

// The reason is checked with ASSERT_TRUE before it is dereferenced. A missing reason therefore
// ends this helper instead of reading an empty optional.
void ExpectDiffer(const Equality& e, const std::string& reason) {
  EXPECT_FALSE(e.equal);
  ASSERT_TRUE(e.reason.has_value());
  EXPECT_EQ(e.reason->Message(), reason);
}

// Two empty Values are equal and carry no reason. In every mismatch the message names which side,
// A or b, is the nil one.
TEST(ComparisonTest, NothingAtAll) {
  EXPECT_TRUE(IsEqual(Value(), Value()).equal);
  EXPECT_FALSE(IsEqual(Value(), Value()).reason.has_value());
  ExpectDiffer(IsEqual(nullptr, std::string("x")), "A is nil but b is not");
  ExpectDiffer(IsEqual(std::string("x"), nullptr), "A is not nil but b is nil");
  // A JSON null is nothing at all; an absent reference is not.
  ExpectDiffer(IsEqual(json(nullptr), json(1)), "A is nil but b is not");
  // An empty std::optional is an absent reference, not nothing at all, so against nullptr it
  // counts as the side that is "not nil".
  const std::optional<Login> none;
  ExpectDiffer(IsEqual(none, nullptr), "A is not nil but b is nil");
}

// Kinds are checked before values: int64 1 and int 1 still differ. An optional is reported as ptr,
// a JSON object as map, a JSON array as slice, and a JSON double as float64.
TEST(ComparisonTest, Kinds) {
  ExpectDiffer(IsEqual(std::string("1"), 1), "kind of A is string but kind of B is int");
  ExpectDiffer(IsEqual(std::int64_t{1}, 1), "kind of A is int64 but kind of B is int");
  ExpectDiffer(IsEqual(std::map<std::string, std::string>{}, std::vector<std::string>{}),
               "kind of A is map but kind of B is slice");
  ExpectDiffer(IsEqual(std::optional<Login>(), Login{}),
               "kind of A is ptr but kind of B is struct");
  ExpectDiffer(IsEqual(json::object(), json::array()), "kind of A is map but kind of B is slice");
  ExpectDiffer(IsEqual(json(1.5), true), "kind of A is float64 but kind of B is bool");
}

TEST(ComparisonTest, Lists) {
  const std::vector<std::string> ab = {"a", "b"};
  EXPECT_TRUE(IsEqual(ab, std::vector<std::string>{"a", "b"}).equal);
  // Lengths are compared before elements. The double space after "slice" is part of the expected
  // text.
  ExpectDiffer(IsEqual(ab, std::vector<std::string>{"a", "b", "c"}),
               "slice  A is length 2 but slice B is length 3");
  // An element mismatch names the first differing index and then gives the deep message for that
  // pair of elements.
  ExpectDiffer(
      IsEqual(ab, std::vector<std::string>{"a", "x"}),
      "slice index 1 not equal - reflect.DeepEquals fails comparing types string & string : "
      "\n\"b\" and \n\"x\"");
  // A difference in element type is reported even when both lists have the same length.
  ExpectDiffer(IsEqual(ab, std::vector<int>{1, 2}),
               "slice type of A is string but slice Type of B is int");
  // Under the list rule an absent list and an empty one have the same length.
  EXPECT_TRUE(IsEqual(std::optional<std::vector<std::string>>(), std::vector<std::string>{}).equal);
  // Elements that compare themselves do so.
  const std::vector<NTP> a = {{"s1", {}, 1}, {"s2", {}, 1}};
  const std::vector<NTP> b = {{"s1", {}, 1}, {"s3", {}, 1}};
  // NTP elements are compared with their own IsEqualTo, so NTP's reason follows the index prefix.
  ExpectDiffer(IsEqual(a, b),
               "slice index 1 not equal - server property for NTPConfigs don't match s2, s3");
  // Generic lists: elements by their dynamic values.
  ExpectDiffer(IsEqual(json::parse(R"([null, 1])"), json::parse("[2, 1]")),
               "slice index 0 not equal - A is nil but b is not");
  // Inside JSON arrays, 1 and 1.0 are equal, and nested objects are compared member by member.
  EXPECT_TRUE(
      IsEqual(json::parse(R"([1, "a", {"b": 2}])"), json::parse(R"([1.0, "a", {"b": 2}])")).equal);
}

TEST(ComparisonTest, EquatableRecords) {
  const NTP a{"pool", {"x", "y"}, 4};
  EXPECT_TRUE(IsEqual(a, NTP{"pool", {"y", "x"}, 4}).equal);  // backups in any order
  ExpectDiffer(IsEqual(a, NTP{"pool", {"x"}, 4}), "backup property for NTPConfigs don't match");
  ExpectDiffer(IsEqual(a, NTP{"pool", {"x", "y"}, 5}), "poll doesn't match 4, 5");
  // The first difference decides.
  ExpectDiffer(IsEqual(a, NTP{"other", {}, 5}),
               "server property for NTPConfigs don't match pool, other");

  // Wrong type: the record's own message.
  ExpectDiffer(a.IsEqualTo(Login{"u", "p"}),
               "comparing pointer of configs.NTPConfig to non-configs.NTPConfig : marshal.Login");
  // A null other is printed as "<nil>" in place of %T.
  ExpectDiffer(a.IsEqualTo(nullptr),
               "comparing pointer of configs.NTPConfig to non-configs.NTPConfig : <nil>");
  // An absent optional of a different record type is printed with a leading "*", the way a pointer
  // type is named.
  ExpectDiffer(a.IsEqualTo(std::optional<Login>()),
               "comparing pointer of configs.NTPConfig to non-configs.NTPConfig : *marshal.Login");
  // Type() returns the format itself with %T still in it, while Message() returns the filled-in
  // text.
  EXPECT_EQ(a.IsEqualTo(std::string("x")).reason->Type(),
            "comparing pointer of configs.NTPConfig to non-configs.NTPConfig : %T");
  // An absent other of the same type.
  ExpectDiffer(a.IsEqualTo(std::optional<NTP>()),
               "comparing a non-nil with a nil: &{Server:pool Backup:[x y] Poll:4}");
  // By value or by reference, the same record type.
  EXPECT_TRUE(a.IsEqualTo(std::optional<NTP>(a)).equal);
  // A raw pointer to an NTP is accepted the same way as an optional holding one.
  const NTP* ptr = &a;
  EXPECT_TRUE(a.IsEqualTo(ptr).equal);
}

TEST(ComparisonTest, AbsentReferences) {
  const std::optional<NTP> none;
  const std::optional<NTP> some(NTP{"pool", {}, 1});
  // Through the general comparison.
  EXPECT_TRUE(IsEqual(none, std::optional<NTP>()).equal);
  // The order of the sides picks the message: "nil with a non-nil" when A is absent, "a non-nil
  // with a nil" when b is absent. In both cases the present record is printed.
  ExpectDiffer(IsEqual(none, some),
               "comparing nil with a non-nil: &{Server:pool Backup:[] Poll:1}");
  ExpectDiffer(IsEqual(some, none),
               "comparing a non-nil with a nil: &{Server:pool Backup:[] Poll:1}");
  // Even with A absent, a present b of another record type gets NTP's wrong-type reason naming
  // "*configs.TimeSettings".
  ExpectDiffer(
      IsEqual(none, std::optional<Time>(Time{})),
      "comparing pointer of configs.NTPConfig to non-configs.NTPConfig : *configs.TimeSettings");

  // Directly.
  auto both = ComparingNilValues(none, std::optional<NTP>());
  EXPECT_TRUE(both.equal);
  EXPECT_FALSE(both.reason);
  // When both sides are present, the result is not equal but has no reason. So it is the reason,
  // not the flag, that tells "both present" apart from a nil mismatch.
  auto present = ComparingNilValues(some, some);
  EXPECT_FALSE(present.equal);
  EXPECT_FALSE(present.reason);
  ExpectDiffer(ComparingNilValues(some, none),
               "comparing a non-nil with a nil: &{Server:pool Backup:[] Poll:1}");
  ExpectDiffer(ComparingNilValues(none, some),
               "comparing nil with a non-nil: &{Server:pool Backup:[] Poll:1}");
  // The template argument is given explicitly because both arguments are pointers. The password is
  // printed as "REDACTED:" followed by other text instead of its value.
  const Login secret{"root", "hunter2"};
  auto redacted = ComparingNilValues<Login>(&secret, nullptr);
  ASSERT_TRUE(redacted.reason);
  EXPECT_EQ(redacted.reason->Message().find("hunter2"), std::string::npos);
  EXPECT_NE(redacted.reason->Message().find("&{User:root Password:REDACTED:"), std::string::npos);
}

TEST(ComparisonTest, NestedRecordsAndFields) {
  // Time b starts as a copy of a. Each step below changes one field, checks the reason, and then
  // puts the field back.
  Time a;
  a.Zone = "UTC";
  a.Ntp = NTP{"pool", {}, 1};
  a.Settings = json::parse(R"({"x": [1, 2]})");
  Time b = a;
  EXPECT_TRUE(IsEqual(a, b).equal);

  b.Zone = "CET";
  // The zone difference comes with the "%s" prefix wrapped around the deep string message.
  ExpectDiffer(
      IsEqual(a, b),
      "time configs' zones don't match: reflect.DeepEquals fails comparing types string & string : "
      "\n\"UTC\" and \n\"CET\"");
  b.Zone = "UTC";
  b.Ntp.reset();
  // A missing nested NTP gives Optional's absent-value message with no zones/ntp prefix.
  ExpectDiffer(IsEqual(a, b), "comparing a non-nil with a nil: &{Server:pool Backup:[] Poll:1}");
  a.Ntp.reset();
  EXPECT_TRUE(IsEqual(a, b).equal);  // both absent
  a.Ntp = NTP{"pool", {}, 1};
  b.Ntp = NTP{"pool", {}, 2};
  // Both NTPs are present, so NTP's own reason is placed after Time's ntp prefix.
  ExpectDiffer(IsEqual(a, b), "time configs' ntp configs don't match: poll doesn't match 1, 2");
  b.Ntp = a.Ntp;
  b.Settings = json::parse(R"({"x": [1, 3]})");
  // Settings uses General with no format, so the reason is the bare deep message with the JSON
  // documents printed as generic maps.
  ExpectDiffer(IsEqual(a, b),
               "reflect.DeepEquals fails comparing types map[string]interface {} & "
               "map[string]interface {} : "
               "\nmap[string]interface {}{\"x\":[]interface {}{1, 2}} and "
               "\nmap[string]interface {}{\"x\":[]interface {}{1, 3}}");
  // Comparing with a value of another record type names this record.
  ExpectDiffer(
      a.IsEqualTo(NTP{}),
      "comparing pointer of configs.TimeSettings to non-configs.TimeSettings : configs.NTPConfig");
}

// Covers records with no IsEqualTo, optionals of different types, maps, JSON objects and plain
// scalars.
TEST(ComparisonTest, DeepEquality) {
  // Records without a comparison of their own.
  EXPECT_TRUE(IsEqual(Login{"a", "b"}, Login{"a", "b"}).equal);
  ExpectDiffer(IsEqual(Site{"x"}, Site{"y"}),
               "reflect.DeepEquals fails comparing types marshal.Site & marshal.Site : "
               "\nmarshal.Site{Name:\"x\"} and \nmarshal.Site{Name:\"y\"}");
  // References to records of different types.
  ExpectDiffer(
      IsEqual(std::optional<Site>(Site{"x"}), std::optional<Login>(Login{"u", "p"})),
      "reflect.DeepEquals fails comparing two pointers types *marshal.Site & *marshal.Login : "
      "\n&marshal.Site{Name:\"x\"} and \n&marshal.Login{User:\"u\", Password:\"" +
          secrets::HashRedact("p") + "\"}");
  // Two absent references of one type are equal; absent and present are not.
  EXPECT_TRUE(IsEqual(std::optional<Site>(), std::optional<Site>()).equal);
  // Absent against present is not equal, even when the present record is empty.
  EXPECT_FALSE(IsEqual(std::optional<Site>(), std::optional<Site>(Site{})).equal);
  // Maps.
  const std::map<std::string, std::string> m1 = {{"a", "1"}};
  EXPECT_TRUE(IsEqual(m1, std::map<std::string, std::string>{{"a", "1"}}).equal);
  // Maps with the same key are compared by value, so "1" and "2" differ.
  EXPECT_FALSE(IsEqual(m1, std::map<std::string, std::string>{{"a", "2"}}).equal);
  // Generic objects: key order does not matter, numbers compare by value.
  EXPECT_TRUE(IsEqual(ordered_json::parse(R"({"a": 1, "b": {"c": true}})"),
                      json::parse(R"({"b": {"c": true}, "a": 1.0})"))
                  .equal);
  // JSON numbers keep their sign: 1 and -1 differ.
  EXPECT_FALSE(IsEqual(json::parse(R"({"a": 1})"), json::parse(R"({"a": -1})")).equal);
  // An extra key on one side makes two objects differ even when every shared key matches.
  EXPECT_FALSE(IsEqual(json::parse(R"({"a": 1})"), json::parse(R"({"a": 1, "b": 1})")).equal);
  // Scalars of one type, however they were given.
  EXPECT_TRUE(IsEqual(std::string("a"), "a").equal);
  // A JSON string compares equal to a std::string, and below json(2) equals 2.0, so the JSON
  // wrapper does not count as a separate kind.
  EXPECT_TRUE(IsEqual(json("a"), std::string("a")).equal);
  EXPECT_TRUE(IsEqual(json(2), 2.0).equal);
  ExpectDiffer(IsEqual(1, 2), "reflect.DeepEquals fails comparing types int & int : \n1 and \n2");
  // Optional ints give the "two pointers" message, but the values are printed without a leading
  // "&".
  ExpectDiffer(IsEqual(std::optional<int>(1), std::optional<int>(2)),
               "reflect.DeepEquals fails comparing two pointers types *int & *int : \n1 and \n2");
}

TEST(ComparisonTest, MessagesHideSecrets) {
  const Login a{"root", "hunter2"};
  const Login b{"root", "swordfish"};
  auto e = IsEqual(a, b);
  ASSERT_FALSE(e.equal);
  ASSERT_TRUE(e.reason);
  const std::string& text = e.reason->Message();
  EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
  EXPECT_EQ(text.find("swordfish"), std::string::npos) << text;
  // Each password is replaced by its own HashRedact output. Two different passwords therefore
  // still look different in the reason without showing either value.
  EXPECT_EQ(text,
            "reflect.DeepEquals fails comparing types marshal.Login & marshal.Login : "
            "\nmarshal.Login{User:\"root\", Password:\"" +
                secrets::HashRedact("hunter2") +
                "\"} and \nmarshal.Login{User:\"root\", Password:\"" +
                secrets::HashRedact("swordfish") + "\"}");

  // The test only checks that the second value, "abd", does not appear in the reason for generic
  // documents.
  auto generic = IsEqual(json::parse(R"({"psk": "abc"})"), json::parse(R"({"psk": "abd"})"));
  ASSERT_TRUE(generic.reason);
  EXPECT_EQ(generic.reason->Message().find("abd"), std::string::npos);

  // A wrong-type reason prints only the other value's type name, so the Login's contents cannot
  // show up.
  auto wrong = NTP{}.IsEqualTo(Login{"root", "hunter2"});
  ASSERT_TRUE(wrong.reason);
  EXPECT_EQ(wrong.reason->Message().find("hunter2"), std::string::npos);

  // Values with %+v prints each record as {Name:value ...}, and the password is still redacted.
  auto values = Fields().Values(a, b, "logins don't match %+v, %+v").Result();
  ASSERT_TRUE(values.reason);
  EXPECT_EQ(values.reason->Message(),
            "logins don't match {User:root Password:" + secrets::HashRedact("hunter2") +
                "}, {User:root Password:" + secrets::HashRedact("swordfish") + "}");
}

// Once "second" fails, the later Check, Then and Values steps are skipped. The counter stays at 1
// because only the first Then ran.
TEST(ComparisonTest, FieldsStopAtTheFirstDifference) {
  int calls = 0;
  auto count = [&] {
    ++calls;
    return Equality::Equal();
  };
  auto e = Fields()
               .Then(count)
               .Check(true, "first")
               .Check(false, "second")
               .Check(false, "third")
               .Then(count)
               .Values(1, 2, "fourth %d, %d")
               .Result();
  ExpectDiffer(e, "second");
  // The reason of a failed Check is its literal text, so Type() and Message() are the same here.
  EXPECT_EQ(e.reason->Type(), "second");
  EXPECT_EQ(calls, 1);

  // A chain in which every step matches gives an equal result.
  EXPECT_TRUE(Fields().Check(true, "x").Values(1, 1, "%d %d").General(1, 1, "%s").Result().equal);
  ExpectDiffer(
      Fields().Values(std::string("a"), std::string("b"), "names don't match %s, %s").Result(),
      "names don't match a, b");
  // General with no format gives the bare deep message, e.g. 1 against 2 is "\n1 and \n2".
  ExpectDiffer(Fields().General(1, 2).Result(),
               "reflect.DeepEquals fails comparing types int & int : \n1 and \n2");
  // The reason returned by Then is passed through unchanged.
  ExpectDiffer(Fields().Then([] { return Equality::Differ(Error("nested")); }).Result(), "nested");
  // A "not equal, no reason" answer of Then ends the comparison too.
  EXPECT_TRUE(Fields().Then([] { return Equality{false, std::nullopt}; }).Decided());
}

// SameEntries compares two lists as multisets: order is ignored but counts matter.
TEST(ComparisonTest, SameEntries) {
  using V = std::vector<std::string>;
  EXPECT_TRUE(SameEntries(V{"a", "b"}, V{"b", "a"}));
  EXPECT_TRUE(SameEntries(V{}, V{}));
  EXPECT_FALSE(SameEntries(V{"a", "b"}, V{"a"}));
  EXPECT_FALSE(SameEntries(V{"a", "b"}, V{"a", "c"}));
  // Each entry as many times on both sides: duplicates count.
  EXPECT_FALSE(SameEntries(V{"a", "b"}, V{"a", "a"}));
  // "a" twice and "b" once against "a" once and "b" twice fail, because each count must match.
  EXPECT_FALSE(SameEntries(V{"a", "a", "b"}, V{"a", "b", "b"}));
  EXPECT_TRUE(SameEntries(V{"b", "a", "b"}, V{"b", "b", "a"}));
  // Entries that only compare for equality are counted the same way.
  struct Unordered {
    // Unordered declares only operator==, which shows that SameEntries needs no ordering on its
    // entries.
    int v;
    bool operator==(const Unordered&) const = default;
  };
  using U = std::vector<Unordered>;
  EXPECT_TRUE(SameEntries(U{{1}, {2}}, U{{2}, {1}}));
  EXPECT_FALSE(SameEntries(U{{1}, {2}}, U{{1}, {1}}));
  // An absent optional list counts as empty.
  EXPECT_TRUE(SameEntries(std::optional<V>(), std::optional<V>(V{})));
}

}  // namespace
}  // namespace norvik::shared::comparison
