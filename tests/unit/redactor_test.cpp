/*
 * Unit tests for the redaction helpers. HashRedact turns a value into a "REDACTED:" marker built
 * from a SHA-256 digest of its JSON text. Redact walks JSON documents and object-of-lists maps,
 * replacing values under sensitive keys, and a Redactor takes a custom filter instead. Further
 * tests cover the formatting path, where records declaring kFields print through Sprintf verbs
 * with sensitive fields masked, and RedactStruct, which turns a record into redacted JSON text or
 * an error. The marker constants are shared by all tests, so a change to the marker format or the
 * digested text breaks them together.
 */
#include "shared/secrets/redactor.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/format.h"
#include "platform/record.h"

namespace norvik::shared::secrets {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using platform::Sprintf;
using platform::record::F;
using platform::record::Omit;

// SHA-256 digests worked out with sha256sum over the JSON texts.
const std::string kAbc =
    "REDACTED:6cc43f858fbb763301637b5af970e2a46b46f461f27e5a0f41e009c59b827b25";
// kOne is the marker for the number 1, whether it is given as an int, a json integer or the double
// 1.0.
const std::string kOne =
    "REDACTED:6b86b273ff34fce19d6b804eff5a3f5747ada4eaa22f1d49c01e52ddb7875b4b";
// Marker for the object with a=2 and b=1; keys are digested in ascending order, so both object
// kinds below give this value.
const std::string kA2B1 =
    "REDACTED:d3626ac30a87e6f7a6428233b3c68299976865fa5508e4267c5415c76af7a772";
// Marker for JSON null; an empty optional and an absent sensitive record field both map to it.
const std::string kNull =
    "REDACTED:74234e98afe7498fb5daf1f36ac2d78acc339464f950703b8c019892f982b90b";
// Marker for the object {"x":"y"}; a whole sub-object under a sensitive key collapses to this one
// string.
const std::string kXY = "REDACTED:0466c472ba1be6a35700b1867dea252bc914e46ebb68522cf0a2e3b9c6e8693e";
// Marker for the password text "hunter2".
const std::string kHunter2 =
    "REDACTED:4ddbb67bf993867e13253c146a339ed3b33ea5b895543569278e99d5b3c2b7d5";
// Marker for the text "REDACTED" without the colon, which lacks the full prefix and is therefore
// hashed like any other text.
const std::string kBareRedacted =
    "REDACTED:e4121f3684fdcda5f79e8a618f22806eec4f2b8df94ec7690e85a0d3089420ee";
// Marker for the list of "a" and "b"; a whole list under a sensitive key becomes a single marker.
const std::string kListAB =
    "REDACTED:0473ef2dc0d324ab659d3580c1134e9d812035905c4781fdd6d529b0c6860e13";

TEST(RedactorTest, Markers) {
  EXPECT_EQ(HashRedact("abc"), kAbc);
  EXPECT_EQ(HashRedact(std::string("abc")), kAbc);
  EXPECT_EQ(HashRedact(json("abc")), kAbc);
  EXPECT_EQ(HashRedact(json(1)), kOne);
  EXPECT_EQ(HashRedact(json(1.0)), kOne);  // a number in its shortest form
  EXPECT_EQ(HashRedact(1), kOne);
  EXPECT_EQ(HashRedact(json(nullptr)), kNull);
  EXPECT_EQ(HashRedact(std::optional<std::string>()), kNull);
  EXPECT_EQ(HashRedact(std::vector<std::string>{"a", "b"}), kListAB);
  // Keys in ascending order, whatever order the object keeps.
  EXPECT_EQ(HashRedact(json::parse(R"({"b":1,"a":2})")), kA2B1);
  EXPECT_EQ(HashRedact(ordered_json::parse(R"({"b":1,"a":2})")), kA2B1);
  // A marker is left as it is; so is the bare prefix (9 bytes).
  EXPECT_EQ(HashRedact(kAbc), kAbc);
  EXPECT_EQ(HashRedact(json(kAbc)), kAbc);
  EXPECT_EQ(HashRedact("REDACTED:"), "REDACTED:");
  EXPECT_EQ(HashRedact("REDACTED"), kBareRedacted);
  // A value JSON cannot carry.
  EXPECT_EQ(HashRedact(json(std::nan(""))), "REDACTED");
  EXPECT_EQ(HashRedact(std::numeric_limits<double>::infinity()), "REDACTED");
}

TEST(RedactorTest, SensitiveNames) {
  // The list size is pinned at 22, so adding or removing a name must update this count, and every
  // listed name must pass IsSensitiveName.
  EXPECT_EQ(SensitiveNames().size(), 22u);
  for (auto name : SensitiveNames()) EXPECT_TRUE(IsSensitiveName(name)) << name;
  // Matching ignores case, including Unicode case folding, so the Kelvin sign and the long s count
  // as their ASCII letters; the hyphen in "Auth-Key" is matched as given.
  const char* matching[] = {"Password",
                            "PSK",
                            "PRIVATEKEY",
                            "privatekey",
                            "SasToken",
                            "toKen" /* Kelvin sign */,
                            "ſecret" /* long s */,
                            "Auth-Key"};
  for (const char* key : matching) EXPECT_TRUE(IsSensitiveName(key)) << key;
  // Matching is on the whole name: a suffix, a plural, an extra prefix, an inner space, a letter
  // such as ä that does not fold to ASCII, and the empty name all fail.
  const char* other[] = {"apitoken", "tokens", "user",      "",       "pass word",
                         "pässword", "certs",  "passwordx", "ca-cert"};
  for (const char* key : other) EXPECT_FALSE(IsSensitiveName(key)) << key;
}

TEST(RedactorTest, RedactsObjects) {
  const json in = json::parse(R"({
    "Password": "hunter2",
    "user": "root",
    "headers": {"x": "y"},
    "apitoken": "keep",
    "list": ["a", "b", {"psk": "abc"}, ["c", {"token": 1}]],
    "nested": {"deeper": {"secret": "abc", "n": 1.5}},
    "app": {"token": {"x": "y"}},
    "n": 3,
    "nothing": null
  })");
  const json want = json::parse(R"({
    "Password": ")" + kHunter2 + R"(",
    "user": "root",
    "headers": ")" + kXY + R"(",
    "apitoken": "keep",
    "list": ["a", "b", {"psk": ")" +
                                kAbc + R"("}, ["c", {"token": ")" + kOne + R"("}]],
    "nested": {"deeper": {"secret": ")" +
                                kAbc + R"(", "n": 1.5}},
    "app": {"token": ")" + kXY + R"("},
    "n": 3,
    "nothing": null
  })");
  // Values under sensitive keys become markers at any depth, inside lists too; a sensitive key
  // holding an object, like "headers" or the "token" under "app", is replaced by one marker and
  // not walked into.
  EXPECT_EQ(Redact(in), want);
  // The input is not changed.
  EXPECT_EQ(in["Password"], "hunter2");
  // Redacting twice gives what redacting once gives.
  EXPECT_EQ(Redact(Redact(in)), want);
}

TEST(RedactorTest, RedactsOrderedObjectsKeepingOrder) {
  const ordered_json in = ordered_json::parse(R"({"z": 1, "password": "abc", "a": [1]})");
  const ordered_json out = Redact(in);
  // Comparing the dump() text rather than the values checks that an ordered_json result keeps the
  // insertion order z, password, a.
  EXPECT_EQ(out.dump(), R"({"z":1,"password":")" + kAbc + R"(","a":[1]})");
}

TEST(RedactorTest, RedactsListsAndScalars) {
  // Scalars in a list have no key and are kept.
  EXPECT_EQ(Redact(json::parse(R"(["abc", 1, {"pw": "abc"}])")),
            json::parse(R"(["abc", 1, {"pw": ")" + kAbc + R"("}])"));
  // A scalar on its own becomes its marker.
  EXPECT_EQ(Redact(json("abc")), json(kAbc));
  EXPECT_EQ(Redact(json(1)), json(kOne));
}

TEST(RedactorTest, RedactsObjectsOfLists) {
  const ObjectOfLists in = {
      {"names", {json("a"), json("b")}},
      {"certificates", {json("a"), json("b")}},
      {"objects", {json::parse(R"({"cert": "abc", "id": 1})")}},
  };
  // Each key's vector is treated as one value: "certificates" is sensitive, so its two items
  // collapse into a one-item vector holding the list marker, while "objects" keeps its items and
  // is only redacted inside them.
  const ObjectOfLists out = Redact(in);
  EXPECT_EQ(out.at("names"), (std::vector<json>{json("a"), json("b")}));
  EXPECT_EQ(out.at("certificates"), (std::vector<json>{json(kListAB)}));
  EXPECT_EQ(out.at("objects"),
            (std::vector<json>{json::parse(R"({"cert": ")" + kAbc + R"(", "id": 1})")}));
}

TEST(RedactorTest, FilterDecides) {
  // The filter receives each key and its value and replaces the default name check, so "token" is
  // kept here although Redact hides it.
  const Redactor onlyPasswords([](std::string_view key, const json&) { return key == "password"; });
  EXPECT_EQ(onlyPasswords.Redact(json::parse(R"({"password": "abc", "token": "abc"})")),
            json::parse(R"({"password": ")" + kAbc + R"(", "token": "abc"})"));
  // A filter can ignore the key: here every string is hidden, and the number under "token" stays.
  const Redactor byValue([](std::string_view, const json& v) { return v.is_string(); });
  EXPECT_EQ(byValue.Redact(json::parse(R"({"psk": "abc", "token": 1})")),
            json::parse(R"({"psk": ")" + kAbc + R"(", "token": 1})"));
}

TEST(RedactorTest, DeepValuesStayBounded) {
  std::string deep;
  // Builds 2000 nested objects of the form {"a":...} around the number 1.
  for (int i = 0; i < 2000; ++i) deep += R"({"a":)";
  deep += "1";
  for (int i = 0; i < 2000; ++i) deep += "}";
  const json in = json::parse(deep);
  const json out = Redact(in);  // no crash; the part beyond the limit is hidden
  EXPECT_TRUE(out.is_object());
  EXPECT_NE(out.dump().find("REDACTED"), std::string::npos);
  // HashRedact of the whole deep value gives the same digest-less fallback as NaN.
  EXPECT_EQ(HashRedact(in), "REDACTED");
}

// ToFmtValue routes formatting through RedactingFmt, which is why Sprintf below prints PSK as a
// marker while KeyMgmt prints as it is.
struct WirelessSecurity {
  std::string PSK;
  std::string KeyMgmt;

  static constexpr std::string_view kFmtPackage = "configs";
  static constexpr std::string_view kFmtName = "NM80211WirelessSecurity";
  static constexpr auto kFields = std::tuple{F("PSK", "psk", &WirelessSecurity::PSK, Omit::Empty),
                                             F("KeyMgmt", "key-mgmt", &WirelessSecurity::KeyMgmt)};
  platform::FmtValue ToFmtValue() const { return RedactingFmt(*this); }
  // Supplies the qualified name that %#v and %T print.
  static std::string FmtTypeName() { return "configs.NM80211WirelessSecurity"; }
};

// Options has no ToFmtValue, so the tests format it through FormatStruct directly; its json and
// optional fields exercise nested redaction.
struct Options {
  std::string AppName;
  json Values;
  std::optional<std::string> Password;
  std::optional<WirelessSecurity> Security;
  int Count = 0;

  static constexpr std::string_view kFmtPackage = "configs";
  static constexpr std::string_view kFmtName = "Options";
  static constexpr auto kFields = std::tuple{
      F("AppName", "appName", &Options::AppName), F("Values", "values", &Options::Values),
      F("Password", "password", &Options::Password, Omit::Absent),
      F("Security", "security", &Options::Security, Omit::Absent),
      F("Count", "count", &Options::Count)};
};

TEST(RedactorTest, FormatStruct) {
  const WirelessSecurity ws{"abc", "wpa-psk"};
  // %+v prints field names, %v and %s print only values, and %#v prints the qualified type with
  // quoted strings.
  EXPECT_EQ(Sprintf("%+v", ws), "{PSK:" + kAbc + " KeyMgmt:wpa-psk}");
  EXPECT_EQ(Sprintf("%v", ws), "{" + kAbc + " wpa-psk}");
  EXPECT_EQ(Sprintf("%#v", ws),
            "configs.NM80211WirelessSecurity{PSK:\"" + kAbc + "\", KeyMgmt:\"wpa-psk\"}");
  EXPECT_EQ(Sprintf("%s", ws), "{" + kAbc + " wpa-psk}");
  // Width and precision are not carried to the fields.
  EXPECT_EQ(Sprintf("%12.2v", ws), "{" + kAbc + " wpa-psk}");
  // Given by reference it prints as the record itself.
  EXPECT_EQ(Sprintf("%+v", std::optional<WirelessSecurity>(ws)),
            "{PSK:" + kAbc + " KeyMgmt:wpa-psk}");
  // %T of an optional record reports a pointer type with a leading star.
  EXPECT_EQ(Sprintf("%T", std::optional<WirelessSecurity>(ws)), "*configs.NM80211WirelessSecurity");

  Options o;
  o.AppName = "app";
  o.Values = json::parse(R"({"token": "abc", "level": 2})");
  o.Security = ws;
  o.Count = 1;
  // An absent sensitive field is the marker of null; a nested redacting record
  // keeps its own format.
  EXPECT_EQ(FormatStruct(platform::FmtDirective{'v', true}, o),
            "{AppName:app Values:map[level:2 token:" + kAbc + "] Password:" + kNull +
                " Security:{PSK:" + kAbc + " KeyMgmt:wpa-psk} Count:1}");
  // Once Password holds text it prints as that text's marker; the sharp form quotes each marker
  // and prints Values with its generic map type.
  o.Password = "hunter2";
  platform::FmtDirective sharp;
  sharp.sharp = true;
  EXPECT_EQ(
      FormatStruct(sharp, o),
      "configs.Options{AppName:\"app\", Values:map[string]interface {}{\"level\":2, \"token\":\"" +
          kAbc + "\"}, Password:\"" + kHunter2 +
          "\", Security:configs.NM80211WirelessSecurity{PSK:\"" + kAbc +
          "\", KeyMgmt:\"wpa-psk\"}, Count:1}");
}

TEST(RedactorTest, MakeVerb) {
  platform::FmtDirective d;
  // A default directive renders as plain %v.
  EXPECT_EQ(MakeVerb(d), "%v");
  d.minus = d.plus = d.sharp = d.space = d.zero = true;
  d.width = 5;
  d.precision = 2;
  d.verb = 's';
  // The flags come out in the order minus, plus, sharp, space, zero, followed by the verb; width 5
  // and precision 2 are dropped.
  EXPECT_EQ(MakeVerb(d), "%-+# 0s");
  platform::FmtDirective p;
  p.plus = true;
  EXPECT_EQ(MakeVerb(p), "%+v");
}

TEST(RedactorTest, RedactStruct) {
  Options o;
  o.AppName = "app";
  o.Values = json::parse(R"({"psk": "abc"})");
  o.Password = "hunter2";
  // The result is the record's JSON text under its field keys, with sensitive values already
  // replaced.
  auto out = RedactStruct(o);
  ASSERT_TRUE(out.has_value()) << out.error().Message();
  // Keys come back in ascending order: the record went through a generic
  // object.
  EXPECT_EQ(*out, R"({"appName":"app","count":0,"password":")" + kHunter2 +
                      R"(","values":{"psk":")" + kAbc + R"("}})");

  // A value that does not become an object fails; Type() keeps the message template apart from the
  // filled-in Message().
  auto list = RedactStruct(std::vector<std::string>{"a"});
  ASSERT_FALSE(list.has_value());
  EXPECT_EQ(list.error().Message(),
            "couldn't redact struct: json: cannot unmarshal array into Go value of type "
            "map[string]interface {}");
  EXPECT_EQ(list.error().Type(), "couldn't redact struct: %v");

  Options bad;
  // NaN in Values cannot be serialized, so RedactStruct fails with the same message prefix.
  bad.Values = json(std::nan(""));
  auto failed = RedactStruct(bad);
  ASSERT_FALSE(failed.has_value());
  EXPECT_TRUE(failed.error().Message().starts_with("couldn't redact struct: "))
      << failed.error().Message();
}

// Login has no ToFmtValue, so hiding its Password relies on wrapping it in Redacted.
struct Login {
  std::string User;
  std::string Password;
  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "Login";
  static constexpr auto kFields =
      std::tuple{F("User", "user", &Login::User), F("Password", "password", &Login::Password)};
};

TEST(RedactorTest, ValuesForMessages) {
  const std::map<std::string, std::string> options = {{"user", "root"}, {"Password", "hunter2"}};
  // Map keys print sorted, so "Password" comes before "user", and its value becomes the kHunter2
  // marker.
  EXPECT_EQ(Sprintf("%v", Redacted(options)), "map[Password:" + kHunter2 + " user:root]");

  const json raw = json::parse(R"({"settings": {"psk": "abc"}, "type": "X"})");
  EXPECT_EQ(Sprintf("expected field %s was not present.  %+v.", "type", Redacted(raw)),
            "expected field type was not present.  map[settings:map[psk:" + kAbc + "] type:X].");

  // Inside a vector each record's sensitive field is hidden; an optional record prints with a
  // leading & in the %#v form.
  const std::vector<Login> logins = {{"root", "hunter2"}};
  EXPECT_EQ(Sprintf("%+v", Redacted(logins)), "[{User:root Password:" + kHunter2 + "}]");
  EXPECT_EQ(Sprintf("%#v", Redacted(std::optional<Login>(Login{"root", "abc"}))),
            "&marshal.Login{User:\"root\", Password:\"" + kAbc + "\"}");
  // A text on its own has no key and is kept; so are values under other keys.
  EXPECT_EQ(Sprintf("%v", Redacted(std::string("hunter2"))), "hunter2");
  // Values under a sensitive key are hidden whatever they hold.
  const json headers = json::parse(R"({"headers": {"x": "y"}})");
  EXPECT_EQ(Sprintf("%v", Redacted(headers)), "map[headers:" + kXY + "]");
}

}  // namespace
}  // namespace norvik::shared::secrets
