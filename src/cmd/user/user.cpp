// The user group: the organization's users, their roles, and the invitation
// and password-reset e-mails the service sends them.
#include "marshal/user.h"

#include "cli/halvora/call.h"
#include "cli/output/print.h"
#include "cmd/groups.h"
#include "platform/log.h"
#include "urls/catalogue.h"

namespace norvik::cmd::user {

namespace {

// The same flag name and help serve add and update, so both commands read the role the same way.
constexpr const char* kRoleFlag = "role";
constexpr const char* kRoleHelp = "User Role (required)";

// The request body: only the e-mail and, where given, the role.
marshal::User userRecord(const std::string& email, const std::string& role = "") {
  // Fields other than e-mail and role keep their defaults; invitation and password reset leave the
  // role empty.
  marshal::User user;
  user.Email = email;
  user.Role = role;
  return user;
}

// Add does not mark the role flag required, so an empty role may be sent here as an empty string.
Result<marshal::User> callAddUser(const std::string& email, const std::string& role) {
  auto url = urls::Users.Build();
  if (!url) return Fail(url.error());
  return cli::halvora::callAndDecode<marshal::User>(
      "POST", *url, cli::halvora::JSONBody(userRecord(email, role)));
}

// Update sends PUT to the collection URL; the user is identified by the e-mail in the body, not in
// the path.
Result<marshal::User> callUpdateUser(const std::string& email, const std::string& role) {
  auto url = urls::Users.Build();
  if (!url) return Fail(url.error());
  return cli::halvora::callAndDecode<marshal::User>(
      "PUT", *url, cli::halvora::JSONBody(userRecord(email, role)));
}

Result<std::vector<marshal::User>> callListUsers() {
  auto url = urls::Users.Build();
  if (!url) return Fail(url.error());
  // The answer is a wrapper; only its Users vector is moved out and returned.
  auto list = cli::halvora::callAndDecode<marshal::usersResponse>("GET", *url);
  if (!list) return Fail(list.error());
  return std::move(list->Users);
}

Result<marshal::User> callResendUserInvitation(const std::string& email) {
  auto url = urls::UsersResendinvitation.Build();
  if (!url) return Fail(url.error());
  // Only the e-mail is set in the body; the service picks the user by it.
  return cli::halvora::callAndDecode<marshal::User>("POST", *url,
                                                    cli::halvora::JSONBody(userRecord(email)));
}

Result<marshal::User> callResetUserPassword(const std::string& email) {
  auto url = urls::UsersResetpassword.Build();
  if (!url) return Fail(url.error());
  return cli::halvora::callAndDecode<marshal::User>("POST", *url,
                                                    cli::halvora::JSONBody(userRecord(email)));
}

// The user travels in the body of a DELETE of the whole collection, so an
// empty e-mail would leave the service nothing but the collection to act
// on: it is refused before anything is sent.
Result<int> callDeleteUser(const std::string& email) {
  if (email.empty()) return Fail("a user's e-mail address is required to delete the user");
  auto url = urls::Users.Build();
  if (!url) return Fail(url.error());
  auto resp = cli::halvora::call("DELETE", *url, cli::halvora::JSONBody(userRecord(email)));
  if (!resp) return Fail(resp.error());
  // The HTTP status of a successful call is returned; the delete command checks only success.
  return resp->status;
}

std::unique_ptr<cli::Command> newAddCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "add EMAIL --role ROLE";
  cmd->shortDesc = "Adds a new User";
  cmd->args = cli::ExactArgs(1);
  // Shorthand -r, default empty.
  cmd->StringFlag(kRoleFlag, 'r', "", kRoleHelp);
  cmd->run = [](cli::Command& self, const cli::Args& args) -> Status {
    auto user = callAddUser(args[0], self.GetString(kRoleFlag));
    if (!user) return Fail(user.error());
    // Printing comes first, and a print failure returns before the success message is logged.
    if (Status s = cli::output::PrintUsers({*user}); !s) return s;
    platform::log::Infof("User '%+v' successfully created", *user);
    return {};
  };
  return cmd;
}

std::unique_ptr<cli::Command> newUpdateCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "update EMAIL --role ROLE";
  cmd->shortDesc = "Updates a User's Role";
  cmd->args = cli::ExactArgs(1);
  cmd->StringFlag(kRoleFlag, 'r', "", kRoleHelp);
  // Update cannot run without --role, unlike add, whose role may be left empty.
  cmd->MarkFlagRequired(kRoleFlag);
  cmd->run = [](cli::Command& self, const cli::Args& args) -> Status {
    auto user = callUpdateUser(args[0], self.GetString(kRoleFlag));
    if (!user) return Fail(user.error());
    if (Status s = cli::output::PrintUsers({*user}); !s) return s;
    platform::log::Infof("User '%+v' successfully updated", *user);
    return {};
  };
  return cmd;
}

std::unique_ptr<cli::Command> newListCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "list";
  cmd->shortDesc = "Lists Users";
  cmd->run = [](cli::Command&, const cli::Args&) -> Status {
    auto users = callListUsers();
    if (!users) {
      // Only the error's message text is kept, wrapped with a prefix naming the list operation.
      return Failf("Error encountered while retrieving users - %s", users.error().Message());
    }
    return cli::output::PrintUsers(*users);
  };
  return cmd;
}

std::unique_ptr<cli::Command> newResendInviteCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "resendinvite EMAIL";
  cmd->shortDesc = "Initiates a resend of the User's invitation email";
  cmd->args = cli::ExactArgs(1);
  cmd->run = [](cli::Command&, const cli::Args& args) -> Status {
    auto user = callResendUserInvitation(args[0]);
    // The original error is wrapped into a new message that names the resend operation.
    if (!user) return Failf("couldn't resend user invitation: %v", user.error());
    return cli::output::PrintUsers({*user});
  };
  return cmd;
}

std::unique_ptr<cli::Command> newResetPasswordCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "resetpassword EMAIL";
  cmd->shortDesc = "Initiates password reset for a User";
  cmd->args = cli::ExactArgs(1);
  cmd->run = [](cli::Command&, const cli::Args& args) -> Status {
    auto user = callResetUserPassword(args[0]);
    // The original error is wrapped into a new message that names the reset operation.
    if (!user) return Failf("couldn't reset user password: %v", user.error());
    return cli::output::PrintUsers({*user});
  };
  return cmd;
}

std::unique_ptr<cli::Command> newDeleteCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "delete EMAIL";
  cmd->shortDesc = "Deletes a User";
  cmd->args = cli::ExactArgs(1);
  cmd->run = [](cli::Command&, const cli::Args& args) -> Status {
    auto status = callDeleteUser(args[0]);
    if (!status) return Fail(status.error());
    // The logged value is the positional e-mail, not a record from the service, since the DELETE's
    // answer is not decoded.
    platform::log::Infof("User '%+v' successfully deleted", args[0]);
    return {};
  };
  return cmd;
}

}  // namespace

// Attaches the six user subcommands to the user group, reachable also as u.
std::unique_ptr<cli::Command> NewCommand() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "user";
  cmd->aliases = {"u"};
  cmd->shortDesc = "Interact with Users";
  cmd->AddCommand(newAddCmd());
  cmd->AddCommand(newUpdateCmd());
  cmd->AddCommand(newListCmd());
  cmd->AddCommand(newResendInviteCmd());
  cmd->AddCommand(newResetPasswordCmd());
  cmd->AddCommand(newDeleteCmd());
  return cmd;
}

}  // namespace norvik::cmd::user
