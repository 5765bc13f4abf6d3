#include "platform/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace norvik::platform::record {
namespace {

std::string Quoted(std::string_view s) {
  std::string out;
  AppendJsonString(out, s);
  return out;
}

TEST(JsonWriterTest, StringEscaping) {
  struct Case {
    std::string in;
    const char* want;
  };
  const Case cases[] = {
      {"plain text", R"("plain text")"},
      {"", R"("")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"line\nbreak\rret\ttab", R"("line\nbreak\rret\ttab")"},
      {std::string("nul\0byte", 8), R"("nul\u0000byte")"},
      {"\x01\x1f\b\f", R"("\u0001\u001f\u0008\u000c")"},
      {"<a href='x'>&amp;</a>", R"("\u003ca href='x'\u003e\u0026amp;\u003c/a\u003e")"},
      {"del\x7f", "\"del\x7f\""},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
       "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},
      {"sep\xe2\x80\xa8para\xe2\x80\xa9", R"("sep\u2028para\u2029")"},
      // Each invalid byte becomes one replacement character.
      {"bad\xff", R"("bad\ufffd")"},
      {"\xc3", R"("\ufffd")"},                                // truncated sequence
      {"\xe2\x82", R"("\ufffd\ufffd")"},                      // truncated, two bytes
      {"\xc0\x80", R"("\ufffd\ufffd")"},                      // overlong NUL
      {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},            // UTF-8 encoded surrogate
      {"\xf4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},  // above U+10FFFF
      {"\x80x", R"("\ufffdx")"},                              // stray continuation byte
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Quoted(c.in), c.want) << "input: " << c.in;
  }
}

TEST(JsonWriterTest, Floats) {
  struct Case {
    double in;
    const char* want;
  };
  const Case cases[] = {
      {0, "0"},
      {-0.0, "-0"},
      {3, "3"},
      {-2.5, "-2.5"},
      {0.1, "0.1"},
      {1.0 / 3, "0.3333333333333333"},
      {1e-6, "0.000001"},
      {1e-7, "1e-7"},
      {1.5e-7, "1.5e-7"},
      {1e-10, "1e-10"},
      {123456789, "123456789"},
      {1e20, "100000000000000000000"},
      {1e21, "1e+21"},
      {1.2345e21, "1.2345e+21"},
      {1e100, "1e+100"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
  };
  for (const auto& c : cases) {
    std::string out;
    ASSERT_TRUE(AppendJsonDouble(out, c.in)) << c.want;
    EXPECT_EQ(out, c.want);
  }
  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()}) {
    std::string out = "x";
    EXPECT_FALSE(AppendJsonDouble(out, bad));
    EXPECT_EQ(out, "x");
  }
}

TEST(JsonWriterTest, IntegersAtTheirLimits) {
  std::string out;
  AppendJsonInt(out, std::numeric_limits<std::int64_t>::min());
  out += ' ';
  AppendJsonUint(out, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(out, "-9223372036854775808 18446744073709551615");
}

// Writes {"a":[1,{}],"b":{"c":[]},"d":"x"} through the writer.
void WriteSample(JsonWriter& w) {
  w.BeginObject();
  w.PlainKey("a");
  w.BeginArray();
  w.Int(1);
  w.BeginObject();
  w.EndObject();
  w.EndArray();
  w.Key("b");
  w.BeginObject();
  w.PlainKey("c");
  w.BeginArray();
  w.EndArray();
  w.EndObject();
  w.Key("d");
  w.String("x");
  w.EndObject();
}

TEST(JsonWriterTest, CompactAndIndentedLayout) {
  std::string compact;
  JsonWriter c(compact);
  WriteSample(c);
  EXPECT_EQ(compact, R"({"a":[1,{}],"b":{"c":[]},"d":"x"})");

  std::string indented;
  JsonWriter i(indented, "  ");
  WriteSample(i);
  EXPECT_EQ(indented,
            "{\n"
            "  \"a\": [\n"
            "    1,\n"
            "    {}\n"
            "  ],\n"
            "  \"b\": {\n"
            "    \"c\": []\n"
            "  },\n"
            "  \"d\": \"x\"\n"
            "}");
}

TEST(JsonWriterTest, IndentedTopLevelScalarsAndEmptyContainers) {
  std::string out;
  JsonWriter w(out, "  ");
  w.BeginArray();
  w.EndArray();
  EXPECT_EQ(out, "[]");

  std::string scalar;
  JsonWriter s(scalar, "  ");
  s.String("a<b");
  EXPECT_EQ(scalar, R"("a\u003cb")");
}

TEST(JsonWriterTest, MapKeysAreEscaped) {
  std::string out;
  JsonWriter w(out);
  w.BeginObject();
  w.Key("a\"<b>");
  w.Null();
  w.EndObject();
  EXPECT_EQ(out, R"({"a\"\u003cb\u003e":null})");
}

TEST(JsonWriterTest, NaNFailsTheWriter) {
  std::string out;
  JsonWriter w(out);
  w.BeginArray();
  w.Double(1);
  EXPECT_FALSE(w.failed());
  w.Double(std::nan(""));
  w.Double(std::numeric_limits<double>::infinity());
  w.EndArray();
  ASSERT_TRUE(w.failed());
  EXPECT_EQ(w.error().Message(), "json: unsupported value: NaN");
}

TEST(JsonWriterTest, NestingBeyondTheLimitFails) {
  std::string out;
  JsonWriter w(out);
  for (int i = 0; i < kMaxDepth; ++i) w.BeginArray();
  EXPECT_FALSE(w.failed());
  w.BeginArray();
  EXPECT_TRUE(w.failed());
}

}  // namespace
}  // namespace norvik::platform::record
