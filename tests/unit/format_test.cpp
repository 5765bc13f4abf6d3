/*
 * Checks the printf-style formatter by comparing its text with expected strings. It uses two entry
 * points: FormatValues, which takes hand-built FmtValue arguments, and Sprintf, which takes plain
 * C++ values such as strings, numbers, containers, optionals and error objects. The cases cover
 * scalar verbs with flags, width and precision, the shortest float form, argument mistakes written
 * into the output, lists, maps and records with and without references, values with their own
 * display text, and typed nil values.
 */
#include "platform/format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "shared/errors/error.h"

namespace norvik::platform {
namespace {

// A record as the record tables present it: configs.NMIPv4{Method, MayFail}.
FmtValue Ipv4(bool byRef) {
  // The type name and isRef go together: %T prints the name, isRef adds a leading "&" for %v, %+v
  // and %#v, and under %#v the "*" of the name turns into that "&".
  FmtValue v = FmtValue::Record(byRef ? "*configs.NMIPv4" : "configs.NMIPv4", {"Method", "MayFail"},
                                {FmtValue::Str("auto"), FmtValue::Bool(true)});
  v.isRef = byRef;
  return v;
}

// The want text includes any literal text around the verb, so "%-5s|" must give "abc  |".
struct Case {
  const char* format;
  FmtValue arg;
  const char* want;
};

TEST(FormatTest, VerbsOnPlainValues) {
  // A verb that does not fit the type prints "%!verb(type=value)" instead of failing; %q prints 42
  // as a quoted character; %x hex-encodes a string's bytes but keeps the sign of -1; zero padding
  // follows the sign ("-07"); string width and precision count characters, not bytes, so "%.1s"
  // keeps the two-byte "ä" whole and "%5v" pads it with four spaces.
  const Case cases[] = {
      {"%v", FmtValue::Str("abc"), "abc"},
      {"%v", FmtValue::Int(42), "42"},
      {"%v", FmtValue::Float(2.5), "2.5"},
      {"%v", FmtValue::Float(1000000), "1e+06"},
      {"%v", FmtValue::Bool(true), "true"},
      {"%v", FmtValue::Nil(), "<nil>"},
      {"%s", FmtValue::Str("abc"), "abc"},
      {"%s", FmtValue::Int(42), "%!s(int=42)"},
      {"%s", FmtValue::Float(2.5), "%!s(float64=2.5)"},
      {"%s", FmtValue::Bool(true), "%!s(bool=true)"},
      {"%s", FmtValue::Nil(), "%!s(<nil>)"},
      {"%d", FmtValue::Str("abc"), "%!d(string=abc)"},
      {"%d", FmtValue::Int(42), "42"},
      {"%d", FmtValue::Float(2.5), "%!d(float64=2.5)"},
      {"%d", FmtValue::Bool(true), "%!d(bool=true)"},
      {"%d", FmtValue::Nil(), "%!d(<nil>)"},
      {"%q", FmtValue::Str("a\"b\\c\nd\te\x01"), R"("a\"b\\c\nd\te\x01")"},
      {"%q", FmtValue::Int(42), "'*'"},
      {"%+v", FmtValue::Int(42), "42"},
      {"%+d", FmtValue::Int(42), "+42"},
      {"%#v", FmtValue::Str("abc"), "\"abc\""},
      {"%#v", FmtValue::Int(42), "42"},
      {"%#v", FmtValue::Float(1000000), "1e+06"},
      {"%#v", FmtValue::Nil(), "<nil>"},
      {"%T", FmtValue::Str("abc"), "string"},
      {"%T", FmtValue::Int(42), "int"},
      {"%T", FmtValue::Int(42, "int64"), "int64"},
      {"%T", FmtValue::Float(2.5), "float64"},
      {"%T", FmtValue::Bool(false), "bool"},
      {"%T", FmtValue::Nil(), "<nil>"},
      {"%x", FmtValue::Str("abc"), "616263"},
      {"%x", FmtValue::Int(42), "2a"},
      {"%X", FmtValue::Int(255), "FF"},
      {"%x", FmtValue::Int(-1), "-1"},
      {"%5s", FmtValue::Str("abc"), "  abc"},
      {"%-5s|", FmtValue::Str("abc"), "abc  |"},
      {"%03d", FmtValue::Int(7), "007"},
      {"%03d", FmtValue::Int(-7), "-07"},
      {"%.2f", FmtValue::Float(2.5), "2.50"},
      {"%.2f", FmtValue::Float(-1), "-1.00"},
      {"%6.2f|", FmtValue::Float(3.14159), "  3.14|"},
      {"%.2f", FmtValue::Int(5), "%!f(int=5)"},
      {"%.1s", FmtValue::Str("äbc"), "ä"},
      {"%5v|", FmtValue::Str("ä"), "    ä|"},
      {"%t", FmtValue::Bool(false), "false"},
      {"%c", FmtValue::Int(0x263A), "\u263A"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatValues(c.format, {c.arg}), c.want) << c.format;
  }
}

TEST(FormatTest, FloatsInShortestForm) {
  // E-notation starts at decimal exponent 6 or -5: 123456 and 0.0001 print plainly, 1234567 and
  // 0.00001 do not. Exponents keep at least two digits, -0 keeps its sign and infinities are
  // signed.
  const std::pair<double, const char*> cases[] = {
      {123456, "123456"},
      {1234567, "1.234567e+06"},
      {0.0001, "0.0001"},
      {0.00001, "1e-05"},
      {1e21, "1e+21"},
      {-0.0, "-0"},
      {0, "0"},
      {0.1, "0.1"},
      {1.0 / 3, "0.3333333333333333"},
      {-2.5e-7, "-2.5e-07"},
      {1e100, "1e+100"},
      {std::numeric_limits<double>::infinity(), "+Inf"},
      {-std::numeric_limits<double>::infinity(), "-Inf"},
      {std::nan(""), "NaN"},
  };
  for (const auto& [v, want] : cases) {
    // A bare double passed to Sprintf and the same value given to FormatFloatShortest must both
    // give the expected text.
    EXPECT_EQ(Sprintf("%v", v), want) << want;
    EXPECT_EQ(FormatFloatShortest(v), want);
  }
}

TEST(FormatTest, ArgumentMistakesArePrintedInPlace) {
  EXPECT_EQ(Sprintf("gateways/%s/reboot"), "gateways/%!s(MISSING)/reboot");
  // Leftover arguments follow the whole output as "%!(EXTRA type=value, ...)", one pair per
  // argument, with a const char* counting as string.
  EXPECT_EQ(Sprintf("a %s", "x", std::string("foo")), "a x%!(EXTRA string=foo)");
  EXPECT_EQ(Sprintf("a", 1, "b"), "a%!(EXTRA int=1, string=b)");
  EXPECT_EQ(Sprintf("100%%"), "100%");
  // A trailing "%" becomes "%!(NOVERB)", and an unknown verb such as "!" is shown with the
  // argument it consumed.
  EXPECT_EQ(Sprintf("trailing %"), "trailing %!(NOVERB)");
  EXPECT_EQ(Sprintf("%!", 1), "%!!(int=1)");
}

TEST(FormatTest, ListsMapsAndRecords) {
  std::vector<std::string> ab{"a", "b"};
  std::vector<std::string> empty;
  FmtValue absentList = ToFmt(empty);
  // isNil marks the list absent rather than empty: %v prints "[]" either way, but %#v gives
  // "[]string(nil)" against "[]string{}"; maps behave alike.
  absentList.isNil = true;
  std::map<std::string, std::string> m{{"b", "2"}, {"a", "1"}};
  FmtValue absentMap = ToFmt(std::map<std::string, std::string>{});
  absentMap.isNil = true;

  // %v prints record values in braces, %+v adds field names, and %#v adds the type and quotes
  // strings. A typed nil prints "<nil>" except under %#v, which writes "(*type)(nil)"; %T still
  // reports its type.
  const Case cases[] = {
      {"%v", ToFmt(ab), "[a b]"},
      {"%+v", ToFmt(ab), "[a b]"},
      {"%#v", ToFmt(ab), R"([]string{"a", "b"})"},
      {"%T", ToFmt(ab), "[]string"},
      {"%q", ToFmt(ab), R"(["a" "b"])"},
      {"%v", ToFmt(empty), "[]"},
      {"%#v", ToFmt(empty), "[]string{}"},
      {"%v", absentList, "[]"},
      {"%#v", absentList, "[]string(nil)"},
      {"%v", ToFmt(m), "map[a:1 b:2]"},
      {"%#v", ToFmt(m), R"(map[string]string{"a":"1", "b":"2"})"},
      {"%T", ToFmt(m), "map[string]string"},
      {"%v", absentMap, "map[]"},
      {"%#v", absentMap, "map[string]string(nil)"},
      {"%v", Ipv4(false), "{auto true}"},
      {"%+v", Ipv4(false), "{Method:auto MayFail:true}"},
      {"%#v", Ipv4(false), R"(configs.NMIPv4{Method:"auto", MayFail:true})"},
      {"%T", Ipv4(false), "configs.NMIPv4"},
      {"%v", Ipv4(true), "&{auto true}"},
      {"%+v", Ipv4(true), "&{Method:auto MayFail:true}"},
      {"%#v", Ipv4(true), R"(&configs.NMIPv4{Method:"auto", MayFail:true})"},
      {"%T", Ipv4(true), "*configs.NMIPv4"},
      {"%v", FmtValue::Nil("*configs.NMIPv4"), "<nil>"},
      {"%+v", FmtValue::Nil("*configs.NMIPv4"), "<nil>"},
      {"%#v", FmtValue::Nil("*configs.NMIPv4"), "(*configs.NMIPv4)(nil)"},
      {"%T", FmtValue::Nil("*configs.NMIPv4"), "*configs.NMIPv4"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatValues(c.format, {c.arg}), c.want) << c.format << " " << c.want;
  }
}

TEST(FormatTest, NestedRecordsAndNumericMapKeys) {
  FmtValue inner = FmtValue::Record("pkg.In", {"B", "C"}, {FmtValue::Str("b"), FmtValue::Str("c")});
  inner.isRef = true;  // nested references print without "&"
  FmtValue outer = FmtValue::Record("pkg.Out", {"A", "In"}, {FmtValue::Str("a"), inner});
  outer.isRef = true;
  EXPECT_EQ(FormatValues("%v", {outer}), "&{a {b c}}");
  EXPECT_EQ(FormatValues("%+v", {outer}), "&{A:a In:{B:b C:c}}");

  std::map<int, std::string> byNumber{{10, "x"}, {9, "y"}};
  // Integer keys order as numbers, 9 before 10, where text order would put "10" first.
  EXPECT_EQ(Sprintf("%v", byNumber), "map[9:y 10:x]");
}

TEST(FormatTest, SelfDescribingValues) {
  FmtValue gw = FmtValue::Record("model.Gateway", {"serial"}, {FmtValue::Str("X1")});
  // The stringer text stands in for %v, %+v and %s alike, but %#v ignores it and prints the
  // fields.
  gw.stringer = "<Gateway X1 (org)>";
  EXPECT_EQ(FormatValues("%v|%+v|%s", {gw, gw, gw}),
            "<Gateway X1 (org)>|<Gateway X1 (org)>|<Gateway X1 (org)>");
  EXPECT_EQ(FormatValues("%#v", {gw}), R"(model.Gateway{serial:"X1"})");

  auto err =
      shared::errors::Error::New("outer %s", "outer x").WithCause(shared::errors::Error("inner"));
  // An error and its cause are joined with ": " under %v and with a newline under %+v, while %s
  // shows only the outer message.
  EXPECT_EQ(Sprintf("%v", err), "outer x: inner");
  EXPECT_EQ(Sprintf("%+v", err), "outer x\ninner");
  EXPECT_EQ(Sprintf("%s", err), "outer x");
  EXPECT_EQ(Sprintf("[%v]", shared::errors::Error("plain")), "[plain]");
}

TEST(FormatTest, GenericContainersShowDynamicTypes) {
  // Under %#v each element of these generic containers names its own type: the inner list prints
  // "[]interface {}{...}" and the nil "interface {}(nil)", which %v prints as "<nil>".
  FmtValue list = FmtValue::List("[]interface {}", {FmtValue::Str("x"), FmtValue::Str("y")});
  FmtValue obj = FmtValue::Map("map[string]interface {}",
                               {FmtValue::Str("a"), FmtValue::Str("b"), FmtValue::Str("c")},
                               {FmtValue::Float(1), list, FmtValue::Nil("interface {}")});
  EXPECT_EQ(FormatValues("%v", {obj}), "map[a:1 b:[x y] c:<nil>]");
  EXPECT_EQ(
      FormatValues("%#v", {obj}),
      R"(map[string]interface {}{"a":1, "b":[]interface {}{"x", "y"}, "c":interface {}(nil)})");
}

TEST(FormatTest, OptionalIsAReference) {
  std::optional<std::string> none;
  std::optional<std::string> some = "x";
  // An optional counts as a pointer to its value type: when empty it is "<nil>" of type "*string";
  // when engaged, %v shows the held string with no "&".
  EXPECT_EQ(Sprintf("%v %T", none, none), "<nil> *string");
  EXPECT_EQ(Sprintf("%#v", none), "(*string)(nil)");
  EXPECT_EQ(Sprintf("%v", some), "x");
}

}  // namespace
}  // namespace norvik::platform
