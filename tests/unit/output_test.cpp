/*
 * Tests the CLI output layer: API error texts built from HTTP responses, escaping of control
 * characters in text from the server, pluralize, the JSON printer, and the Print* views. The views
 * follow the global SetJSON switch and the SetOutputStream target. Those settings are
 * process-wide, so each test that changes them ends by restoring text mode and standard output.
 * Otherwise later tests would print in JSON or into a writer that no longer exists.
 */
#include "cli/output/output.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "cli/output/errors.h"
#include "cli/output/print.h"
#include "cli/output/printer.h"

namespace norvik::cli::output {
namespace {

using ::testing::HasSubstr;

// Builds a response with a fixed URL so that parsing-error texts are predictable.
platform::http::Response Answer(int status, std::string statusText, std::string body) {
  platform::http::Response r;
  r.status = status;
  r.statusText = std::move(statusText);
  r.body = std::move(body);
  r.url = "https://api.example.com/v1/gateways/X";
  return r;
}

TEST(OutputTest, APIErrorTexts) {
  // The body is trimmed of surrounding whitespace and shown as it is. A body that is only
  // whitespace falls back to the status code and status text.
  EXPECT_EQ(APIError(Answer(404, "404 Not Found", "\n {\"error\":\"no\"}  \n")).Message(),
            "API Error - {\"error\":\"no\"}");
  EXPECT_EQ(APIError(Answer(500, "500 Internal Server Error", " \r\n")).Message(),
            "API Error - Status: 500, Message: 500 Internal Server Error");
  // The parsing error names the URL and the raw body. The wrapped cause "bad" does not appear in
  // the message.
  EXPECT_EQ(NewParsingError(Answer(200, "200 OK", "<html>"), Error("bad")).Message(),
            "couldn't understand response from server: https://api.example.com/v1/gateways/X - "
            "response: <html>");
}

TEST(OutputTest, ServiceTextIsDefanged) {
  // Tabs, newlines and non-ASCII letters pass through unchanged.
  EXPECT_EQ(EscapeControlCharacters("plain text, ünïcödé\tand\nlines"),
            "plain text, ünïcödé\tand\nlines");
  // ESC, BEL, CR and DEL become \xNN, so 0x7f counts as a control character too.
  EXPECT_EQ(EscapeControlCharacters("\x1b[31mred\x07\r\x7f"), "\\x1b[31mred\\x07\\x0d\\x7f");
  EXPECT_EQ(EscapeControlCharacters("a\xc2\x9b"
                                    "31m"),
            "a\\u009b31m");
  // APIError applies the same escaping to the response body.
  EXPECT_EQ(APIError(Answer(400, "400 Bad Request", "\x1b]0;title\x07")).Message(),
            "API Error - \\x1b]0;title\\x07");
}

TEST(OutputTest, Pluralize) {
  EXPECT_EQ(pluralize("gateway", 0), "0 gateways");
  EXPECT_EQ(pluralize("gateway", 1), "1 gateway");
  EXPECT_EQ(pluralize("site", 2), "2 sites");
}

// A record whose encoding can fail: JSON has no NaN.
struct Sample {
  // A double, so that NaN can make encoding fail.
  double Value = 0;
  std::string Text;
  static constexpr std::string_view kFmtPackage = "test";
  static constexpr std::string_view kFmtName = "Sample";
  // Maps the members to the JSON keys "value" and "text". The order of this tuple is the order of
  // the keys in the output.
  static constexpr auto kFields = std::tuple{platform::record::F("Value", "value", &Sample::Value),
                                             platform::record::F("Text", "text", &Sample::Text)};
};

// Every write fails, so the tests can check how errors reach the caller.
class RefusingWriter final : public platform::Writer {
 public:
  Status Write(std::string_view) override { return Fail("disk full"); }
};

TEST(OutputTest, JSONPrinter) {
  platform::StringWriter out;
  jsonPrinter p(out);
  EXPECT_TRUE(p.printObject(Sample{2.5, "a&b<c>"}));
  EXPECT_EQ(out.str(), "{\"value\":2.5,\"text\":\"a\\u0026b\\u003cc\\u003e\"}\n");

  platform::StringWriter indented;
  jsonPrinter r(indented);
  EXPECT_TRUE(r.printObjectIndented(Sample{1, "x"}));
  EXPECT_EQ(indented.str(), "{\n  \"value\": 1,\n  \"text\": \"x\"\n}\n");
}

// A result that does not reach the stream fails the print, with the
// printer's message, and nothing half-done is written.
TEST(OutputTest, PrintingFailuresComeBackAsTheStatus) {
  platform::StringWriter bad;
  jsonPrinter q(bad);
  // NaN cannot be encoded. Encoding finishes before anything is written, so the stream stays
  // empty.
  Status unencodable = q.printObject(Sample{std::numeric_limits<double>::quiet_NaN(), ""});
  ASSERT_FALSE(unencodable);
  EXPECT_THAT(unencodable.error().Message(),
              ::testing::StartsWith("Could not print object in JSON format: "));
  EXPECT_EQ(bad.str(), "");

  marshal::WhoAmI who{"api-key", "Demo Org", "org-1", "admin", {"read"}};
  marshal::TagsList none;
  RefusingWriter refusing;
  // Swaps the global stream; it is restored at the end of the test.
  SetOutputStream(refusing);
  for (bool json : {false, true}) {
    SCOPED_TRACE(json ? "JSON" : "text");
    SetJSON(json);
    // A view that writes its lines, one that renders a table, and the JSON
    // printer's line.
    for (Status s : {PrintWhoAmIResponse(who), PrintTagsList(none), PrintTag(marshal::Tag{})}) {
      ASSERT_FALSE(s);
      EXPECT_EQ(s.error().Message(), "Could not write to writer. Error: disk full");
    }
  }
  SetJSON(false);
  SetOutputStream(platform::StandardOutput());
}

// A result large enough to be encoded in pieces reaches the stream as the
// same bytes as its whole encoding, in one write; a stream that refuses a
// piece fails the print once, and nothing after the refused piece is written.
TEST(OutputTest, LargeJSONGoesOutInPiecesInOneWrite) {
  // Counts WritePieces calls and pieces, then defers to the base WritePieces, which passes each
  // piece to Write. With refuseAfter at 1, the first Write sees writes 0 and succeeds. The second
  // sees 1, fails, and leaves writes at 2.
  struct Recording final : platform::Writer {
    Status Write(std::string_view bytes) override {
      if (refuseAfter >= 0 && writes++ >= refuseAfter) return Fail("disk full");
      text.append(bytes);
      return {};
    }
    Status WritePieces(std::span<const std::string> pieces) override {
      ++calls;
      count += pieces.size();
      return Writer::WritePieces(pieces);
    }
    std::string text;
    int refuseAfter = -1;
    int writes = 0;
    int calls = 0;
    std::size_t count = 0;
  };
  // 400000 elements push the encoding above the 8 MiB asserted below, which this test needs so
  // that the output is produced in pieces.
  std::vector<Sample> large(400000, Sample{0.25, "piece & piece"});
  const std::string whole = *platform::record::TryToJson(large);
  ASSERT_GT(whole.size(), std::size_t{8} << 20);

  Recording out;
  jsonPrinter p(out);
  ASSERT_TRUE(p.printObject(large));
  EXPECT_EQ(out.calls, 1);
  EXPECT_GT(out.count, 1u);
  // One WritePieces call, several pieces, and exactly the bytes of the whole encoding plus the
  // newline.
  EXPECT_TRUE(out.text == whole + "\n") << "the bytes differ";

  Recording refusing;
  refusing.refuseAfter = 1;
  jsonPrinter q(refusing);
  Status s = q.printObject(large);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().Message(), "Could not write to writer. Error: disk full");
  EXPECT_EQ(refusing.calls, 1);
  // writes equal to 2 means the first piece was written, the second was refused, and Write was not
  // called again.
  EXPECT_EQ(refusing.writes, 2);
  EXPECT_TRUE(whole.starts_with(refusing.text));
  EXPECT_LT(refusing.text.size(), whole.size());
}

TEST(OutputTest, PrintFollowsTheSwitchAndTheStream) {
  marshal::WhoAmI who{"api-key", "Demo Org", "org-1", "admin", {"read"}};
  platform::StringWriter out;
  SetOutputStream(out);
  SetJSON(false);
  EXPECT_TRUE(PrintWhoAmIResponse(who));
  // Text mode renders a padded two-column table with a header row.
  EXPECT_EQ(out.str(), "  AUTHENTICATED BY  ORGANIZATION  \n  api-key           Demo Org      \n");

  platform::StringWriter json;
  SetOutputStream(json);
  SetJSON(true);
  EXPECT_TRUE(PrintWhoAmIResponse(who));
  EXPECT_EQ(json.str(),
            "{\"authenticatedBy\":\"api-key\",\"organizationName\":\"Demo Org\",\"organization\":"
            "\"org-1\",\"role\":\"admin\",\"permissions\":[\"read\"]}\n");

  // A discarding stream lets the print succeed while dropping the output.
  SetOutputStream(DiscardStream());
  EXPECT_TRUE(PrintWhoAmIResponse(who));
  SetJSON(false);
  SetOutputStream(platform::StandardOutput());
}

}  // namespace
}  // namespace norvik::cli::output
