#include "platform/json_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/json_writer.h"

namespace norvik::platform::record {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

template <class J>
std::string Write(const J& v, std::string_view indent = {}) {
  std::string out;
  JsonWriter w(out, indent);
  WriteJsonValue(w, v);
  EXPECT_FALSE(w.failed()) << out;
  return out;
}

TEST(JsonValueTest, DefaultTextForm) {
  struct Case {
    const char* in;
    const char* want;
  };
  const Case cases[] = {
      {R"("hello")", "hello"},
      {"1000000", "1e+06"},
      {"123456", "123456"},
      {"2.5", "2.5"},
      {"-7", "-7"},
      {"0.00001", "1e-05"},
      {"true", "true"},
      {"null", "<nil>"},
      {R"([1, "a", true])", "[1 a true]"},
      {R"({"b":1,"a":2})", "map[a:2 b:1]"},
      {R"({"a":1,"b":["x","y"],"c":{"z":null}})", "map[a:1 b:[x y] c:map[z:<nil>]]"},
      {"[]", "[]"},
      {"{}", "map[]"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DefaultText(json::parse(c.in)), c.want) << c.in;
    EXPECT_EQ(DefaultText(ordered_json::parse(c.in)), c.want) << c.in;
  }
}

TEST(JsonValueTest, MessageForms) {
  const json v = json::parse(R"({"b":["x","y"],"a":1,"n":null,"f":2.5})");
  EXPECT_EQ(Sprintf("%v", v), "map[a:1 b:[x y] f:2.5 n:<nil>]");
  EXPECT_EQ(Sprintf("%+v", v), "map[a:1 b:[x y] f:2.5 n:<nil>]");
  EXPECT_EQ(Sprintf("%#v", v),
            R"(map[string]interface {}{"a":1, "b":[]interface {}{"x", "y"}, "f":2.5, )"
            R"("n":interface {}(nil)})");
  EXPECT_EQ(Sprintf("%T", v), "map[string]interface {}");
  EXPECT_EQ(Sprintf("%T", json::parse("[1]")), "[]interface {}");
  EXPECT_EQ(Sprintf("%T %T", json::parse("1"), json::parse(R"("s")")), "float64 string");
  EXPECT_EQ(Sprintf("%v", json()), "<nil>");
  // An ordered object still prints with sorted keys.
  EXPECT_EQ(Sprintf("%v", ordered_json::parse(R"({"z":1,"a":2})")), "map[a:2 z:1]");
}

TEST(JsonValueTest, ObjectsOfJsonAreWrittenSortedOrderedJsonKeepsOrder) {
  const char* text = R"({"zeta":1,"alpha":{"y":true,"b":null},"mid":[1,-2,2.5,"<&>"]})";
  EXPECT_EQ(Write(json::parse(text)),
            R"({"alpha":{"b":null,"y":true},"mid":[1,-2,2.5,"\u003c\u0026\u003e"],"zeta":1})");
  EXPECT_EQ(Write(ordered_json::parse(text)),
            R"({"zeta":1,"alpha":{"y":true,"b":null},"mid":[1,-2,2.5,"\u003c\u0026\u003e"]})");
}

TEST(JsonValueTest, NumbersKeepTheirKind) {
  json v =
      json::array({json(std::int64_t{-9223372036854775807LL - 1}),
                   json(std::uint64_t{18446744073709551615ULL}), json(1.0), json(1e21), json(0.5)});
  EXPECT_EQ(Write(v), "[-9223372036854775808,18446744073709551615,1,1e+21,0.5]");
}

TEST(JsonValueTest, IndentedSettingsObject) {
  EXPECT_EQ(Write(json::parse(R"({"b":[1,2],"a":{}})"), "  "),
            "{\n  \"a\": {},\n  \"b\": [\n    1,\n    2\n  ]\n}");
}

TEST(JsonValueTest, UnencodableValuesFail) {
  for (const json& bad :
       {json(std::nan("")), json::array({1, std::numeric_limits<double>::infinity()}),
        json::binary({1, 2})}) {
    std::string out;
    JsonWriter w(out);
    WriteJsonValue(w, bad);
    EXPECT_TRUE(w.failed()) << out;
  }
}

TEST(JsonValueTest, DeepValuesAreRefusedNotRecursedInto) {
  json deep = json::array();
  json* cur = &deep;
  for (int i = 0; i < 5000; ++i) {
    cur->push_back(json::array());
    cur = &cur->back();
  }
  std::string out;
  JsonWriter w(out);
  WriteJsonValue(w, deep);
  EXPECT_TRUE(w.failed());
  // Printing cuts the nesting short instead of overflowing the stack.
  EXPECT_NE(DefaultText(deep).find("..."), std::string::npos);
}

TEST(JsonValueTest, Emptiness) {
  EXPECT_TRUE(JsonIsEmpty(json()));
  EXPECT_TRUE(JsonIsEmpty(json::object()));
  EXPECT_TRUE(JsonIsEmpty(json::array()));
  EXPECT_FALSE(JsonIsEmpty(json(0)));
  EXPECT_FALSE(JsonIsEmpty(json("")));
  EXPECT_FALSE(JsonIsEmpty(json::parse(R"({"a":null})")));
}

}  // namespace
}  // namespace norvik::platform::record
