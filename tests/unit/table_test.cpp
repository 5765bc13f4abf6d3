/*
 * Tests Table, which lays out a header and rows as padded, left-aligned columns and writes them to
 * a Writer. Header texts are upper-cased and cleaned by FormatTableHeader, and column widths use
 * DisplayWidth rather than byte counts. The tests cover short and long rows, cells with several
 * lines, empty tables, a failed write and a large table.
 */
#include "platform/table.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/writer.h"

namespace norvik::platform {
namespace {

// A writer that counts its writes and can refuse them.
class CountingWriter final : public Writer {
 public:
  // Counts every call, even a refused one, and appends the bytes only when the write is accepted.
  Status Write(std::string_view bytes) override {
    ++writes;
    if (refuse) return Fail("write: broken pipe");
    text.append(bytes);
    return {};
  }
  int writes = 0;
  bool refuse = false;
  std::string text;
};

TEST(TableTest, HeaderAndRows) {
  CountingWriter out;
  Table table(out);
  // "Site_Name" becomes "SITE NAME". Each cell gets two spaces before it, is padded to its
  // column's widest text and is followed by two spaces; SERIAL is padded to the 8 columns of
  // "GW-10002".
  table.SetHeader({"Serial", "Site_Name", "Status"});
  table.Append({"GW-1", "north", "OK"});
  table.Append({"GW-10002", "s", "Warn"});
  ASSERT_TRUE(table.Render());
  // The whole table goes out in a single write.
  EXPECT_EQ(out.writes, 1);
  EXPECT_EQ(out.text,
            "  SERIAL    SITE NAME  STATUS  \n"
            "  GW-1      north      OK      \n"
            "  GW-10002  s          Warn    \n");
  // RenderToString builds the same text without touching the writer.
  EXPECT_EQ(table.RenderToString(), out.text);
}

TEST(TableTest, ShortRowsGetEmptyCells) {
  StringWriter out;
  Table table(out);
  table.SetHeader({"a", "b", "c"});
  table.Append({"1"});
  table.Append({});
  table.Append({"1", "2", "3", "extra"});
  // Missing cells are empty, and the extra cell adds a fourth, header-less column. For the row
  // {"1"}, the 15 spaces are 2 + B's 1 + 2 + C's 1 + 2 + 5 for the extra column + 2.
  ASSERT_TRUE(table.Render());
  // Four columns, the last as wide as "extra".
  EXPECT_EQ(out.str(), "  A  B  C" + std::string(9, ' ') + "\n" + "  1" + std::string(15, ' ') +
                           "\n" + std::string(18, ' ') + "\n" + "  1  2  3  extra  \n");
}

TEST(TableTest, MultiLineCells) {
  StringWriter out;
  Table table(out);
  table.SetHeader({"Name", "Interfaces", "Ok"});
  // The trailing newline gives this cell a third, empty line, so the row takes three output lines
  // and every other cell is blank below its first line.
  table.Append({"gw", "eth0\nwlan0\n", "yes"});
  table.Append({"two\nlines", "x", "no"});
  ASSERT_TRUE(table.Render());
  EXPECT_EQ(out.str(),
            "  NAME   INTERFACES  OK   \n"
            "  gw     eth0        yes  \n"
            "         wlan0            \n"
            "                          \n"
            "  two    x           no   \n"
            "  lines                   \n");
}

TEST(TableTest, WideAndCombiningCharacters) {
  StringWriter out;
  Table table(out);
  table.SetHeader({"Name", "Id"});
  // Columns are padded by display width: NAME is 5 wide because of "abcde", so "日本" takes one
  // space of padding and the combining sequence takes two.
  table.Append({"日本", "1"});                // two wide characters: 4 columns
  table.Append({"e\xCC\x81t\xC3\xA9", "2"});  // e + combining acute, t, é: 3 columns
  table.Append({"abcde", "3"});
  ASSERT_TRUE(table.Render());
  EXPECT_EQ(out.str(),
            "  NAME   ID  \n"
            "  日本   1   \n"
            "  e\xCC\x81t\xC3\xA9    2   \n"
            "  abcde  3   \n");
}

TEST(TableTest, DisplayWidth) {
  struct Case {
    const char* text;
    std::size_t want;
  } cases[] = {
      {"", 0},     {"abc", 3}, {"日本", 4}, {"e\xCC\x81", 1}, {"\xEF\xBC\xA1", 2},  // full-width A
      {"\xFF", 1},                                                                  // not UTF-8
      {"a\tb", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(DisplayWidth(c.text), c.want) << c.text;
}

TEST(TableTest, HeaderTexts) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"Update_Available", "UPDATE AVAILABLE"},
      {"v1.2", "V1.2"},
      {"a.b", "A B"},
      {"1.x", "1 X"},
      {"x.1", "X 1"},
      {"1 . 2", "1 . 2"},
      {".5", ".5"},
      {"a.", "A"},
      {"  padded_ ", "PADDED"},
      {"_lead", "LEAD"},
      {"métrica_ñ", "MÉTRICA Ñ"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatTableHeader(c.in), c.want) << c.in;
}

TEST(TableTest, UpperCaseKeepsEverythingButTheLetterCase) {
  EXPECT_EQ(UpperCase("site_a.b métrica ñ"), "SITE_A.B MÉTRICA Ñ");
  EXPECT_EQ(UpperCase(" x "), " X ");
  // The invalid byte is not kept; the expected output has a three-byte sequence in its place.
  EXPECT_EQ(UpperCase("a\xff"
                      "b"),
            "A\xEF\xBF\xBD"
            "B");
}

TEST(TableTest, EmptyTables) {
  CountingWriter out;
  Table empty(out);
  // A table with neither header nor rows renders nothing and never calls the writer.
  ASSERT_TRUE(empty.Render());
  EXPECT_EQ(out.writes, 0);
  EXPECT_EQ(empty.RenderToString(), "");

  Table headerOnly(out);
  headerOnly.SetHeader({"Tag", "Value"});
  EXPECT_EQ(headerOnly.RenderToString(), "  TAG  VALUE  \n");

  // Without a header, rows are laid out the same way and no header line is written.
  Table noHeader(out);
  noHeader.Append({"k", "value"});
  noHeader.Append({"key", "v"});
  EXPECT_EQ(noHeader.RenderToString(),
            "  k    value  \n"
            "  key  v      \n");
}

TEST(TableTest, RefusedWriteIsReported) {
  CountingWriter out;
  out.refuse = true;
  // The writer's error comes back from Render unchanged.
  Table table(out);
  table.Append({"x"});
  auto st = table.Render();
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().Message(), "write: broken pipe");
}

TEST(TableTest, ManyRows) {
  StringWriter out;
  Table table(out);
  table.SetHeader({"n", "name"});
  constexpr int kRows = 100000;
  for (int i = 0; i < kRows; ++i) table.Append({std::to_string(i), "gateway"});
  ASSERT_TRUE(table.Render());
  const std::string& text = out.str();
  // Every line is as wide as the widest: 2 + 5 + 2 + 7 + 2 + line break.
  EXPECT_EQ(text.size(), static_cast<std::size_t>(kRows + 1) * 19);
  // The header pads "N" to the 5 columns of "99999", the widest number.
  EXPECT_EQ(text.substr(0, 19), "  N      NAME     \n");
  EXPECT_EQ(text.substr(text.size() - 19), "  99999  gateway  \n");
}

}  // namespace
}  // namespace norvik::platform
