// Text views of users and of the sites a user has access to.
#include "cli/output/printer.h"
#include "platform/format.h"

namespace norvik::cli::output {

using platform::Sprintf;

// Creation time and role are not shown.
Status tablePrinter::printUsers(const std::vector<marshal::User>& users) {
  if (users.empty()) return writer_.Write("No users found\n");
  table_.SetHeader({"Email", "Organization", "Organization ID"});
  for (const auto& user : users) {
    table_.Append({user.Email, user.OrganizationName, user.OrganizationID});
  }
  return table_.Render();
}

Status tablePrinter::printUserSitesList(const std::vector<std::string>& sites,
                                        const std::string& user) {
  if (sites.empty()) return writer_.Write(Sprintf("'%s' has access no 0 sites\n", user));
  std::string out = Sprintf("'%s' can access sites:\n", user);
  for (const auto& site : sites) out += Sprintf("- '%s'\n", site);
  return writer_.Write(out);
}

}  // namespace norvik::cli::output
