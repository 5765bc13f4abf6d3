// The bundle and provisioning-token views, against texts written out by
// hand, and the cut of long bundle descriptions.
#include "cli/output/views_bundle.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cli/output/printer.h"
#include "platform/table.h"
#include "platform/writer.h"

namespace norvik::cli::output {
namespace {

using marshal::Bundle;
using shared::provision::TokenMarshal;

// Renders one view through the table printer and returns the text written.
std::string Render(const std::function<Status(tablePrinter&)>& view) {
  platform::StringWriter out;
  tablePrinter p = newTablePrinter(out);
  EXPECT_TRUE(view(p));
  return out.str();
}

// A fixture with two apps, each a name and a channel, and two tags, one with an empty value.
Bundle TwoAppBundle() {
  Bundle b;
  b.ID = "b1";
  b.Name = "default";
  b.Description = "Every gateway";
  b.Apps = {{"acme-hello-world", "stable"}, {"acme-metrics", "latest/edge"}};
  b.Tags = {{"tier", "standard", false}, {"empty", "", true}};
  b.OrganizationID = "org";
  return b;
}

TEST(BundleViewTest, SingleBundleShowsTagsAndAppsIndentedByATab) {
  // A blank line follows the description. Each tag prints as "key = value" and each app as
  // "name/channel", each on its own tab-indented line. An empty value leaves "= " with nothing
  // after it.
  EXPECT_EQ(Render([&](tablePrinter& p) { return p.printBundle(TwoAppBundle()); }),
            "Name: default\n"
            "Description: Every gateway\n\n"
            "Tags:\n\ttier = standard\n\tempty = \n"
            "Apps:\n\tacme-hello-world/stable\n\tacme-metrics/latest/edge\n");
}

TEST(BundleViewTest, BundleWithoutTagsOrAppsLeavesTheirLinesEmpty) {
  // The Tags and Apps headings are printed even with nothing under them, each followed by an empty
  // line.
  Bundle b;
  b.Name = "bare";
  EXPECT_EQ(Render([&](tablePrinter& p) { return p.printBundle(b); }),
            "Name: bare\nDescription: \n\nTags:\n\nApps:\n\n");
}

// The text the table writer makes of these cells (the layout itself is the
// table writer's and tested there).
std::string Table(std::vector<std::string> header, std::vector<std::vector<std::string>> rows) {
  platform::StringWriter out;
  platform::Table t(out);
  t.SetHeader(std::move(header));
  for (auto& r : rows) t.Append(std::move(r));
  // Expected text comes from the same table writer, so this test compares cell contents rather
  // than padding.
  return t.RenderToString();
}

TEST(BundleViewTest, ListHasOneRowPerBundleWithMultiLineCells) {
  Bundle second;
  second.Name = "kiosks";
  second.Description = std::string(70, 'd');
  second.Apps = {{"pos", "beta"}};
  marshal::BundlesList list{{TwoAppBundle(), second}};
  // Tags and apps are joined by newlines into one cell each. The 70-byte description becomes 64
  // bytes plus "...", and a bundle with no tags gets an empty cell.
  EXPECT_EQ(Render([&](tablePrinter& p) { return p.printBundlesList(list); }),
            Table({"Name", "Tags", "Apps", "Description"},
                  {{"default", "tier = standard\nempty = ",
                    "acme-hello-world/stable\nacme-metrics/latest/edge", "Every gateway"},
                   {"kiosks", "", "pos/beta", std::string(64, 'd') + "..."}}));
  // The layout, once by hand: tag and app lines stand under each other.
  EXPECT_EQ(Render([&](tablePrinter& p) { return p.printBundlesList({{TwoAppBundle()}}); }),
            "  NAME     TAGS             APPS                      DESCRIPTION    \n"
            "  default  tier = standard  acme-hello-world/stable   Every gateway  \n"
            "           empty =          acme-metrics/latest/edge                 \n");
}

TEST(BundleViewTest, EmptyListSaysSo) {
  // An empty list prints a message instead of a header.
  EXPECT_EQ(Render([](tablePrinter& p) { return p.printBundlesList({}); }), "No bundles found\n");
}

std::string Repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// The list cuts a description after 64 bytes, moving the cut back to the
// start of a character that byte 64 would split.
TEST(BundleViewTest, DescriptionCell) {
  const std::string a63(63, 'a');
  const std::string a62(62, 'a');
  const std::string a61(61, 'a');
  struct Case {
    std::string name;
    std::string description;
    std::string want;
  };
  // Worked cuts: in a62 plus é, the é ends at byte 64 and stays. In a63 plus é, the é spans bytes
  // 64–65 and goes, leaving 63. In a62 plus €, the € spans bytes 63–65 and goes, leaving 62.
  // Twenty-one € make 63 bytes, and the 22nd would cross 64. Text of 64 bytes or less gets no
  // "...".
  const std::vector<Case> cases = {
      {"empty", "", ""},
      {"ascii of 64 bytes is whole", std::string(64, 'x'), std::string(64, 'x')},
      {"ascii of 65 bytes is cut at 64", std::string(65, 'x'), std::string(64, 'x') + "..."},
      {"two-byte character ending at byte 64 stays", a62 + "\xC3\xA9" + "z", a62 + "\xC3\xA9..."},
      {"two-byte character across the cut goes", a63 + "\xC3\xA9", a63 + "..."},
      {"three-byte character across the cut goes, one byte in", a63 + "\xE2\x82\xAC", a63 + "..."},
      {"three-byte character across the cut goes, two bytes in", a62 + "\xE2\x82\xAC", a62 + "..."},
      {"four-byte character across the cut goes", a61 + "\xF0\x9F\x98\x80", a61 + "..."},
      {"four-byte character ending at byte 64 stays",
       std::string(60, 'a') + "\xF0\x9F\x98\x80" + "b",
       std::string(60, 'a') + "\xF0\x9F\x98\x80..."},
      {"two-byte text of exactly 64 bytes is whole", Repeat("\xC3\xA9", 32),
       Repeat("\xC3\xA9", 32)},
      {"two-byte text of 66 bytes keeps 32 characters", Repeat("\xC3\xA9", 33),
       Repeat("\xC3\xA9", 32) + "..."},
      {"three-byte text keeps the 21 whole characters", Repeat("\xE2\x82\xAC", 22),
       Repeat("\xE2\x82\xAC", 21) + "..."},
      {"stray continuation bytes are cut where they fall", a61 + "\x80\x80\x80\x80",
       a61 + "\x80\x80\x80..."},
      {"a lead byte too short to reach the cut is cut where it falls", a62 + "\xC3\xA9\x80\x80",
       a62 + "\xC3\xA9..."},
  };
  for (const auto& c : cases) {
    // The streamed name reports which case failed.
    EXPECT_EQ(bundleDescriptionCell(c.description), c.want) << c.name;
  }
}

TokenMarshal GatewayToken() {
  return TokenMarshal{"org-1",
                      "tok-1",
                      "gateway",
                      "C100AB2112-00005",
                      "2030-06-30T12:00:00Z",
                      "header.claims.signature"};
}

TEST(ProvisionTokenViewTest, SingleTokenWithAndWithoutSerial) {
  // Fields are tab-indented. The token text is printed only here, between the two marker lines.
  EXPECT_EQ(Render([](tablePrinter& p) { return p.printProvisionToken(GatewayToken()); }),
            "Provisioning Token Info:\n"
            "\tOrg: org-1\n"
            "\tScope: gateway\n"
            "\tSerial: C100AB2112-00005\n"
            "\tExpiration: 2030-06-30T12:00:00Z\n"
            "===== TOKEN =====\n"
            "header.claims.signature\n"
            "===== END TOKEN =====\n");
  TokenMarshal org = GatewayToken();
  org.Scope = "organization";
  org.Serial.clear();
  // An empty serial drops the Serial line rather than printing it blank.
  EXPECT_EQ(Render([&](tablePrinter& p) { return p.printProvisionToken(org); }),
            "Provisioning Token Info:\n"
            "\tOrg: org-1\n"
            "\tScope: organization\n"
            "\tExpiration: 2030-06-30T12:00:00Z\n"
            "===== TOKEN =====\n"
            "header.claims.signature\n"
            "===== END TOKEN =====\n");
}

TEST(ProvisionTokenViewTest, ListShowsNAForATokenWithoutSerialAndNeverTheTokenText) {
  TokenMarshal org = GatewayToken();
  org.ID = "tok-2";
  org.Scope = "organization";
  org.Serial.clear();
  shared::provision::TokenMarshalList list{{GatewayToken(), org}};
  const std::string text = Render([&](tablePrinter& p) { return p.printProvisionTokens(list); });
  // The list shows ID, scope, gateway and expiration, and never the org or the token text. An
  // empty serial shows as N/A.
  EXPECT_EQ(text,
            "  TOKEN ID  SCOPE         GATEWAY           EXPIRATION            \n"
            "  tok-1     gateway       C100AB2112-00005  2030-06-30T12:00:00Z  \n"
            "  tok-2     organization  N/A               2030-06-30T12:00:00Z  \n");
}

TEST(ProvisionTokenViewTest, EmptyListPrintsTheHeaderAlone) {
  // An empty token list prints only the header, with widths from the header words, unlike the
  // other lists' messages.
  EXPECT_EQ(Render([](tablePrinter& p) { return p.printProvisionTokens({}); }),
            "  TOKEN ID  SCOPE  GATEWAY  EXPIRATION  \n");
}

TEST(ProvisionTokenViewTest, JSONPrinterWritesTheRecordInOrderAndOmitsAnEmptySerial) {
  platform::StringWriter out;
  jsonPrinter p(out);
  TokenMarshal org = GatewayToken();
  org.Serial.clear();
  org.OrgID.clear();
  // Records come out in the same key order as ToJson. The second one lacks orgID and serial
  // because both are empty.
  ASSERT_TRUE(p.printProvisionTokens({{GatewayToken(), org}}));
  EXPECT_EQ(out.str(),
            R"({"tokens":[{"orgID":"org-1","tokenID":"tok-1","scope":"gateway",)"
            R"("serial":"C100AB2112-00005","expiration":"2030-06-30T12:00:00Z",)"
            R"("jwt":"header.claims.signature"},)"
            R"({"tokenID":"tok-1","scope":"gateway","expiration":"2030-06-30T12:00:00Z",)"
            R"("jwt":"header.claims.signature"}]})"
            "\n");
}

}  // namespace
}  // namespace norvik::cli::output
