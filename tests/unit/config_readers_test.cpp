/*
 * Tests ParseConfig, which turns the text of one ConfigFormat into ConfigEntries keyed by
 * lower-cased, dot-joined paths, and ConfigFormatForExtension, which picks a format from a file
 * extension. Parse expects success, ParseError returns the error text, and Text prints an entry or
 * a marker for a missing one. Errors are checked in full or by prefix, and each starts with the
 * format name and, where it has one, the line. The last test pins the nesting, value-count and
 * size limits.
 */
#include "platform/config_readers.h"

#include <gtest/gtest.h>

#include <string>

namespace norvik::platform {
namespace {

// Parses and expects success.
ConfigEntries Parse(ConfigFormat format, std::string_view text) {
  // A failure is recorded without stopping the test, and the parser's message is attached. An
  // empty map is returned so that the test's later checks still run.
  auto entries = ParseConfig(format, text);
  EXPECT_TRUE(entries.has_value()) << (entries ? "" : entries.error().Message());
  return entries ? *entries : ConfigEntries{};
}

// Parses and returns the error text ("" on success).
std::string ParseError(ConfigFormat format, std::string_view text) {
  auto entries = ParseConfig(format, text);
  return entries ? std::string() : entries.error().Message();
}

// "<absent>" keeps a missing key apart from a key whose value is the empty string.
std::string Text(const ConfigEntries& entries, const std::string& key) {
  auto it = entries.find(key);
  return it == entries.end() ? "<absent>" : it->second.ToString();
}

// Extensions are matched regardless of case, so "YML" gives Yaml. Unknown extensions and the empty
// one give nullopt.
TEST(ConfigReadersTest, ExtensionsSelectFormats) {
  struct Case {
    const char* ext;
    std::optional<ConfigFormat> want;
  } cases[] = {
      {"json", ConfigFormat::Json},
      {"toml", ConfigFormat::Toml},
      {"yaml", ConfigFormat::Yaml},
      {"YML", ConfigFormat::Yaml},
      {"properties", ConfigFormat::Properties},
      {"props", ConfigFormat::Properties},
      {"prop", ConfigFormat::Properties},
      {"hcl", ConfigFormat::Hcl},
      {"tfvars", ConfigFormat::Hcl},
      {"dotenv", ConfigFormat::Dotenv},
      {"env", ConfigFormat::Dotenv},
      {"ini", ConfigFormat::Ini},
      {"xml", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ConfigFormatForExtension(c.ext), c.want) << c.ext;
}

// Floats print in their shortest form, so 1000000.0 becomes "1e+06". Null prints "<nil>", and
// lists print in brackets separated by spaces. Maps print sorted by key: {"b","a"} gives "map[a:1
// b:x]".
TEST(ConfigReadersTest, ValueTextForms) {
  struct Case {
    ConfigValue value;
    const char* want;
  } cases[] = {
      {"text", "text"},
      {std::int64_t{-42}, "-42"},
      {2.5, "2.5"},
      {1000000.0, "1e+06"},
      {true, "true"},
      {ConfigValue(), "<nil>"},
      {ConfigValue::List({"a", 1, ConfigValue::List({})}), "[a 1 []]"},
      {ConfigValue::Map({{"b", "x"}, {"a", 1}}), "map[a:1 b:x]"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value.ToString(), c.want);
}

// Nested objects are joined with dots and lower-cased ("A"."B"."C" becomes "a.b.c"). Arrays stay
// whole list values, even when they contain objects, and a null is kept as an entry. That gives
// three keys.
TEST(ConfigReadersTest, NestedObjectsFlattenToDottedLowerCaseKeys) {
  const char* json = R"({"A": {"B": {"C": 1}, "list": [1, {"x": 2}]}, "top": null})";
  ConfigEntries entries = Parse(ConfigFormat::Json, json);
  EXPECT_EQ(Text(entries, "a.b.c"), "1");
  EXPECT_EQ(Text(entries, "a.list"), "[1 map[x:2]]");
  EXPECT_EQ(Text(entries, "top"), "<nil>");
  EXPECT_EQ(entries.size(), 3U);

  ConfigEntries yaml = Parse(ConfigFormat::Yaml, "A:\n  B:\n    C: 1\n");
  EXPECT_EQ(Text(yaml, "a.b.c"), "1");
  // In TOML, [A.B] flattens the same way, and the [[items]] array of tables becomes one list of
  // maps.
  ConfigEntries toml = Parse(ConfigFormat::Toml, "[A.B]\nC = 1\n[[items]]\nx = 2\n");
  EXPECT_EQ(Text(toml, "a.b.c"), "1");
  EXPECT_EQ(Text(toml, "items"), "[map[x:2]]");
}

// "True" becomes a bool while the quoted 'true' stays a string. 0x1f is read as 31, 0o17 as 15 and
// 2.5e3 as 2500.0, and both "~" and an empty value become null. "yes" stays a string, as does
// "1.2.3".
TEST(ConfigReadersTest, YamlScalarsResolveLikeTheCoreSchema) {
  ConfigEntries e = Parse(ConfigFormat::Yaml,
                          "plainTrue: True\nquoted: 'true'\nint: -12\nhex: 0x1f\noctal: 0o17\n"
                          "float: 2.5e3\nnull1: ~\nnull2:\nword: yes\nversion: 1.2.3\n"
                          "big: 99999999999999999999\nstr: !!str 12\n");
  auto kind = [&](const char* key) { return e.at(key).kind(); };
  EXPECT_EQ(kind("plaintrue"), ConfigValue::Kind::Bool);
  EXPECT_EQ(kind("quoted"), ConfigValue::Kind::String);
  EXPECT_EQ(e.at("int").AsInt(), -12);
  EXPECT_EQ(e.at("hex").AsInt(), 31);
  EXPECT_EQ(e.at("octal").AsInt(), 15);
  EXPECT_EQ(e.at("float").AsFloat(), 2500.0);
  EXPECT_EQ(kind("null1"), ConfigValue::Kind::Null);
  EXPECT_EQ(kind("null2"), ConfigValue::Kind::Null);
  EXPECT_EQ(kind("word"), ConfigValue::Kind::String);
  EXPECT_EQ(e.at("version").AsText(), "1.2.3");
  // 99999999999999999999 does not fit in int64, so it comes back as a float instead of failing.
  EXPECT_EQ(kind("big"), ConfigValue::Kind::Float);
  // The !!str tag forces the number 12 to be a string.
  EXPECT_EQ(kind("str"), ConfigValue::Kind::String);
}

TEST(ConfigReadersTest, TomlKeepsTypesAndDates) {
  ConfigEntries e = Parse(ConfigFormat::Toml,
                          "n = 7\nf = 0.5\nb = false\ns = 'lit'\nd = 2024-04-11\n"
                          "dt = 2024-04-11T05:46:16Z\narr = [1, 2]\n");
  EXPECT_EQ(e.at("n"), ConfigValue(7));
  EXPECT_EQ(e.at("f"), ConfigValue(0.5));
  EXPECT_EQ(e.at("b"), ConfigValue(false));
  EXPECT_EQ(e.at("s"), ConfigValue("lit"));
  // TOML dates and date-times are kept as their literal text.
  EXPECT_EQ(e.at("d"), ConfigValue("2024-04-11"));
  EXPECT_EQ(e.at("dt"), ConfigValue("2024-04-11T05:46:16Z"));
  EXPECT_EQ(Text(e, "arr"), "[1 2]");
}

// Indented "#" and "!" lines are comments. The key ends at "=", ":" or whitespace. Leading blanks
// of the value are trimmed but trailing ones are kept, and a trailing backslash joins the next
// line with its indentation removed.
TEST(ConfigReadersTest, PropertiesSyntax) {
  ConfigEntries e = Parse(ConfigFormat::Properties,
                          "# comment\n"
                          "  ! another comment\n"
                          "a=1\n"
                          "b : two words  \n"
                          "c three\n"
                          "long = first \\\n"
                          "       second \\\n"
                          "   third\n"
                          "esc\\=key = tab\\there \\u00e9\\uD83D\\uDE00\n"
                          "even = ends with backslash\\\\\n"
                          "next = line\r\n"
                          "empty\n");
  EXPECT_EQ(Text(e, "a"), "1");
  EXPECT_EQ(Text(e, "b"), "two words  ");
  EXPECT_EQ(Text(e, "c"), "three");
  EXPECT_EQ(Text(e, "long"), "first second third");
  EXPECT_EQ(Text(e, "esc=key"), "tab\there \xC3\xA9\xF0\x9F\x98\x80");
  // An escaped backslash at the end of a line is a literal backslash, not a line continuation.
  EXPECT_EQ(Text(e, "even"), "ends with backslash\\");
  EXPECT_EQ(Text(e, "next"), "line");
  EXPECT_EQ(Text(e, "empty"), "");
  // Eight entries: comment lines add none, and "empty" counts even though it has no value.
  EXPECT_EQ(e.size(), 8U);
  EXPECT_EQ(ParseError(ConfigFormat::Properties, "a=1\nb=\\u12G4\n"),
            "properties: line 2: malformed \\uXXXX escape");
}

TEST(ConfigReadersTest, DotenvSyntax) {
  // Keys are lower-cased and a leading "export" is dropped, but "export=plain" is a key named
  // export. An unquoted value is trimmed, and " #" starts a comment while "a#b" keeps its "#".
  // Double quotes handle \" and \n and may span lines, while single quotes keep their text
  // literally.
  ConfigEntries e = Parse(ConfigFormat::Dotenv,
                          "# comment\n"
                          "export A=1\n"
                          "B = spaced value   # comment\n"
                          "C=\"double \\\"quoted\\\"\\nnext\" # comment\n"
                          "D='single $HOME \\n'\n"
                          "E=\"multi\nline\"\n"
                          "F=a#b\n"
                          "export=plain\n"
                          "G=\n");
  EXPECT_EQ(Text(e, "a"), "1");
  EXPECT_EQ(Text(e, "b"), "spaced value");
  EXPECT_EQ(Text(e, "c"), "double \"quoted\"\nnext");
  EXPECT_EQ(Text(e, "d"), "single $HOME \\n");
  EXPECT_EQ(Text(e, "e"), "multi\nline");
  EXPECT_EQ(Text(e, "f"), "a#b");
  EXPECT_EQ(Text(e, "export"), "plain");
  EXPECT_EQ(Text(e, "g"), "");

  // An unterminated quote is reported at the line where it opened, even though the text runs to
  // its end.
  struct Case {
    const char* text;
    const char* want;
  } errors[] = {
      {"A=1\nnot a pair\n", "dotenv: line 2: expected '=' after the variable name"},
      {"A=1\n=2\n", "dotenv: line 2: expected a variable name"},
      {"A=1\nB=\"open\nstill open\n", "dotenv: line 2: unterminated quoted value"},
      {"A='x' y\n", "dotenv: line 1: unexpected text after the value"},
  };
  for (const auto& c : errors) EXPECT_EQ(ParseError(ConfigFormat::Dotenv, c.text), c.want);
}

TEST(ConfigReadersTest, HclAttributes) {
  ConfigEntries e = Parse(ConfigFormat::Hcl,
                          "# comment\n"
                          "name = \"a \\\"b\\\" \\u00e9\"  // trailing\n"
                          "/* block\n comment */ count = -3\n"
                          "ratio = 1.5e2\n"
                          "on = true\n"
                          "nothing = null\n"
                          "\"quoted.key\" = \"${var.x}\"\n");
  EXPECT_EQ(e.at("name"), ConfigValue("a \"b\" \xC3\xA9"));
  EXPECT_EQ(e.at("count"), ConfigValue(-3));
  EXPECT_EQ(e.at("ratio"), ConfigValue(150.0));
  EXPECT_EQ(e.at("on"), ConfigValue(true));
  EXPECT_TRUE(e.at("nothing").IsNull());
  EXPECT_EQ(e.at("quoted.key"), ConfigValue("${var.x}"));

  struct Case {
    const char* text;
    const char* want;
  } errors[] = {
      {"a = 1\nblock {\n  b = 2\n}\n",
       "hcl: line 2: blocks are not supported; only name = value attributes are"},
      {"variable \"x\" {\n}\n",
       "hcl: line 1: blocks are not supported; only name = value attributes are"},
      {"a = [1, 2]\n", "hcl: line 1: only strings, numbers and booleans are supported as values"},
      {"a = b.c\n", "hcl: line 1: only strings, numbers and booleans are supported as values"},
      {"a = \"open\nb = 1\n", "hcl: line 1: unterminated string"},
      {"a = 1 b = 2\n", "hcl: line 1: expected the end of the line after the value"},
      {"\n\na 1\n", "hcl: line 3: expected '=' after the name"},
      {"/* never closed\n", "hcl: line 1: unterminated comment"},
  };
  for (const auto& c : errors) EXPECT_EQ(ParseError(ConfigFormat::Hcl, c.text), c.want);
}

TEST(ConfigReadersTest, IniSections) {
  // Keys before any section are top-level, and section names are lower-cased and used as a key
  // prefix. "; ..." is cut from the value, and an indented line continues the previous value after
  // a newline.
  ConfigEntries e = Parse(ConfigFormat::Ini,
                          "top = 1\n# comment\n[Server]\nHost = example ; inline comment\n"
                          "multi = first\n  second\n[other]\nhost = b\n");
  EXPECT_EQ(Text(e, "top"), "1");
  EXPECT_EQ(Text(e, "server.host"), "example");
  EXPECT_EQ(Text(e, "server.multi"), "first\nsecond");
  EXPECT_EQ(Text(e, "other.host"), "b");

  // An unclosed "[" fails at its own line, without further detail.
  EXPECT_EQ(ParseError(ConfigFormat::Ini, "a = 1\n[broken\nb = 2\n"), "ini: parse error at line 2");
  // A 300-byte value makes the line longer than the 198-byte limit.
  EXPECT_EQ(ParseError(ConfigFormat::Ini, "a = 1\nb = " + std::string(300, 'x') + "\n"),
            "ini: line 2 is longer than 198 bytes");
}

// Only prefixes are checked because the rest of each message comes from the parser. JSON's
// trailing comma is reported at the closing brace, and YAML's unclosed list one line past the
// text. A top level that is not an object is rejected.
TEST(ConfigReadersTest, SyntaxErrorsNameTheLine) {
  struct Case {
    ConfigFormat format;
    const char* text;
    const char* prefix;
  } cases[] = {
      {ConfigFormat::Json, "{\n  \"a\": 1,\n}", "json: parse error at line 3, column 1:"},
      {ConfigFormat::Yaml, "a: 1\nb: [x\n", "yaml: error at line 3, column 1:"},
      {ConfigFormat::Toml, "a = 1\nb = = 2\n", "toml: parse error at line 2, column 5:"},
      {ConfigFormat::Json, "[1, 2]", "json: the top level must be an object"},
      {ConfigFormat::Yaml, "just text", "yaml: the top level must be an object"},
  };
  for (const auto& c : cases) {
    std::string err = ParseError(c.format, c.text);
    EXPECT_TRUE(err.starts_with(c.prefix)) << err;
  }
}

TEST(ConfigReadersTest, EmptyFilesHaveNoEntries) {
  // Empty text gives no entries in every format except JSON.
  for (auto format : {ConfigFormat::Yaml, ConfigFormat::Toml, ConfigFormat::Properties,
                      ConfigFormat::Hcl, ConfigFormat::Dotenv, ConfigFormat::Ini}) {
    EXPECT_TRUE(Parse(format, "").empty());
  }
  // For JSON, empty text is not a document, so it is an error.
  EXPECT_FALSE(ParseError(ConfigFormat::Json, "").empty());
}

TEST(ConfigReadersTest, HostileInputIsBounded) {
  // 200 nested arrays and 100 nested objects are both deeper than the 64-level limit.
  const std::string deepJson = std::string(200, '[') + std::string(200, ']');
  const std::string deepObject = [] {
    std::string s;
    for (int i = 0; i < 100; ++i) s += "{\"a\":";
    s += "1";
    s += std::string(100, '}');
    return s;
  }();
  std::string deepYaml;
  // Line i is indented i spaces, so the mapping is 100 levels deep.
  for (int i = 0; i < 100; ++i) deepYaml += std::string(static_cast<std::size_t>(i), ' ') + "a:\n";
  // Nine levels of aliases, each repeating the one before ten times: 10^9
  // values if expanded.
  std::string bomb = "a0: &a0 [x, x, x, x, x, x, x, x, x, x]\n";
  // Each aN lists ten references to the one before it, so only a count of the expanded values,
  // capped at 100000, stops this case.
  for (int i = 1; i < 10; ++i) {
    std::string prev = "*a" + std::to_string(i - 1);
    bomb += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " [";
    for (int k = 0; k < 10; ++k) bomb += (k ? ", " : "") + prev;
    bomb += "]\n";
  }
  // One "x" plus 100 ".x" parts is a dotted key 101 levels deep.
  std::string deepDotted = "x";
  for (int i = 0; i < 100; ++i) deepDotted += ".x";
  deepDotted += " = 1\n";

  struct Case {
    ConfigFormat format;
    std::string text;
    const char* want;
  } cases[] = {
      {ConfigFormat::Json, "{\"a\": " + deepJson + "}", "json: values nest deeper than 64 levels"},
      {ConfigFormat::Json, deepObject, "json: values nest deeper than 64 levels"},
      {ConfigFormat::Yaml, deepYaml, "yaml: values nest deeper than 64 levels"},
      {ConfigFormat::Yaml, bomb, "yaml: more than 100000 values"},
      {ConfigFormat::Yaml, "a: &x [*x]\n", "yaml: values nest deeper than 64 levels"},
      {ConfigFormat::Toml, deepDotted, "toml: values nest deeper than 64 levels"},
      {ConfigFormat::Properties, std::string(kMaxConfigBytes + 1, 'a'),
       "the file is larger than 1048576 bytes"},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseError(c.format, c.text), c.want);
}

}  // namespace
}  // namespace norvik::platform
