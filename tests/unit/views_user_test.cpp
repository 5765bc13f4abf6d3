// The user and user-site views, in text and in JSON.
#include <gtest/gtest.h>

#include <functional>

#include "cli/output/printer.h"
#include "platform/writer.h"

namespace norvik::cli::output {
namespace {

// What one printer operation writes with the text printer and with the JSON
// printer.
struct Printed {
  std::string text;
  std::string json;
};
// Print runs op twice, once against a text table printer and once against a JSON printer, each
// writing into its own StringWriter. A failed status is recorded as a test failure, but both
// outputs are still returned. Since op runs twice, it must give the same result on each call.
Printed Print(const std::function<Status(printer&)>& op) {
  Printed out;
  platform::StringWriter text;
  tablePrinter t = newTablePrinter(text);
  EXPECT_TRUE(op(t));
  platform::StringWriter json;
  jsonPrinter j(json);
  EXPECT_TRUE(op(j));
  return {text.str(), json.str()};
}

// Creation time and role are fixed, so only email and organization vary between users; the table
// shows neither of the fixed fields.
marshal::User User(std::string email, std::string org, std::string orgID) {
  marshal::User u;
  u.Email = std::move(email);
  u.CreationTime = "2024-01-10T09:00:00Z";
  u.OrganizationID = std::move(orgID);
  u.OrganizationName = std::move(org);
  u.Role = "admin";
  return u;
}

TEST(UsersViewTest, TableWithoutCreationTimeOrRole) {
  std::vector<marshal::User> users = {User("a@x.example", "R&D", "org-1"),
                                      User("longer.name@x.example", "", "org-22")};
  // The lambda captures users by reference, so both printer runs see the same two users.
  auto p = Print([&](printer& pr) { return pr.printUsers(users); });
  // The EMAIL column is as wide as the longest email (21 characters) plus a two-space gap, and
  // every cell, the last included, is padded with spaces. An empty organization name prints as
  // blanks.
  EXPECT_EQ(p.text,
            "  EMAIL                  ORGANIZATION  ORGANIZATION ID  \n"
            "  a@x.example            R&D           org-1            \n"
            "  longer.name@x.example                org-22           \n");
  // One line, the one key "users"; the empty organization name left out.
  EXPECT_EQ(p.json, R"({"users":[{"email":"a@x.example","creationTime":"2024-01-10T09:00:00Z",)"
                    R"("organization":"org-1","organizationName":"R\u0026D","role":"admin"},)"
                    R"({"email":"longer.name@x.example","creationTime":"2024-01-10T09:00:00Z",)"
                    R"("organization":"org-22","role":"admin"}]})"
                    "\n");
}

TEST(UsersViewTest, NoUsers) {
  // With no users, the text printer gives a message instead of a header row, while the JSON
  // printer still writes the "users" key with an empty array.
  auto p = Print([](printer& pr) { return pr.printUsers({}); });
  EXPECT_EQ(p.text, "No users found\n");
  EXPECT_EQ(p.json, "{\"users\":[]}\n");
}

TEST(UserSitesViewTest, TheUserAppearsInTheTextOnly) {
  auto p = Print([](printer& pr) { return pr.printUserSitesList({"Harbor", "Lab & Co"}, "a@x"); });
  EXPECT_EQ(p.text, "'a@x' can access sites:\n- 'Harbor'\n- 'Lab & Co'\n");
  EXPECT_EQ(p.json, "[\"Harbor\",\"Lab \\u0026 Co\"]\n");

  auto none = Print([](printer& pr) { return pr.printUserSitesList({}, "b@x"); });
  // The text for an empty list is matched word for word.
  EXPECT_EQ(none.text, "'b@x' has access no 0 sites\n");
  EXPECT_EQ(none.json, "[]\n");
}

}  // namespace
}  // namespace norvik::cli::output
