// The organization's users and their site access. Users are kept by e-mail
// for the whole simulator; a caller sees and changes only those of its own
// organization, and changing them takes the "users:write" permission.
#include <algorithm>

#include "marshal/user.h"
#include "platform/format.h"
#include "platform/record.h"
#include "platform/time.h"
#include "sim/service.h"

namespace norvik::sim {
namespace {

using platform::Sprintf;

// The permission that every route here changing users or site access requires. Reading users and
// site access needs only credentials.
constexpr std::string_view kManageUsers = "users:write";

// Looks for an exact string match in the permission list. Routes pass ctx.caller->identity, which
// under impersonation is the impersonated user rather than the authenticated actor.
bool Has(const Identity& who, std::string_view permission) {
  return std::find(who.permissions.begin(), who.permissions.end(), permission) !=
         who.permissions.end();
}

Answer BadRequest(std::string_view message) { return Answer::Error(400, "bad_request", message); }

Answer Forbidden() {
  return Answer::Error(
      403, "forbidden",
      Sprintf("managing users requires the %s permission", std::string(kManageUsers)));
}

Answer NoSuchUser(const std::string& email) {
  return Answer::Error(404, "not_found", Sprintf("user %q not found", email));
}

// Gives the current time in UTC as RFC 3339 text, stored as a user's creation time.
std::string Now() { return platform::Time::Now().UTC().FormatRFC3339(); }

// An address with something on either side of one "@" and no white space or
// control characters.
bool PlausibleEmail(std::string_view email) {
  // For example, "a@b" passes, while "@b", "a@", "a@b@c" and "a b@c" fail. Bytes up to 0x20 (space
  // and controls) and 0x7F are refused; bytes above 0x7F pass.
  if (email.size() > 254) return false;
  const auto at = email.find('@');
  if (at == std::string_view::npos || at == 0 || at + 1 == email.size()) return false;
  if (email.find('@', at + 1) != std::string_view::npos) return false;
  return std::none_of(email.begin(), email.end(),
                      [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; });
}

// The user of that e-mail in the caller's organization, or null. Caller
// holds mu.
User* FindUser(State& s, const RouteContext& ctx, const std::string& email) {
  auto it = s.users.find(email);
  // A user of another organization is treated the same as an absent one, so every route below
  // answers 404 for it rather than 403.
  if (it == s.users.end() || it->second.organization != ctx.caller->identity.organization) {
    return nullptr;
  }
  return &it->second;
}

// The organization's name comes from State::OrganizationName, which is empty for an unknown id.
// The record carries no permissions, sites or mail counters.
marshal::User RecordOf(const State& s, const User& user) {
  marshal::User record;
  record.Email = user.email;
  record.CreationTime = user.creationTime;
  record.OrganizationID = user.organization;
  record.OrganizationName = s.OrganizationName(user.organization);
  record.Role = user.role;
  return record;
}

// The user record of a request body, with its e-mail checked.
std::expected<marshal::User, Answer> RequestedUser(const RouteContext& ctx) {
  // Checks only that the body parses and that the e-mail is present and plausible. Judging the
  // role is left to each route.
  auto request = platform::record::FromJson<marshal::User>(ctx.request.body);
  if (!request) return std::unexpected(BadRequest(request.error().Message()));
  if (request->Email.empty()) return std::unexpected(BadRequest("email is required"));
  if (!PlausibleEmail(request->Email)) {
    return std::unexpected(BadRequest(Sprintf("invalid email %q", request->Email)));
  }
  return *request;
}

Answer UnknownRole(const std::string& role) {
  return BadRequest(Sprintf("unknown role %q: must be %s or %s", role, std::string(kRoleAdmin),
                            std::string(kRoleUser)));
}

// The invitation and password-reset routes: the e-mail counted as sent.
Handler MailRoute(Service& service, int User::*counter) {
  // counter points to an int member of User, so one handler serves both mail routes. The user must
  // exist in the caller's organization. The answer is the user's record after the count went up.
  return [&service, counter](const RouteContext& ctx) {
    if (!Has(ctx.caller->identity, kManageUsers)) return Forbidden();
    auto request = RequestedUser(ctx);
    if (!request) return std::move(request.error());
    std::lock_guard lock(service.state().mu);
    User* user = FindUser(service.state(), ctx, request->Email);
    if (user == nullptr) return NoSuchUser(request->Email);
    ++(user->*counter);
    return Answer::Record(200, RecordOf(service.state(), *user));
  };
}

// The e-mail and site of a site-access change, both required.
std::expected<std::pair<std::string, std::string>, Answer> SiteAccessQuery(
    const RouteContext& ctx) {
  // A missing query parameter and an empty one are refused alike.
  std::string email = ctx.ClientQuery("email").value_or("");
  std::string site = ctx.ClientQuery("site").value_or("");
  if (email.empty()) return std::unexpected(BadRequest("email is required"));
  if (site.empty()) return std::unexpected(BadRequest("site is required"));
  return std::pair{std::move(email), std::move(site)};
}

}  // namespace

void AddUserRoutes(Router& router, Service& service) {
  router.Add("GET", "/v1/users", Access::Credentials, [&service](const RouteContext& ctx) {
    std::lock_guard lock(service.state().mu);
    const State& s = service.state();
    marshal::usersResponse list;
    // Walks every user of the simulator and keeps those of the caller's organization. The list
    // follows the order of s.users.
    for (const auto& [email, user] : s.users) {
      if (user.organization == ctx.caller->identity.organization) {
        list.Users.push_back(RecordOf(s, user));
      }
    }
    return Answer::Record(200, list);
  });

  router.Add("POST", "/v1/users", Access::Credentials, [&service](const RouteContext& ctx) {
    if (!Has(ctx.caller->identity, kManageUsers)) return Forbidden();
    auto request = RequestedUser(ctx);
    if (!request) return std::move(request.error());
    // The service gives a user without a role the plain user role.
    std::string role = request->Role.empty() ? std::string(kRoleUser) : request->Role;
    // The role is judged before the lock is taken, so a bad role never waits on the shared state.
    if (!KnownRole(role)) return UnknownRole(role);
    std::lock_guard lock(service.state().mu);
    State& s = service.state();
    // E-mails are unique across the whole simulator, so an address already used in another
    // organization also gets a 409.
    if (s.users.contains(request->Email)) {
      return Answer::Error(409, "conflict", Sprintf("user %q already exists", request->Email));
    }
    User user{request->Email, request->Email.substr(0, request->Email.find('@')),
              ctx.caller->identity.organization, role, RolePermissions(role)};
    user.creationTime = Now();
    // Creating a user counts as sending its first invitation; the resend route adds to this count.
    user.invitationsSent = 1;
    // The record is built before user is moved into the map, because user is left moved-from
    // afterwards.
    marshal::User record = RecordOf(s, user);
    s.users[user.email] = std::move(user);
    return Answer::Record(201, record);
  });

  router.Add("PUT", "/v1/users", Access::Credentials, [&service](const RouteContext& ctx) {
    if (!Has(ctx.caller->identity, kManageUsers)) return Forbidden();
    auto request = RequestedUser(ctx);
    if (!request) return std::move(request.error());
    // Unlike creation, a change must name the role; no default is applied.
    if (request->Role.empty()) return BadRequest("role is required");
    if (!KnownRole(request->Role)) return UnknownRole(request->Role);
    std::lock_guard lock(service.state().mu);
    User* user = FindUser(service.state(), ctx, request->Email);
    if (user == nullptr) return NoSuchUser(request->Email);
    user->role = request->Role;
    // Permissions are recomputed from the new role, so role and permissions never drift apart.
    user->permissions = RolePermissions(request->Role);
    return Answer::Record(200, RecordOf(service.state(), *user));
  });

  // The user to delete travels in the body; a body without one is refused
  // rather than taken for the whole collection.
  router.Add("DELETE", "/v1/users", Access::Credentials, [&service](const RouteContext& ctx) {
    if (!Has(ctx.caller->identity, kManageUsers)) return Forbidden();
    auto request = RequestedUser(ctx);
    if (!request) return std::move(request.error());
    std::lock_guard lock(service.state().mu);
    State& s = service.state();
    if (FindUser(s, ctx, request->Email) == nullptr) return NoSuchUser(request->Email);
    s.users.erase(request->Email);
    // Marks every refresh token issued for the deleted e-mail as revoked. The tokens stay in the
    // map.
    for (auto& [text, token] : s.refreshTokens) {
      if (token.user == request->Email) token.revoked = true;
    }
    return Answer::Empty(204);
  });

  router.Add("POST", "/v1/users/resendinvitation", Access::Credentials,
             MailRoute(service, &User::invitationsSent));
  router.Add("POST", "/v1/users/resetpassword", Access::Credentials,
             MailRoute(service, &User::passwordResets));
}

void AddUserSiteRoutes(Router& router, Service& service) {
  router.Add("GET", "/v1/usersites", Access::Credentials, [&service](const RouteContext& ctx) {
    // Reading a user's site access needs credentials but not the users:write permission.
    std::string email = ctx.ClientQuery("email").value_or("");
    if (email.empty()) return BadRequest("email is required");
    std::lock_guard lock(service.state().mu);
    const User* user = FindUser(service.state(), ctx, email);
    if (user == nullptr) return NoSuchUser(email);
    return Answer::Record(200, marshal::UserSitesList{user->sites});
  });

  router.Add("PUT", "/v1/usersites", Access::Credentials, [&service](const RouteContext& ctx) {
    if (!Has(ctx.caller->identity, kManageUsers)) return Forbidden();
    auto query = SiteAccessQuery(ctx);
    if (!query) return std::move(query.error());
    const auto& [email, site] = *query;
    std::lock_guard lock(service.state().mu);
    User* user = FindUser(service.state(), ctx, email);
    if (user == nullptr) return NoSuchUser(email);
    // Adding a site the user already has changes nothing and still answers 204. The site is not
    // checked against any site list.
    if (std::find(user->sites.begin(), user->sites.end(), site) == user->sites.end()) {
      user->sites.push_back(site);
    }
    return Answer::Empty(204);
  });

  router.Add("DELETE", "/v1/usersites", Access::Credentials, [&service](const RouteContext& ctx) {
    if (!Has(ctx.caller->identity, kManageUsers)) return Forbidden();
    auto query = SiteAccessQuery(ctx);
    if (!query) return std::move(query.error());
    const auto& [email, site] = *query;
    std::lock_guard lock(service.state().mu);
    User* user = FindUser(service.state(), ctx, email);
    if (user == nullptr) return NoSuchUser(email);
    // Unlike adding, removing a site the user lacks is an error: std::erase returns the count
    // removed, and zero gives a 404.
    if (std::erase(user->sites, site) == 0) {
      return Answer::Error(404, "not_found",
                           Sprintf("user %q has no access to site %q", email, site));
    }
    return Answer::Empty(204);
  });
}

}  // namespace norvik::sim
