// The API-key views: where a key's secret is shown, and what stands in for a
// secret the service did not send.
#include <gtest/gtest.h>

#include <functional>

#include "cli/output/printer.h"
#include "platform/writer.h"

namespace norvik::cli::output {
namespace {

// Builds a key whose timestamps and organization are fixed, so only the token, the secret and the
// provisioner flag vary. Provisioner defaults to false.
marshal::APIKey Key(std::string token, std::string secret, bool provisioner = false) {
  marshal::APIKey k;
  k.Token = std::move(token);
  k.Secret = std::move(secret);
  k.Updated = "2024-01-16T00:00:00Z";
  k.Created = "2024-01-15T09:00:00Z";
  k.Provisioner = provisioner;
  k.OrganizationID = "org-1";
  return k;
}

// Renders through the table printer. EXPECT_TRUE relies on the returned Status testing true on
// success.
std::string Text(const std::function<Status(printer&)>& op) {
  platform::StringWriter out;
  tablePrinter p = newTablePrinter(out);
  EXPECT_TRUE(op(p));
  return out.str();
}

// Does the same through the JSON printer. Both helpers take the printer interface, so one lambda
// drives either format.
std::string JSON(const std::function<Status(printer&)>& op) {
  platform::StringWriter out;
  jsonPrinter p(out);
  EXPECT_TRUE(op(p));
  return out.str();
}

TEST(APIKeyViewTest, OneKey) {
  auto key = Key("tok-1", "s3cr3t");
  // The text view shows only Created, Token and Secret, leaving out Updated and the organization.
  EXPECT_EQ(Text([&](printer& p) { return p.printAPIKey(key); }),
            "Created: 2024-01-15T09:00:00Z\nToken: tok-1\nSecret: s3cr3t\n");
  // JSON keeps field order: token, secret, updated, created, then organization. A false
  // provisioner flag is dropped; it appears at 345 only when true. Each document ends with a
  // newline.
  EXPECT_EQ(JSON([&](printer& p) { return p.printAPIKey(key); }),
            R"({"token":"tok-1","secret":"s3cr3t","updated":"2024-01-16T00:00:00Z",)"
            R"("created":"2024-01-15T09:00:00Z","organization":"org-1"})"
            "\n");

  auto withheld = Key("tok-2", "", true);
  // In the text view, an empty secret is shown as <redacted>.
  EXPECT_EQ(Text([&](printer& p) { return p.printAPIKey(withheld); }),
            "Created: 2024-01-15T09:00:00Z\nToken: tok-2\nSecret: <redacted>\n");
  // JSON shows what came: the empty secret, and the provisioner mark.
  EXPECT_EQ(JSON([&](printer& p) { return p.printAPIKey(withheld); }),
            R"({"token":"tok-2","secret":"","updated":"2024-01-16T00:00:00Z",)"
            R"("created":"2024-01-15T09:00:00Z","provisioner":true,"organization":"org-1"})"
            "\n");
}

TEST(APIKeyViewTest, List) {
  marshal::APIKeysList list{{Key("tok-1", "s3cr3t"), Key("a-longer-token", "")}};
  // Each column is as wide as its widest cell plus two spaces, and every line starts with two
  // spaces. TOKEN takes 14 from "a-longer-token", and SECRET takes 10 from "<redacted>".
  EXPECT_EQ(Text([&](printer& p) { return p.printAPIKeysList(list); }),
            "  CREATED               TOKEN           SECRET      \n"
            "  2024-01-15T09:00:00Z  tok-1           s3cr3t      \n"
            "  2024-01-15T09:00:00Z  a-longer-token  <redacted>  \n");

  marshal::APIKeysList none;
  // The text view prints a message for no keys, while JSON at 359 writes an empty array.
  EXPECT_EQ(Text([&](printer& p) { return p.printAPIKeysList(none); }), "No API Keys found\n");
  EXPECT_EQ(JSON([&](printer& p) { return p.printAPIKeysList(none); }), "{\"apiKeys\":[]}\n");
}

}  // namespace
}  // namespace norvik::cli::output
