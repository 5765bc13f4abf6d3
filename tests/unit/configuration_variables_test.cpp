/*
 * Checks VariableValue, which holds one parsed JSON value, and the configuration variable records
 * and batch updates that carry it. A parsed number keeps its original text in the JSON form, while
 * DefaultText shows it as a float64. Object keys come out sorted, and parsing refuses anything
 * that is not exactly one JSON value or that nests deeper than kMaxDepth. The record tests cover
 * key order on writing, key matching that ignores case on reading, byte-for-byte round trips,
 * indented output and the Redacted check.
 */
#include "marshal/configuration_variables.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/format.h"
#include "platform/record.h"
#include "shared/secrets/redactor.h"

namespace norvik::marshal {
namespace {

using platform::record::FromJson;
using platform::record::TryToJson;
using platform::record::TryToJsonIndented;

// Writes a record as compact JSON and flags a test failure if that fails. It then returns an empty
// string, so the comparison that follows also fails visibly.
std::string Json(const auto& v) {
  auto json = TryToJson(v);
  EXPECT_TRUE(json.has_value());
  return json.value_or("");
}

// Parses text into a VariableValue, reporting a parse error as a test failure and falling back to
// a null value.
VariableValue Value(std::string_view text) {
  auto v = VariableValue::Parse(text);
  EXPECT_TRUE(v.has_value()) << text << ": " << (v ? "" : v.error().Message());
  return v.value_or(VariableValue());
}

// What a text parses to, as the JSON the service receives.
TEST(VariableValueTest, ParsedTextsKeepTheirValueExactly) {
  // Each case gives the input text, the JSON written back, the type name and the default printed
  // form.
  struct Case {
    const char* text;
    const char* json;
    const char* typeName;
    const char* defaultText;
  };
  // Numbers beyond double precision keep their digits in Json, while DefaultText shows the rounded
  // double: 9007199254740993 writes back unchanged but prints as 9.007199254740992e+15, the same
  // as 9007199254740992. Of the numbers, only -0 loses its text, becoming 0. Strings escape <, &
  // and > but write é directly. With duplicate keys the last one wins, so b becomes 3 and the
  // earlier nested object is dropped.
  const Case cases[] = {
      {"42", "42", "float64", "42"},
      {"-7", "-7", "float64", "-7"},
      {"9007199254740992", "9007199254740992", "float64", "9.007199254740992e+15"},
      {"9007199254740993", "9007199254740993", "float64", "9.007199254740992e+15"},
      {"-9223372036854775809", "-9223372036854775809", "float64", "-9.223372036854776e+18"},
      {"18446744073709551616", "18446744073709551616", "float64", "1.8446744073709552e+19"},
      {"123456789012345678901234567890", "123456789012345678901234567890", "float64",
       "1.2345678901234568e+29"},
      {"1000000", "1000000", "float64", "1e+06"},
      {"2.50", "2.50", "float64", "2.5"},
      {"1e2", "1e2", "float64", "100"},
      {"-0", "0", "float64", "0"},
      {" true ", "true", "bool", "true"},
      {"null", "null", "<nil>", "<nil>"},
      {R"("hello")", R"("hello")", "string", "hello"},
      {R"("tab\t \"q\" \u00e9 <&>")", R"("tab\t \"q\" é \u003c\u0026\u003e")", "string",
       "tab\t \"q\" é <&>"},
      {R"([1, "a", true])", R"([1,"a",true])", "[]interface {}", "[1 a true]"},
      {R"({"b":1,"a":2})", R"({"a":2,"b":1})", "map[string]interface {}", "map[a:2 b:1]"},
      {R"({"b":{"z":[],"y":{}},"a":null,"b":3})", R"({"a":null,"b":3})", "map[string]interface {}",
       "map[a:<nil> b:3]"},
      {R"({"x":{"d":1,"c":[{"f":1,"e":2}]}})", R"({"x":{"c":[{"e":2,"f":1}],"d":1}})",
       "map[string]interface {}", "map[x:map[c:[map[e:2 f:1]] d:1]]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Parsing Value(v.Json()) back and comparing shows that the kept text reads back as an equal
    // value.
    const VariableValue v = Value(c.text);
    EXPECT_EQ(v.Json(), c.json);
    EXPECT_EQ(v.TypeName(), c.typeName);
    EXPECT_EQ(v.DefaultText(), c.defaultText);
    // Reading the JSON back gives the same value.
    EXPECT_EQ(Value(v.Json()), v);
  }
}

// Empty text, bare words, leading zeros or plus signs, incomplete fractions, trailing commas,
// single quotes, unquoted keys, comments, trailing text, numbers that overflow a double, lone
// surrogate escapes, raw control characters and invalid UTF-8 all fail.
TEST(VariableValueTest, TextsThatAreNotOneJsonValueFail) {
  const char* invalid[] = {
      "",      "hello",   "01",   "+1",         "1.",          ".5",
      "NaN",   "1 2",     "[1,]", "{\"a\":1,}", "'a'",         "{a:1}",
      "1e400", "-",       "tru",  "\"a",        "\"\\ud800\"", "\"\x01\"",
      "[1] x", "// c\n1", "\xff", "\"\xc3\"",   "Infinity",
  };
  for (const char* text : invalid) {
    auto v = VariableValue::Parse(text);
    EXPECT_FALSE(v) << text;
    if (!v) {
      EXPECT_FALSE(v.error().Message().empty()) << text;
    }
  }
  // Parse passes on the nlohmann::json parse error, whose message starts with this prefix.
  EXPECT_EQ(VariableValue::Parse("hello").error().Message().rfind("[json.exception.parse_error", 0),
            0u);
}

// Exactly kMaxDepth nested arrays parse, and one more level fails.
TEST(VariableValueTest, NestingIsBounded) {
  const int limit = platform::record::kMaxDepth;
  EXPECT_TRUE(VariableValue::Parse(std::string(limit, '[') + std::string(limit, ']')));
  EXPECT_FALSE(VariableValue::Parse(std::string(limit + 1, '[') + std::string(limit + 1, ']')));
  // Far deeper input fails without recursing into it.
  EXPECT_FALSE(VariableValue::Parse(std::string(1'000'000, '[')));
}

// A default value is null, and AsString gives a pointer only for strings. %v prints maps with
// sorted keys and numbers in float form, and %T prints interface {} for any value. Equality
// compares number text, so 1 and 1.0 differ, while objects are equal whatever their key order.
TEST(VariableValueTest, KindsAndFormatting) {
  EXPECT_TRUE(VariableValue().IsNull());
  EXPECT_EQ(VariableValue().Json(), "null");
  EXPECT_EQ(VariableValue::FromString("val_value1").Json(), R"("val_value1")");
  EXPECT_EQ(*VariableValue::FromString("x").AsString(), "x");
  EXPECT_EQ(Value("1").AsString(), nullptr);
  EXPECT_EQ(Value("[1]").kind(), VariableValue::Kind::Array);
  EXPECT_EQ(platform::Sprintf("%v", Value(R"({"b":[1,"x"],"a":1000000})")), "map[a:1e+06 b:[1 x]]");
  EXPECT_EQ(platform::Sprintf("%T", VariableValue()), "interface {}");
  EXPECT_NE(Value("1"), Value("1.0"));
  EXPECT_EQ(Value(R"({"a":1,"b":2})"), Value(R"({"b":2,"a":1})"));
}

// Records are written in field-declaration order, not alphabetical order, and the large number
// keeps all its digits.
TEST(ConfigurationVariablesTest, RecordsInKeyOrder) {
  SiteConfigurationVariable site{"level", Value("9007199254740993"), true, "number", false};
  EXPECT_EQ(Json(site),
            R"({"name":"level","value":9007199254740993,"required":true,"type":"number",)"
            R"("sensitive":false})");
  GatewayConfigurationVariable gateway{"motd", VariableValue(), "", false};
  EXPECT_EQ(Json(gateway), R"({"name":"motd","value":null,"type":"","sensitive":false})");
  // An absent UsedBy is written as null, and a set one as the array.
  OrganizationConfigurationVariable org{"level", "number", std::nullopt, true};
  EXPECT_EQ(Json(org), R"({"name":"level","type":"number","usedBy":null,"sensitive":true})");
  org.UsedBy = std::vector<std::string>{"Main Hall"};
  EXPECT_EQ(Json(org),
            R"({"name":"level","type":"number","usedBy":["Main Hall"],"sensitive":true})");

  // Empty lists and batches write [] for every list rather than null or leaving the key out.
  EXPECT_EQ(Json(SiteConfigurationVariablesList{}), R"({"configurationVariables":[]})");
  EXPECT_EQ(Json(GatewayConfigurationVariableBatchUpdate{}),
            R"({"create":[],"update":[],"delete":[]})");
}

// Keys match in any case, unknown keys are ignored, and an object value is stored with its keys
// sorted.
TEST(ConfigurationVariablesTest, DecodingWithoutRegardToKeyCase) {
  auto list = FromJson<SiteConfigurationVariablesList>(
      R"({"ConfigurationVariables":[{"NAME":"a","Value":{"z":1,"y":[2]},"REQUIRED":true,)"
      R"("Type":"object","Sensitive":false,"unknown":5},{"name":"b","value":null}]})");
  ASSERT_TRUE(list) << list.error().Message();
  ASSERT_EQ(list->Configs.size(), 2u);
  EXPECT_EQ(list->Configs[0].Name, "a");
  EXPECT_EQ(list->Configs[0].Value.Json(), R"({"y":[2],"z":1})");
  EXPECT_TRUE(list->Configs[0].Required);
  EXPECT_EQ(list->Configs[0].Type, "object");
  // A null value reads as a null VariableValue.
  EXPECT_TRUE(list->Configs[1].Value.IsNull());

  auto orgs = FromJson<OrganizationConfigurationVariablesList>(
      R"({"configurationVariables":[{"name":"a","type":"string","usedBy":["s1","s2"]}]})");
  ASSERT_TRUE(orgs);
  EXPECT_EQ(orgs->Configs[0].UsedBy, (std::vector<std::string>{"s1", "s2"}));

  // A batch without an update key decodes to an empty UpdateItems.
  auto batch = FromJson<SiteConfigurationVariableBatchUpdate>(
      R"({"Create":[{"name":"var1","value":"val_value1"}],"DELETE":[{"name":"var4"}]})");
  ASSERT_TRUE(batch);
  EXPECT_EQ(batch->CreateItems.size(), 1u);
  EXPECT_TRUE(batch->UpdateItems.empty());
  EXPECT_EQ(batch->DeleteItems[0].Name, "var4");

  // A value that is not JSON fails the whole record, naming the parser's error.
  EXPECT_FALSE(FromJson<GatewayConfigurationVariable>(R"({"value":[1,]})"));
  // A non-string name, or an object where a list is expected, also fails decoding.
  EXPECT_FALSE(FromJson<GatewayConfigurationVariable>(R"({"name":5})"));
  EXPECT_FALSE(FromJson<GatewayConfigurationVariablesList>(R"({"configurationVariables":{}})"));
}

TEST(ConfigurationVariablesTest, RoundTripsKeepValuesByteForByte) {
  const char* json =
      R"({"create":[{"name":"big","value":123456789012345678901234567890,"required":false,)"
      R"("type":"number","sensitive":false},{"name":"obj","value":{"a":[1.50,"x\u0026"],"b":{}},)"
      R"("required":true,"type":"object","sensitive":false}],"update":[],"delete":[]})";
  auto batch = FromJson<SiteConfigurationVariableBatchUpdate>(json);
  ASSERT_TRUE(batch);
  EXPECT_EQ(Json(*batch), json);
}

// Two-space indentation with one key per line; an empty list stays [] on one line.
TEST(ConfigurationVariablesTest, BatchExampleIndented) {
  SiteConfigurationVariableBatchUpdate example;
  example.CreateItems = {{"var1", VariableValue::FromString("val_value1"), false, "", false}};
  example.DeleteItems = {{"var4", VariableValue::FromString("val_value4"), false, "", false}};
  auto indented = TryToJsonIndented(example);
  ASSERT_TRUE(indented);
  EXPECT_EQ(*indented,
            "{\n  \"create\": [\n    {\n      \"name\": \"var1\",\n"
            "      \"value\": \"val_value1\",\n      \"required\": false,\n"
            "      \"type\": \"\",\n      \"sensitive\": false\n    }\n  ],\n"
            "  \"update\": [],\n  \"delete\": [\n    {\n      \"name\": \"var4\",\n"
            "      \"value\": \"val_value4\",\n      \"required\": false,\n"
            "      \"type\": \"\",\n      \"sensitive\": false\n    }\n  ]\n}");
  // Nested values are indented like the records around them.
  GatewayConfigurationVariable nested{"n", Value(R"({"b":[1]})"), "object", false};
  EXPECT_EQ(TryToJsonIndented(nested).value(),
            "{\n  \"name\": \"n\",\n  \"value\": {\n    \"b\": [\n      1\n    ]\n  },\n"
            "  \"type\": \"object\",\n  \"sensitive\": false\n}");
}

// Site and gateway variables must agree. In these cases only a string that starts with REDACTED:,
// whether a real marker or the bare prefix, counts as redacted. A plain REDACTED without the
// colon, a marker inside an array, a number and null do not.
TEST(ConfigurationVariablesTest, RedactedMeansAlreadyAMarker) {
  const std::string marker = shared::secrets::HashRedact(std::string("secret"));
  struct Case {
    VariableValue value;
    bool redacted;
  };
  const Case cases[] = {
      {VariableValue::FromString(marker), true},
      // "REDACTED:" alone is longer than 8 bytes, so redaction leaves it too.
      {VariableValue::FromString("REDACTED:"), true},
      {VariableValue::FromString("REDACTED"), false},
      {VariableValue::FromString("secret"), false},
      {Value(R"(["REDACTED:abc"])"), false},
      {Value("1"), false},
      {VariableValue(), false},
  };
  for (const auto& c : cases) {
    SiteConfigurationVariable site;
    site.Value = c.value;
    GatewayConfigurationVariable gateway;
    gateway.Value = c.value;
    EXPECT_EQ(site.Redacted(), c.redacted) << c.value.Json();
    EXPECT_EQ(gateway.Redacted(), c.redacted) << c.value.Json();
    // Val returns the stored value, equal to what was assigned.
    EXPECT_EQ(site.Val(), c.value);
  }
}

}  // namespace
}  // namespace norvik::marshal
