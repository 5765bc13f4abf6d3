// The store's multipart reader: what it makes of a form, whatever pieces the
// body arrives in, and which bodies it refuses.
#include "sim/multipart.h"

#include <gtest/gtest.h>

namespace norvik::sim {
namespace {

// Every body here is built on this boundary, so a delimiter line reads "--b0undary" and the
// closing one "--b0undary--".
const std::string kBoundary = "b0undary";

// Builds a complete one-part form whose field is named "binary". The line end before the closing
// delimiter belongs to the delimiter, not the content, so FileForm("") gives a part of size 0.
std::string FileForm(const std::string& content, const std::string& fileName = "app.snap") {
  return "--" + kBoundary +
         "\r\n"
         "Content-Disposition: form-data; name=\"binary\"; filename=\"" +
         fileName +
         "\"\r\n"
         "Content-Type: application/octet-stream\r\n\r\n" +
         content + "\r\n--" + kBoundary + "--\r\n";
}

// Feeds the body in pieces of `piece` bytes.
Result<std::vector<FormPart>> Read(const std::string& body, std::size_t piece,
                                   MultipartReader::Limits limits = {}) {
  // An empty body makes no Feed call and goes straight to Finish. substr clamps the last piece, so
  // a 10-byte body in pieces of 4 arrives as 4, 4 and 2 bytes.
  MultipartReader reader(kBoundary, limits);
  for (std::size_t at = 0; at < body.size(); at += piece) {
    // The first refused piece ends the read without calling Finish, and its error becomes the
    // result.
    if (Status fed = reader.Feed(std::string_view(body).substr(at, piece)); !fed) {
      return Fail(fed.error());
    }
  }
  return reader.Finish();
}

TEST(MultipartReaderTest, TheSamePartsWhateverThePieces) {
  // Content that holds the boundary's start, line ends and dashes, but never
  // the whole delimiter.
  std::string content = "\r\n--b0undar\r\n-\r\n--\r--b0und" + std::string(300, 'x') + "\r";
  // Besides the awkward content, the body has a preamble and an epilogue, two spaces after the
  // second delimiter, header names in lower and upper case, and a filename with backslash-escaped
  // quotes.
  std::string body =
      "preamble that is ignored\r\n--" + kBoundary +
      "\r\n"
      "Content-Disposition: form-data; name=\"note\"\r\n\r\n"
      "hello\r\n--" +
      kBoundary + "  \r\n" +
      "content-disposition: form-data; name=\"binary\"; filename=\"a \\\"q\\\".snap\"\r\n"
      "CONTENT-TYPE: application/octet-stream\r\n\r\n" +
      content + "\r\n--" + kBoundary + "--\r\nepilogue, ignored too";
  // Pieces of 1 and 2 bytes split every delimiter and line end, 7 and 13 cut at shifting offsets,
  // and body.size() feeds the body in one call; each must give the same two parts.
  for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{13},
                            std::size_t{64}, body.size()}) {
    auto parts = Read(body, piece);
    ASSERT_TRUE(parts.has_value()) << piece << ": " << parts.error().Message();
    ASSERT_EQ(parts->size(), 2u);
    EXPECT_EQ((*parts)[0].name, "note");
    EXPECT_FALSE((*parts)[0].fileName.has_value());
    EXPECT_EQ((*parts)[0].head, "hello");
    EXPECT_EQ((*parts)[1].name, "binary");
    EXPECT_EQ((*parts)[1].fileName, "a \"q\".snap");
    EXPECT_EQ((*parts)[1].contentType, "application/octet-stream");
    EXPECT_EQ((*parts)[1].head, content);
    // size counts every content byte: here 26 + 300 + 1 = 327.
    EXPECT_EQ((*parts)[1].size, content.size());
  }
}

TEST(MultipartReaderTest, KeepsOnlyTheHeadOfALargePart) {
  std::string content(100'000, 'z');
  content[99'999] = 'e';
  MultipartReader::Limits limits;
  // With keptBytes 10, head keeps only the first 10 bytes while size still counts all 100 000. The
  // 'e' in the last byte lies outside the head, so a head of ten 'z' shows that the start is kept.
  limits.keptBytes = 10;
  auto parts = Read(FileForm(content), 4096, limits);
  ASSERT_TRUE(parts.has_value());
  EXPECT_EQ((*parts)[0].head, std::string(10, 'z'));
  EXPECT_EQ((*parts)[0].size, 100'000u);
}

TEST(MultipartReaderTest, EmptyContentAndAPartWithoutHeadersOtherThanItsName) {
  // Pieces of 3 bytes, and the content is empty, so the part's headers end right where the closing
  // delimiter's line end starts.
  auto parts = Read(FileForm(""), 3);
  ASSERT_TRUE(parts.has_value());
  EXPECT_EQ((*parts)[0].size, 0u);
  EXPECT_EQ((*parts)[0].head, "");
}

// name becomes the test's suffix through the naming lambda at the instantiation, and message is
// the exact error text expected.
struct Refused {
  std::string name;
  std::string body;
  std::string message;
};

class MultipartRefusalTest : public ::testing::TestWithParam<Refused> {};

TEST_P(MultipartRefusalTest, RefusesTheBody) {
  // The last piece size exceeds the body, so the whole body arrives in one Feed. The small limits
  // make the HeadersTooLong and TooManyParts bodies fail early.
  for (std::size_t piece : {std::size_t{1}, std::size_t{5}, GetParam().body.size() + 1}) {
    MultipartReader::Limits limits;
    limits.headerBytes = 200;
    limits.parts = 2;
    auto parts = Read(GetParam().body, piece, limits);
    ASSERT_FALSE(parts.has_value()) << piece;
    EXPECT_EQ(parts.error().Message(), GetParam().message) << piece;
  }
}

// Opens one part without closing the form. Cases that must fail on their headers append the
// closing delimiter themselves, so a missing end is not what gets reported.
std::string Part(const std::string& headers, const std::string& content) {
  return "--" + kBoundary + "\r\n" + headers + "\r\n\r\n" + content + "\r\n";
}

// Under the limits set in the test, a name of 300 'n' exceeds the 200 header bytes, and a third
// part exceeds the limit of 2, which the message names.
INSTANTIATE_TEST_SUITE_P(
    Bodies, MultipartRefusalTest,
    ::testing::Values(
        Refused{"Empty", "", "the form ends before its closing boundary"},
        Refused{"CutInsideTheContent", FileForm("abc").substr(0, 100),
                "the form ends before its closing boundary"},
        Refused{"NoClosingBoundary", Part("Content-Disposition: form-data; name=\"a\"", "x"),
                "the form ends before its closing boundary"},
        Refused{"BoundaryFollowedByText", "--" + kBoundary + "xyz\r\n",
                "a boundary is followed by neither a line end nor \"--\""},
        Refused{"HeaderWithoutColon",
                Part("Content-Disposition form-data", "x") + "--" + kBoundary + "--",
                "a malformed part header \"Content-Disposition form-data\""},
        Refused{"NotFormData",
                Part("Content-Disposition: attachment; name=\"a\"", "x") + "--" + kBoundary + "--",
                "a part's disposition \"attachment; name=\\\"a\\\"\" is not form-data"},
        Refused{"NoName", Part("Content-Type: text/plain", "x") + "--" + kBoundary + "--",
                "a part without a form-data name"},
        Refused{"UnclosedQuote",
                Part("Content-Disposition: form-data; name=\"a", "x") + "--" + kBoundary + "--",
                "an unclosed quoted parameter"},
        Refused{"HeadersTooLong",
                Part("Content-Disposition: form-data; name=\"" + std::string(300, 'n') + "\"", "x"),
                "a part's headers are too long"},
        Refused{"TooManyParts",
                Part("Content-Disposition: form-data; name=\"a\"", "1") +
                    Part("Content-Disposition: form-data; name=\"b\"", "2") +
                    Part("Content-Disposition: form-data; name=\"c\"", "3"),
                "more than 2 parts"}),
    [](const ::testing::TestParamInfo<Refused>& info) { return info.param.name; });

// Once Feed has refused, later Feed calls and Finish keep failing, even when what follows is a
// valid form.
TEST(MultipartReaderTest, AnErrorStaysTheAnswer) {
  MultipartReader reader(kBoundary);
  ASSERT_FALSE(reader.Feed("--" + kBoundary + "?\r\n").has_value());
  EXPECT_FALSE(reader.Feed(FileForm("x")).has_value());
  EXPECT_FALSE(reader.Finish().has_value());
}

TEST(FormBoundaryTest, ReadsTheParameter) {
  EXPECT_EQ(FormBoundary("multipart/form-data; boundary=abc").value_or(""), "abc");
  // Type, subtype and parameter name match whatever their case, a parameter may follow ';' without
  // a space, and a quoted value may hold spaces and ';'.
  EXPECT_EQ(FormBoundary("Multipart/Form-Data;charset=x; BOUNDARY=\"a b;c\"").value_or(""),
            "a b;c");
  for (const char* bad : {"multipart/mixed; boundary=abc", "multipart/form-data",
                          "multipart/form-data; boundary=", "application/octet-stream",
                          "multipart/form-data; charset=utf-8"}) {
    EXPECT_FALSE(FormBoundary(bad).has_value()) << bad;
  }
  EXPECT_FALSE(FormBoundary("multipart/form-data; boundary=" + std::string(71, 'b')).has_value());
}

}  // namespace
}  // namespace norvik::sim
