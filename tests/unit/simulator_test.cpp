/*
 * Exercises a running Simulator over loopback with the shared test client: which credentials the
 * service routes accept, the whoami record, admin impersonation, the identity provider's discovery
 * document and keys, the refresh and authorization-code grants with PKCE, logout, injected faults,
 * request recording, port handling, TLS, the router's path and form decoding, and the command
 * line. SimulatorTest extends SimFixture, which provides sim_, and adds a member of the demo
 * organization plus a user of a second organization; AuthorizationTest adds builders for authorize
 * and token requests. Tests change the simulator through its setters before each fetch and read
 * its recorded requests afterwards.
 */
#include "sim/simulator.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "platform/jwt.h"
#include "platform/url.h"
#include "sim/command.h"
#include "sim/router.h"
#include "sim/routes_whoami.h"
#include "sim/tls.h"
#include "support/scoped_env.h"
#include "support/sim_fixture.h"
#include "support/sim_test_client.h"
#include "version/version.h"

namespace norvik::sim {
namespace {

using nlohmann::json;
using std::chrono::seconds;
using testing::Fetch;
using testing::Fetched;
using testing::FetchOptions;
using testing::RawExchange;

// Header lines carrying the demo API token and secret, reused by every request that signs in with
// the key pair.
const std::string kAPIHeaderToken = "X-Norvik-Api-Token: " + std::string(demo::kAPIToken);
const std::string kAPIHeaderSecret = "X-Norvik-Api-Secret: " + std::string(demo::kAPISecret);
constexpr const char* kMemberEmail = "member@demo-org.example";
// Organization and user added in SetUp to serve as the target of impersonation.
constexpr const char* kOtherOrgID = "0b7e8f1c-2a3d-4c5e-9f60-718293a4b5c6";
constexpr const char* kOtherEmail = "ops@other.example";

using norvik::testing::SharedSigningKey;

// Passing false for allow_exceptions makes invalid text give a discarded value instead of
// throwing.
json ParseJSON(const std::string& text) { return json::parse(text, nullptr, false); }

// Names the folder with the process id so concurrent test processes get separate folders, and
// clears whatever an earlier run left there.
std::string TempDir(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() /
             ("halvora-sim-test-" + name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

void WriteText(const std::string& path, const std::string& text) {
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // next line reads it.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

class SimulatorTest : public norvik::testing::SimFixture {
 protected:
  void SetUp() override {
    SimFixture::SetUp();
    // Uses sim_ from the fixture's SetUp, so a fatal failure there ends this SetUp before any user
    // is added.
    if (HasFatalFailure()) return;
    // A second user of the demo organization, without the admin role, and a
    // user of another organization.
    sim_->AddUser(User{kMemberEmail,
                       "Demo Member",
                       std::string(demo::kOrganizationID),
                       "member",
                       {"gateways:read"}});
    sim_->AddOrganization(Organization{kOtherOrgID, "Other Org"});
    sim_->AddUser(User{kOtherEmail, "Other Ops", kOtherOrgID, "operator", {"sites:read"}});
  }

  // Sends a GET to the simulator's base URL plus path with exactly the given header lines.
  Fetched Get(const std::string& path, std::vector<std::string> headers = {}) {
    FetchOptions o;
    o.headers = std::move(headers);
    return Fetch(sim_->BaseURL() + path, o);
  }
  // Calls whoami with the demo key pair appended to any extra headers.
  Fetched WhoAmIWithAPIKey(std::vector<std::string> extra = {}) {
    extra.push_back(kAPIHeaderToken);
    extra.push_back(kAPIHeaderSecret);
    return Get("/v1/whoami", extra);
  }
  // Posts a refresh_token grant to the identity provider's token endpoint; the client id and token
  // are joined into the form body without escaping.
  Fetched Refresh(const std::string& refreshToken,
                  const std::string& clientId = std::string(version::ClientID())) {
    FetchOptions o;
    o.method = "POST";
    o.headers = {"Content-Type: application/x-www-form-urlencoded"};
    o.body = "grant_type=refresh_token&client_id=" + clientId + "&refresh_token=" + refreshToken;
    return Fetch(sim_->AuthURL() + "/oauth/token", o);
  }
  // Verification settings an id token of the simulator must pass: issued by Issuer() for the
  // command line's client id.
  platform::jwt::VerifyOptions IdTokenOptions() const {
    platform::jwt::VerifyOptions o;
    o.issuer = sim_->Issuer();
    o.audience = std::string(version::ClientID());
    return o;
  }
  // Reads the key set from the published JWKS address; a parse failure is recorded as a test
  // failure and an empty set is returned in its place.
  platform::jwt::KeySet PublishedKeys() {
    auto jwks = Get("/idp/.well-known/jwks.json");
    auto set = platform::jwt::KeySet::Parse(jwks.body);
    EXPECT_TRUE(set.has_value());
    return set.value_or(platform::jwt::KeySet());
  }
};

TEST_F(SimulatorTest, URLsNameTheLoopbackPort) {
  EXPECT_GT(sim_->port(), 0);
  std::string base = "http://127.0.0.1:" + std::to_string(sim_->port());
  EXPECT_EQ(sim_->BaseURL(), base);
  EXPECT_EQ(sim_->Endpoint(), base + "/v1");
  EXPECT_EQ(sim_->AuthURL(), base + "/idp");
  EXPECT_EQ(sim_->Issuer(), base + "/idp/");
  // Without TLS there is no CA to hand out.
  EXPECT_EQ(sim_->CACertPEM(), "");
}

TEST_F(SimulatorTest, ChecksCredentialsOnServiceRoutes) {
  // Signed with a different key but labelled with the published key's kid, so verification finds a
  // key and then fails on the signature.
  const platform::jwt::KeyPair& forger = norvik::testing::OtherSigningKey();
  json forgedClaims = {{"iss", sim_->Issuer()},
                       {"sub", demo::kAdminEmail},
                       {"aud", version::APIAudience()},
                       {"exp", std::time(nullptr) + 600}};
  std::string forged =
      *platform::jwt::SignRS256(forgedClaims, forger.WithKid(SharedSigningKey().kid()));
  std::string admin = sim_->IssueAccessToken(std::string(demo::kAdminEmail), seconds(600));
  // A negative lifetime gives a token whose expiry is already past.
  std::string expired = sim_->IssueAccessToken(std::string(demo::kAdminEmail), seconds(-60));
  // Properly signed, but for a user the simulator has not been given.
  std::string stranger = sim_->IssueAccessToken("nobody@nowhere.example", seconds(600));
  ASSERT_FALSE(admin.empty());

  struct Case {
    const char* name;
    std::vector<std::string> headers;
    long status;
    std::string want;  // authenticatedBy, or a part of the error message
  };
  const Case cases[] = {
      {"API key pair", {kAPIHeaderToken, kAPIHeaderSecret}, 200, "api-key"},
      {"wrong secret", {kAPIHeaderToken, "X-Norvik-Api-Secret: guess"}, 401, "invalid API token"},
      {"unknown token", {"X-Norvik-Api-Token: nope", kAPIHeaderSecret}, 401, "invalid API token"},
      {"token without secret", {kAPIHeaderToken}, 401, "must both be given"},
      {"secret without token", {kAPIHeaderSecret}, 401, "must both be given"},
      {"header names in other case",
       {"x-norvik-api-token: " + std::string(demo::kAPIToken),
        "X-NORVIK-API-SECRET: " + std::string(demo::kAPISecret)},
       200,
       "api-key"},
      {"issued access token", {"X-Norvik-Auth-Token: " + admin}, 200, "user"},
      {"expired access token", {"X-Norvik-Auth-Token: " + expired}, 401, "token is expired"},
      {"forged access token",
       {"X-Norvik-Auth-Token: " + forged},
       401,
       "failed to verify signature"},
      {"access token of an unknown user",
       {"X-Norvik-Auth-Token: " + stranger},
       401,
       "user is unknown"},
      {"garbage access token", {"X-Norvik-Auth-Token: abc.def.ghi"}, 401, "malformed jwt"},
      {"refresh token only", {"X-Norvik-Refresh-Token: whatever"}, 401, "no credentials"},
      {"no credentials", {}, 401, "no credentials"},
  };
  // A 200 must name how the caller was recognised; any other status must carry the error
  // "unauthorized" and a message containing the case's text.
  for (const auto& c : cases) {
    Fetched got = Get("/v1/whoami", c.headers);
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error;
    EXPECT_EQ(got.status, c.status) << c.name;
    json body = ParseJSON(got.body);
    if (c.status == 200) {
      EXPECT_EQ(body["authenticatedBy"], c.want) << c.name;
    } else {
      EXPECT_EQ(body["error"], "unauthorized") << c.name;
      EXPECT_NE(body["message"].get<std::string>().find(c.want), std::string::npos)
          << c.name << ": " << got.body;
      // The answer never repeats the credentials.
      EXPECT_EQ(got.body.find("demo-api-secret"), std::string::npos) << c.name;
      EXPECT_EQ(got.body.find(expired), std::string::npos) << c.name;
    }
  }
}

TEST_F(SimulatorTest, WhoAmIAnswersTheRecordInItsKeyOrder) {
  Fetched got = WhoAmIWithAPIKey();
  ASSERT_EQ(got.status, 200);
  // Compared as text, so both the key order and the order of the permissions are fixed.
  EXPECT_EQ(got.body,
            R"({"authenticatedBy":"api-key","organizationName":"Demo Org",)"
            R"("organization":"5d1c9a3e-7b2f-4e8a-9c61-0f3b2a7d4e18","role":"admin",)"
            R"("permissions":["apikeys:write","apps:write","gateways:read","gateways:write",)"
            R"("sites:read","sites:write","users:write"]})");
  EXPECT_NE(got.headers.find("application/json"), std::string::npos);

  // A member's access token gives the member role with its single permission.
  std::string member = sim_->IssueAccessToken(kMemberEmail, seconds(600));
  Fetched asMember = Get("/v1/whoami", {"X-Norvik-Auth-Token: " + member});
  EXPECT_EQ(asMember.body,
            R"({"authenticatedBy":"user","organizationName":"Demo Org",)"
            R"("organization":"5d1c9a3e-7b2f-4e8a-9c61-0f3b2a7d4e18","role":"member",)"
            R"("permissions":["gateways:read"]})");
}

TEST(WhoAmIJsonTest, LeavesOutEmptyFields) {
  // Empty strings and empty lists are left out, and the identity's email is not part of the
  // record; with every field empty the record is {}.
  EXPECT_EQ(
      platform::record::ToJson(WhoAmIOf("user", Identity{"a@b.example", "org-1", "", {}}, "")),
      R"({"authenticatedBy":"user","organization":"org-1"})");
  EXPECT_EQ(platform::record::ToJson(WhoAmIOf("", Identity{}, "")), "{}");
}

TEST_F(SimulatorTest, ImpersonationNeedsTheAdminRole) {
  std::string member = sim_->IssueAccessToken(kMemberEmail, seconds(600));
  std::string admin = sim_->IssueAccessToken(std::string(demo::kAdminEmail), seconds(600));
  // Header naming the second organization's user as the one to act as.
  const std::string impersonateOther = std::string("X-Norvik-Impersonate-User: ") + kOtherEmail;

  struct Case {
    const char* name;
    std::vector<std::string> headers;
    long status;
    std::string authenticatedBy;
    std::string organizationName;
    std::string role;
  };
  // The admin, by key or by token, takes on the other user's organization and role; a member gets
  // 403, an unknown target 404, and a header holding only spaces is treated as absent.
  const Case cases[] = {
      {"admin API key",
       {kAPIHeaderToken, kAPIHeaderSecret, impersonateOther},
       200,
       "api-key",
       "Other Org",
       "operator"},
      {"admin user",
       {"X-Norvik-Auth-Token: " + admin, impersonateOther},
       200,
       "user",
       "Other Org",
       "operator"},
      {"member", {"X-Norvik-Auth-Token: " + member, impersonateOther}, 403, "", "", ""},
      {"unknown user",
       {kAPIHeaderToken, kAPIHeaderSecret, "X-Norvik-Impersonate-User: ghost@nowhere.example"},
       404,
       "",
       "",
       ""},
      {"empty header is no impersonation",
       {"X-Norvik-Auth-Token: " + member, "X-Norvik-Impersonate-User:  "},
       200,
       "user",
       "Demo Org",
       "member"},
  };
  for (const auto& c : cases) {
    Fetched got = Get("/v1/whoami", c.headers);
    EXPECT_EQ(got.status, c.status) << c.name << ": " << got.body;
    json body = ParseJSON(got.body);
    if (c.status != 200) {
      // Refusals only need an error field; their wording is not checked here.
      EXPECT_TRUE(body.contains("error")) << c.name;
      continue;
    }
    EXPECT_EQ(body["authenticatedBy"], c.authenticatedBy) << c.name;
    EXPECT_EQ(body["organizationName"], c.organizationName) << c.name;
    EXPECT_EQ(body["role"], c.role) << c.name;
  }
  // The simulator kept the header for the tests to see.
  auto requests = sim_->Requests();
  ASSERT_FALSE(requests.empty());
  // Header lookup ignores case: the header was sent in mixed case and is read back in lower case.
  EXPECT_EQ(requests[0].Header("x-norvik-impersonate-user"), kOtherEmail);
}

TEST_F(SimulatorTest, PublishesDiscoveryAndKeys) {
  Fetched got = Get("/idp/.well-known/openid-configuration");
  ASSERT_EQ(got.status, 200);
  json doc = ParseJSON(got.body);
  // The issuer ends with a slash, matching Issuer(), while the endpoints hang off AuthURL()
  // without it.
  EXPECT_EQ(doc["issuer"], sim_->AuthURL() + "/");
  EXPECT_EQ(doc["token_endpoint"], sim_->AuthURL() + "/oauth/token");
  EXPECT_EQ(doc["authorization_endpoint"], sim_->AuthURL() + "/authorize");
  EXPECT_EQ(doc["jwks_uri"], sim_->AuthURL() + "/.well-known/jwks.json");
  EXPECT_EQ(doc["id_token_signing_alg_values_supported"], json::array({"RS256"}));
  EXPECT_TRUE(doc["end_session_endpoint"].is_string());

  // Fetches the address the document advertises, so that address must be reachable as given.
  Fetched jwks = Fetch(doc["jwks_uri"].get<std::string>());
  ASSERT_EQ(jwks.status, 200);
  auto set = platform::jwt::KeySet::Parse(jwks.body);
  ASSERT_TRUE(set.has_value());
  ASSERT_EQ(set->keys().size(), 1u);
  // The one published key is the shared signing key.
  EXPECT_EQ(set->keys()[0].kid, SharedSigningKey().kid());
  // No private member of the key is published.
  for (const char* member : {"d", "p", "q", "dp", "dq", "qi"}) {
    EXPECT_FALSE(ParseJSON(jwks.body)["keys"][0].contains(member)) << member;
  }
}

TEST_F(SimulatorTest, RefreshGrantAnswersVerifiableTokensAndRotates) {
  std::string refreshToken = sim_->IssueRefreshToken(std::string(demo::kAdminEmail));
  Fetched got = Refresh(refreshToken);
  ASSERT_EQ(got.status, 200) << got.body;
  json answer = ParseJSON(got.body);
  EXPECT_EQ(answer["token_type"], "Bearer");
  // Access tokens are said to last 3600 seconds.
  EXPECT_EQ(answer["expires_in"], 3600);
  ASSERT_TRUE(answer["refresh_token"].is_string());
  // With rotation on, each refresh answers a new refresh token.
  EXPECT_NE(answer["refresh_token"], refreshToken);

  // The id token must verify against the published keys with the client id as audience.
  auto claims = platform::jwt::Verify(answer["id_token"].get<std::string>(), PublishedKeys(),
                                      IdTokenOptions());
  ASSERT_TRUE(claims.has_value()) << claims.error().Message();
  EXPECT_EQ((*claims)["name"], demo::kAdminName);
  EXPECT_EQ((*claims)["sub"], demo::kAdminEmail);
  for (const char* claim : {"iat", "exp"}) EXPECT_TRUE((*claims)[claim].is_number()) << claim;

  // The access token is a credential of the service.
  Fetched whoami =
      Get("/v1/whoami", {"X-Norvik-Auth-Token: " + answer["access_token"].get<std::string>()});
  EXPECT_EQ(whoami.status, 200);
  EXPECT_EQ(ParseJSON(whoami.body)["authenticatedBy"], "user");

  // The old refresh token was used up; the new one works once more.
  Fetched reused = Refresh(refreshToken);
  // The first refresh used up the old token; presenting it again is an invalid_grant refusal with
  // 403.
  EXPECT_EQ(reused.status, 403);
  EXPECT_EQ(ParseJSON(reused.body)["error"], "invalid_grant");
  EXPECT_EQ(Refresh(answer["refresh_token"].get<std::string>()).status, 200);
}

TEST_F(SimulatorTest, RefreshGrantWithoutRotationKeepsTheToken) {
  // With rotation off the answer carries no new refresh token, and two rounds show the same one is
  // not used up.
  sim_->SetRefreshTokenRotation(false);
  std::string refreshToken = sim_->IssueRefreshToken(std::string(demo::kAdminEmail));
  for (int i = 0; i < 2; ++i) {
    Fetched got = Refresh(refreshToken);
    ASSERT_EQ(got.status, 200) << got.body;
    json answer = ParseJSON(got.body);
    EXPECT_FALSE(answer.contains("refresh_token"));
    EXPECT_TRUE(answer["access_token"].is_string());
    EXPECT_TRUE(answer["id_token"].is_string());
  }
}

TEST_F(SimulatorTest, TokenEndpointRefusesBadRequests) {
  std::string valid = sim_->IssueRefreshToken(std::string(demo::kAdminEmail));
  std::string revoked = sim_->IssueRefreshToken(std::string(demo::kAdminEmail));
  // Revoked after issue, so it exists but no longer counts.
  sim_->RevokeRefreshToken(revoked);
  // Issued for a user the simulator does not know.
  std::string orphan = sim_->IssueRefreshToken("gone@nowhere.example");

  struct Case {
    const char* name;
    std::string body;
    long status;
    const char* error;
  };
  const std::string client = "client_id=" + std::string(version::ClientID());
  // Token and client problems answer 403 invalid_grant, missing parameters 400 invalid_request,
  // and a grant type other than refresh_token 400 unsupported_grant_type.
  const Case cases[] = {
      {"unknown token", "grant_type=refresh_token&" + client + "&refresh_token=nope", 403,
       "invalid_grant"},
      {"revoked token", "grant_type=refresh_token&" + client + "&refresh_token=" + revoked, 403,
       "invalid_grant"},
      {"token of an unknown user",
       "grant_type=refresh_token&" + client + "&refresh_token=" + orphan, 403, "invalid_grant"},
      {"wrong client", "grant_type=refresh_token&client_id=other&refresh_token=" + valid, 403,
       "invalid_grant"},
      {"no client", "grant_type=refresh_token&refresh_token=" + valid, 403, "invalid_grant"},
      {"no refresh token", "grant_type=refresh_token&" + client, 400, "invalid_request"},
      {"no grant type", client + "&refresh_token=" + valid, 400, "invalid_request"},
      {"unknown grant type", "grant_type=password&" + client, 400, "unsupported_grant_type"},
  };
  for (const auto& c : cases) {
    FetchOptions o;
    o.method = "POST";
    o.headers = {"Content-Type: application/x-www-form-urlencoded"};
    o.body = c.body;
    Fetched got = Fetch(sim_->AuthURL() + "/oauth/token", o);
    EXPECT_EQ(got.status, c.status) << c.name;
    EXPECT_EQ(ParseJSON(got.body)["error"], c.error) << c.name << ": " << got.body;
  }
  // None of the refusals used up the valid token.
  EXPECT_EQ(Refresh(valid).status, 200);
}

TEST_F(SimulatorTest, AcceptedClientIsASetting) {
  // Changes which client id the token endpoint accepts; the default client id is then refused, and
  // id tokens carry the new one as audience.
  sim_->SetClientID("AnotherClientId0123456789abcdefg");
  std::string token = sim_->IssueRefreshToken(std::string(demo::kAdminEmail));
  EXPECT_EQ(Refresh(token).status, 403);
  Fetched got = Refresh(token, "AnotherClientId0123456789abcdefg");
  ASSERT_EQ(got.status, 200);
  auto options = IdTokenOptions();
  options.audience = "AnotherClientId0123456789abcdefg";
  EXPECT_TRUE(platform::jwt::Verify(ParseJSON(got.body)["id_token"].get<std::string>(),
                                    PublishedKeys(), options)
                  .has_value());
}

TEST_F(SimulatorTest, IdTokenModesBreakVerificationAsNamed) {
  struct Case {
    IdTokenMode mode;
    const char* wantError;  // empty: verifies
  };
  // Each mode bends the issued id token one way; the last two still verify and differ only in the
  // name claim.
  const Case cases[] = {
      {IdTokenMode::Valid, ""},
      {IdTokenMode::OtherAudience, "expected audience"},
      {IdTokenMode::OtherIssuer, "id token issued by a different provider"},
      {IdTokenMode::Expired, "token is expired"},
      {IdTokenMode::OtherKey, "failed to verify signature"},
      {IdTokenMode::WithoutName, ""},
      {IdTokenMode::NameNotText, ""},
  };
  // Keys are fetched once and used for every mode.
  auto keys = PublishedKeys();
  for (const auto& c : cases) {
    sim_->SetIdTokenMode(c.mode);
    // A new refresh token for each mode, so rotation of the previous one does not matter.
    Fetched got = Refresh(sim_->IssueRefreshToken(std::string(demo::kAdminEmail)));
    ASSERT_EQ(got.status, 200);
    auto claims = platform::jwt::Verify(ParseJSON(got.body)["id_token"].get<std::string>(), keys,
                                        IdTokenOptions());
    if (std::string(c.wantError).empty()) {
      ASSERT_TRUE(claims.has_value()) << static_cast<int>(c.mode);
      // An absent name claim is taken as null.
      json name = (*claims).contains("name") ? (*claims)["name"] : json();
      if (c.mode == IdTokenMode::Valid) {
        EXPECT_EQ(name, demo::kAdminName);
      } else if (c.mode == IdTokenMode::WithoutName) {
        EXPECT_TRUE(name.is_null());
      } else if (c.mode == IdTokenMode::NameNotText) {
        EXPECT_TRUE(name.is_number());
      }
    } else {
      ASSERT_FALSE(claims.has_value()) << static_cast<int>(c.mode);
      EXPECT_NE(claims.error().Message().find(c.wantError), std::string::npos)
          << claims.error().Message();
    }
  }
  // Missing leaves the id token out altogether, so there is nothing to verify; the access token is
  // still answered.
  sim_->SetIdTokenMode(IdTokenMode::Missing);
  Fetched got = Refresh(sim_->IssueRefreshToken(std::string(demo::kAdminEmail)));
  ASSERT_EQ(got.status, 200);
  EXPECT_FALSE(ParseJSON(got.body).contains("id_token"));
  EXPECT_TRUE(ParseJSON(got.body).contains("access_token"));
}

// The RFC 7636 (appendix B) example pair.
constexpr const char* kRFCVerifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";
constexpr const char* kRFCChallenge = "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM";

// Finds the first header line beginning with Location or location and returns the rest of that
// line, or an empty string when there is none.
std::string LocationHeader(const Fetched& got) {
  std::smatch m;
  static const std::regex location(R"((?:^|\n)[Ll]ocation: ([^\r\n]*))");
  return std::regex_search(got.headers, m, location) ? m[1].str() : std::string();
}

class AuthorizationTest : public SimulatorTest {
 protected:
  // The service's callback address that the authorize request names as redirect_uri.
  std::string CallbackURL() { return sim_->Endpoint() + "/auth0/cli/callback"; }
  // An authorization request of the command line's client, with `change`
  // applied to its parameters (an empty value drops the parameter).
  Fetched Authorize(std::map<std::string, std::string> change = {}) {
    // Defaults describe a valid PKCE request; entries of change replace them, and an empty value
    // leaves the parameter out. std::map orders the keys, so the query is built alphabetically,
    // and each value is escaped, which the state's +, / and = put to the test.
    std::map<std::string, std::string> params = {
        {"response_type", "code"},
        {"client_id", std::string(version::ClientID())},
        {"redirect_uri", CallbackURL()},
        {"scope", "openid profile offline_access"},
        {"state", "s+t/a=te"},
        {"audience", std::string(version::APIAudience())},
        {"prompt", "login"},
        {"code_challenge", kRFCChallenge},
        {"code_challenge_method", "S256"},
    };
    for (auto& [k, v] : change) params[k] = v;
    std::string query;
    for (auto& [k, v] : params) {
      if (v.empty()) continue;
      query += (query.empty() ? "" : "&") + k + "=" + platform::QueryEscape(v);
    }
    return Fetch(sim_->AuthURL() + "/authorize?" + query);
  }
  // The code of a successful authorization request.
  std::string Code() {
    Fetched got = Authorize();
    EXPECT_EQ(got.status, 302) << got.body;
    std::smatch m;
    std::string location = LocationHeader(got);
    static const std::regex code(R"([?&]code=([^&]*))");
    return std::regex_search(location, m, code) ? m[1].str() : std::string();
  }
  // Builds an authorization_code grant for code with the matching verifier and callback, changed
  // as in Authorize, and posts it to the token endpoint.
  Fetched Redeem(const std::string& code, std::map<std::string, std::string> change = {}) {
    std::map<std::string, std::string> params = {
        {"grant_type", "authorization_code"},
        {"client_id", std::string(version::ClientID())},
        {"code", code},
        {"redirect_uri", CallbackURL()},
        {"code_verifier", kRFCVerifier},
    };
    for (auto& [k, v] : change) params[k] = v;
    FetchOptions o;
    o.method = "POST";
    o.headers = {"Content-Type: application/x-www-form-urlencoded"};
    for (auto& [k, v] : params) {
      if (v.empty()) continue;
      o.body += (o.body.empty() ? "" : "&") + k + "=" + platform::QueryEscape(v);
    }
    return Fetch(sim_->AuthURL() + "/oauth/token", o);
  }
};

TEST_F(AuthorizationTest, CodeFlowWithPKCESignsInTheDemoUser) {
  Fetched got = Authorize();
  ASSERT_EQ(got.status, 302) << got.body;
  std::string location = LocationHeader(got);
  // The redirect goes to the callback with the code as its first parameter.
  ASSERT_TRUE(location.starts_with(CallbackURL() + "?code=")) << location;
  // The state comes back unchanged.
  EXPECT_TRUE(location.ends_with("&state=s%2Bt%2Fa%3Dte")) << location;

  // The service's callback sends the browser on to the local login server,
  // code and state unchanged.
  Fetched forwarded = Fetch(location);
  ASSERT_EQ(forwarded.status, 302);
  // The query is taken from the "?" on, so it includes the question mark.
  std::string query = location.substr(location.find('?'));
  EXPECT_EQ(LocationHeader(forwarded), "http://localhost:6969/callback" + query);
  // SetLoginPort changes the port that later forwards use.
  sim_->SetLoginPort(7123);
  EXPECT_EQ(LocationHeader(Fetch(location)), "http://localhost:7123/callback" + query);

  std::smatch m;
  ASSERT_TRUE(std::regex_search(location, m, std::regex(R"(code=([^&]*))")));
  Fetched tokens = Redeem(m[1].str());
  ASSERT_EQ(tokens.status, 200) << tokens.body;
  json answer = ParseJSON(tokens.body);
  auto claims = platform::jwt::Verify(answer["id_token"].get<std::string>(), PublishedKeys(),
                                      IdTokenOptions());
  ASSERT_TRUE(claims.has_value()) << claims.error().Message();
  EXPECT_EQ((*claims)["name"], demo::kAdminName);
  EXPECT_EQ(Get("/v1/whoami", {"X-Norvik-Auth-Token: " + answer["access_token"].get<std::string>()})
                .status,
            200);
  // The refresh token from the code grant works with the refresh grant.
  EXPECT_EQ(Refresh(answer["refresh_token"].get<std::string>()).status, 200);

  // The same code again is refused.
  Fetched again = Redeem(m[1].str());
  EXPECT_EQ(again.status, 403);
  EXPECT_EQ(ParseJSON(again.body)["error"], "invalid_grant");
}

TEST_F(AuthorizationTest, SignsInTheConfiguredUser) {
  // SetLoginUser decides who the authorize step signs in, so the name claim is that user's.
  sim_->SetLoginUser(kMemberEmail);
  Fetched tokens = Redeem(Code());
  ASSERT_EQ(tokens.status, 200);
  auto claims = platform::jwt::Verify(ParseJSON(tokens.body)["id_token"].get<std::string>(),
                                      PublishedKeys(), IdTokenOptions());
  ASSERT_TRUE(claims.has_value());
  EXPECT_EQ((*claims)["name"], "Demo Member");

  // A login user the simulator does not know turns the authorize step into an access_denied
  // redirect.
  sim_->SetLoginUser("nobody@nowhere.example");
  EXPECT_NE(LocationHeader(Authorize()).find("error=access_denied"), std::string::npos);
}

TEST_F(AuthorizationTest, CodeGrantRefusals) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> change;
    long status;
    const char* error;
  };
  // The wrong verifier drops the first character and appends A, keeping the length; S256 hashes
  // the verifier, so sending the challenge itself does not match either. A client mismatch answers
  // 401 invalid_client, a missing code 400.
  const Case cases[] = {
      {"wrong verifier",
       {{"code_verifier", std::string(kRFCVerifier).substr(1) + "A"}},
       403,
       "invalid_grant"},
      {"no verifier", {{"code_verifier", ""}}, 403, "invalid_grant"},
      {"the challenge as verifier", {{"code_verifier", kRFCChallenge}}, 403, "invalid_grant"},
      {"other redirect address", {{"redirect_uri", "http://127.0.0.1:1/cb"}}, 403, "invalid_grant"},
      {"no redirect address", {{"redirect_uri", ""}}, 403, "invalid_grant"},
      {"other client", {{"client_id", "SomeoneElse"}}, 401, "invalid_client"},
      {"unknown code", {{"code", "made-up"}}, 403, "invalid_grant"},
      {"no code", {{"code", ""}}, 400, "invalid_request"},
  };
  for (const auto& c : cases) {
    // Each case spends a fresh code.
    std::string code = Code();
    Fetched got = Redeem(code, c.change);
    EXPECT_EQ(got.status, c.status) << c.name;
    EXPECT_EQ(ParseJSON(got.body)["error"], c.error) << c.name << ": " << got.body;
    // After a 403 the same code is refused even with correct parameters. The unknown-code case is
    // left out because the real code was never presented there and may still be valid.
    if (c.status == 403 && std::string(c.name) != "unknown code") {
      // A refused attempt used the code up.
      EXPECT_EQ(Redeem(code).status, 403) << c.name;
    }
  }
}

TEST_F(AuthorizationTest, AuthorizationRequestRefusals) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> change;
    long status;
    const char* error;  // in the redirect; empty: an error page, no redirect
  };
  // An unknown or missing client or an unregistered redirect address gets a 400 page with no
  // Location; other problems redirect to the callback with an error and the unchanged state.
  const Case cases[] = {
      {"unknown client", {{"client_id", "SomeoneElse"}}, 400, ""},
      {"no client", {{"client_id", ""}}, 400, ""},
      {"unregistered redirect", {{"redirect_uri", "http://evil.example/cb"}}, 400, ""},
      {"implicit flow", {{"response_type", "token"}}, 302, "unsupported_response_type"},
      {"no openid scope", {{"scope", "profile"}}, 302, "invalid_scope"},
      {"other audience", {{"audience", "https://other.example/api"}}, 302, "access_denied"},
      {"plain PKCE", {{"code_challenge_method", "plain"}}, 302, "invalid_request"},
      {"no PKCE", {{"code_challenge", ""}, {"code_challenge_method", ""}}, 302, "invalid_request"},
      {"short challenge", {{"code_challenge", "abc"}}, 302, "invalid_request"},
  };
  for (const auto& c : cases) {
    Fetched got = Authorize(c.change);
    EXPECT_EQ(got.status, c.status) << c.name;
    std::string location = LocationHeader(got);
    if (std::string(c.error).empty()) {
      EXPECT_EQ(location, "") << c.name;
    } else {
      EXPECT_TRUE(location.starts_with(CallbackURL() + "?error=" + c.error + "&")) << location;
      EXPECT_TRUE(location.ends_with("&state=s%2Bt%2Fa%3Dte")) << location;
      // An error redirect never carries a code.
      EXPECT_EQ(location.find("code="), std::string::npos) << c.name;
    }
  }
}

TEST_F(AuthorizationTest, LogoutReturnsOnlyToTheLoginPage) {
  // Only the login page on the local login server is accepted as returnTo; without returnTo the
  // answer is a plain 200, and another target or an unknown client gets 400 with no redirect.
  std::string client = "client_id=" + std::string(version::ClientID());
  Fetched back =
      Get("/idp/v2/logout?" + client + "&returnTo=http%3A%2F%2Flocalhost%3A6969%2Flogin");
  EXPECT_EQ(back.status, 302);
  EXPECT_EQ(LocationHeader(back), "http://localhost:6969/login");
  EXPECT_EQ(Get("/idp/v2/logout?" + client).status, 200);
  Fetched elsewhere = Get("/idp/v2/logout?" + client + "&returnTo=http%3A%2F%2Fevil.example%2F");
  EXPECT_EQ(elsewhere.status, 400);
  EXPECT_EQ(LocationHeader(elsewhere), "");
  EXPECT_EQ(Get("/idp/v2/logout?client_id=x&returnTo=http%3A%2F%2Flocalhost%3A6969%2Flogin").status,
            400);
}

TEST_F(SimulatorTest, FaultsAnswerAsSet) {
  struct Case {
    const char* name;
    Fault fault;
    long status;
    std::string body;
    std::string header;  // a header line the answer must carry
  };
  // Each fault kind with its status, body and one header line it must send: a status with a JSON
  // body, a status with an empty body, a redirect, and a non-JSON page.
  const Case cases[] = {
      {"status with body", Fault::WithStatus(500, R"({"message":"boom"})"), 500,
       R"({"message":"boom"})", "Content-Type: application/json"},
      {"status without body", Fault::WithEmptyBody(404), 404, "", "Content-Length: 0"},
      {"redirect", Fault::RedirectTo("http://127.0.0.1:9/elsewhere"), 302, "",
       "Location: http://127.0.0.1:9/elsewhere"},
      {"not JSON", Fault::NonJSON("<html>down</html>"), 200, "<html>down</html>",
       "Content-Type: text/html"},
  };
  for (const auto& c : cases) {
    // Each case sets a new fault on the same key and expects that fault's answer, so a later
    // SetFault replaces the earlier one.
    sim_->SetFault("GET /v1/whoami", c.fault);
    // The fault comes before the credential check.
    Fetched got = Get("/v1/whoami");
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error;
    EXPECT_EQ(got.status, c.status) << c.name;
    EXPECT_EQ(got.body, c.body) << c.name;
    EXPECT_NE(got.headers.find(c.header), std::string::npos) << c.name << ":\n" << got.headers;
  }
  // After ClearFaults the route answers normally again.
  sim_->ClearFaults();
  EXPECT_EQ(WhoAmIWithAPIKey().status, 200);
}

TEST_F(SimulatorTest, FaultAppliesToItsRouteOnlyAndForItsCount) {
  // Times(2) limits the fault to two answers; other routes are not affected, and a POST to the
  // same path still answers 404.
  sim_->SetFault("GET /v1/whoami", Fault::WithEmptyBody(503).Times(2));
  EXPECT_EQ(Get("/idp/.well-known/jwks.json").status, 200);
  FetchOptions post;
  post.method = "POST";
  EXPECT_EQ(Fetch(sim_->BaseURL() + "/v1/whoami", post).status, 404);
  EXPECT_EQ(WhoAmIWithAPIKey().status, 503);
  EXPECT_EQ(WhoAmIWithAPIKey().status, 503);
  EXPECT_EQ(WhoAmIWithAPIKey().status, 200);
}

TEST_F(SimulatorTest, FaultOnAConcretePathWithoutARoute) {
  // A fault can sit on a path no route serves; its key is the path as sent, escapes included.
  sim_->SetFault("GET /v1/unrouted/AB%2FC", Fault::WithStatus(418, "teapot", "text/plain"));
  Fetched got = Get("/v1/unrouted/AB%2FC");
  EXPECT_EQ(got.status, 418);
  EXPECT_EQ(got.body, "teapot");
  // Another spelling of the path is another path.
  EXPECT_EQ(Get("/v1/unrouted/AB%2fC").status, 404);
}

TEST_F(SimulatorTest, DroppedConnectionGetsNoAnswer) {
  sim_->SetFault("GET /v1/whoami", Fault::DropConnection());
  // Over a raw socket the dropped connection yields no bytes at all.
  auto raw = RawExchange(sim_->port(), "GET /v1/whoami HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  EXPECT_EQ(raw.bytes, "");

  Fetched got = WhoAmIWithAPIKey();
  EXPECT_FALSE(got.ok());
  // Through curl it shows as an empty reply or a receive error.
  EXPECT_TRUE(got.code == CURLE_GOT_NOTHING || got.code == CURLE_RECV_ERROR) << got.error;

  // The server goes on answering other connections.
  sim_->ClearFaults();
  EXPECT_EQ(WhoAmIWithAPIKey().status, 200);
}

TEST_F(SimulatorTest, TruncatedBodyIsShorterThanDeclared) {
  sim_->SetFault("GET /v1/whoami", Fault::TruncatedBody());
  auto raw =
      RawExchange(sim_->port(), "GET /v1/whoami HTTP/1.1\r\nHost: 127.0.0.1\r\n" + kAPIHeaderToken +
                                    "\r\n" + kAPIHeaderSecret + "\r\n\r\n");
  // Splits the raw answer at the blank line that ends the headers.
  auto headerEnd = raw.bytes.find("\r\n\r\n");
  ASSERT_NE(headerEnd, std::string::npos) << raw.bytes;
  std::string head = raw.bytes.substr(0, headerEnd);
  std::string body = raw.bytes.substr(headerEnd + 4);
  EXPECT_TRUE(head.starts_with("HTTP/1.1 200")) << head;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(head, m, std::regex("Content-Length: (\\d+)"))) << head;
  // The declared Content-Length is that of the full answer.
  std::size_t declared = std::stoul(m[1]);
  EXPECT_LT(body.size(), declared);
  EXPECT_GT(body.size(), 0u);
  // What did arrive is the start of the real answer.
  EXPECT_TRUE(std::string(R"({"authenticatedBy":"api-key")").starts_with(body.substr(0, 20)))
      << body;

  // With a given body and a length of 5, only the first five bytes are sent, and curl reports the
  // transfer as partial.
  sim_->SetFault("GET /v1/whoami", Fault::TruncatedBody(R"({"items":[1,2,3]})", 5));
  Fetched got = Get("/v1/whoami");
  EXPECT_EQ(got.code, CURLE_PARTIAL_FILE) << got.error;
  EXPECT_EQ(got.body, R"({"ite)");
}

TEST_F(SimulatorTest, SlowAnswerComesAfterItsDelayAndStopCutsItShort) {
  // Ten minutes is far beyond the test's waits, so only Stop can end the hold.
  sim_->SetFault("GET /v1/whoami", Fault::Slow(std::chrono::minutes(10)));
  // The request runs on another thread so this one can watch it wait.
  auto pending = std::async(std::launch::async, [this] { return WhoAmIWithAPIKey(); });
  // Wait for the request to arrive, then check that the answer is held back.
  for (int i = 0; i < 3000 && sim_->Requests().empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(sim_->Requests().size(), 1u);
  // 100 ms later there is still no answer.
  EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  sim_->Stop();
  // Stop interrupted the wait; the request was answered.
  ASSERT_EQ(pending.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_EQ(pending.get().status, 200);
}

TEST_F(SimulatorTest, DelayCombinesWithAnotherFault) {
  // After adds a 20 ms delay to the 504 fault, and Times(1) limits both to one request.
  sim_->SetFault("GET /v1/whoami",
                 Fault::WithEmptyBody(504).After(std::chrono::milliseconds(20)).Times(1));
  EXPECT_EQ(WhoAmIWithAPIKey().status, 504);
  EXPECT_EQ(WhoAmIWithAPIKey().status, 200);
}

TEST_F(SimulatorTest, RecordsRequestsAsReceived) {
  // Starts from an empty record so the raw request is the only entry.
  sim_->ClearRequests();
  std::string request =
      "POST /v1/gateways/AB%2FC/reboot?name=a%2Fb&x=1+2 HTTP/1.1\r\n"
      "Host: 127.0.0.1\r\n" +
      kAPIHeaderToken + "\r\n" + kAPIHeaderSecret +
      "\r\n"
      "Content-Type: application/json; charset=utf-8\r\n"
      "Content-Length: 14\r\n"
      "Connection: close\r\n"
      "\r\n"
      "{\"a\":\"\\u003c\"}";
  auto raw = RawExchange(sim_->port(), request);
  // No route serves this path, yet the request is still recorded.
  EXPECT_TRUE(raw.bytes.starts_with("HTTP/1.1 404")) << raw.bytes;

  auto requests = sim_->Requests();
  ASSERT_EQ(requests.size(), 1u);
  const RecordedRequest& r = requests[0];
  EXPECT_EQ(r.method, "POST");
  // target, path and query keep the escapes and the +, split only at the ?; the body keeps its
  // JSON escape as sent.
  EXPECT_EQ(r.target, "/v1/gateways/AB%2FC/reboot?name=a%2Fb&x=1+2");
  EXPECT_EQ(r.path, "/v1/gateways/AB%2FC/reboot");
  EXPECT_EQ(r.query, "name=a%2Fb&x=1+2");
  EXPECT_EQ(r.body, R"({"a":"\u003c"})");
  // Header names are looked up without regard to case, in either direction.
  EXPECT_EQ(r.Header("X-NORVIK-API-TOKEN"), demo::kAPIToken);
  EXPECT_EQ(r.Header("content-type"), "application/json; charset=utf-8");
  EXPECT_FALSE(r.HasHeader("X-Norvik-Auth-Token"));
  // Only headers that came over the wire.
  EXPECT_FALSE(r.HasHeader("REMOTE_ADDR"));

  sim_->ClearRequests();
  EXPECT_TRUE(sim_->Requests().empty());
}

TEST_F(SimulatorTest, UnknownRouteIsAJSONNotFound) {
  Fetched got = Get("/v1/nothing-here", {kAPIHeaderToken, kAPIHeaderSecret});
  EXPECT_EQ(got.status, 404);
  EXPECT_EQ(ParseJSON(got.body)["error"], "not_found");
}

TEST(SimulatorPortTest, FixedPortAndAPortInUse) {
  Options options;
  options.signingKey = SharedSigningKey();
  Simulator first(options);
  ASSERT_TRUE(first.Start().has_value());
  EXPECT_FALSE(first.Start().has_value());  // already running

  // A second simulator asked for the first one's port cannot listen and says so.
  options.port = first.port();
  Simulator second(options);
  auto started = second.Start();
  ASSERT_FALSE(started.has_value());
  EXPECT_NE(started.error().Message().find("cannot listen on 127.0.0.1:"), std::string::npos);

  first.Stop();
  first.Stop();  // a second stop is harmless
  // After Stop the port is free again for a new simulator.
  Simulator again(options);
  ASSERT_TRUE(again.Start().has_value());
  EXPECT_EQ(again.port(), options.port);
}

TEST(SimulatorDemoTest, WithoutDemoThereIsNoAccount) {
  Options options;
  options.signingKey = SharedSigningKey();
  // Without demo there are no accounts, so even the demo key pair gets 401 until an organization
  // and a key are added by hand.
  options.demo = false;
  Simulator sim(options);
  ASSERT_TRUE(sim.Start().has_value());
  FetchOptions o;
  o.headers = {kAPIHeaderToken, kAPIHeaderSecret};
  EXPECT_EQ(Fetch(sim.Endpoint() + "/whoami", o).status, 401);

  sim.AddOrganization(Organization{"org-9", "Ninth"});
  // The key's identity gives the organization id; its name in the answer comes from the
  // organization added above.
  sim.AddAPIKey("k9", "s9", Identity{"", "org-9", "viewer", {"gateways:read"}});
  o.headers = {"X-Norvik-Api-Token: k9", "X-Norvik-Api-Secret: s9"};
  Fetched got = Fetch(sim.Endpoint() + "/whoami", o);
  EXPECT_EQ(got.body,
            R"({"authenticatedBy":"api-key","organizationName":"Ninth","organization":"org-9",)"
            R"("role":"viewer","permissions":["gateways:read"]})");
}

class SimulatorTLSTest : public ::testing::Test {
 protected:
  // Options for a TLS simulator signed with the shared key.
  static Options TLSOptions() {
    Options options;
    options.signingKey = SharedSigningKey();
    options.tls = true;
    return options;
  }
};

TEST_F(SimulatorTLSTest, ServesHTTPSWithItsOwnCA) {
  Simulator sim(TLSOptions());
  ASSERT_TRUE(sim.Start().has_value());
  EXPECT_TRUE(sim.BaseURL().starts_with("https://127.0.0.1:"));
  // With TLS and no certificate files, the simulator makes its own CA and hands out its PEM.
  ASSERT_TRUE(sim.CACertPEM().starts_with("-----BEGIN CERTIFICATE-----"));

  std::string dir = TempDir("tls");
  std::string caFile = dir + "/ca.pem";
  WriteText(caFile, sim.CACertPEM());

  FetchOptions o;
  o.headers = {kAPIHeaderToken, kAPIHeaderSecret};
  // Trusting that CA through a file is enough for curl to accept the server.
  o.caFile = caFile;
  Fetched got = Fetch(sim.Endpoint() + "/whoami", o);
  ASSERT_TRUE(got.ok()) << got.error;
  EXPECT_EQ(got.status, 200);
  // The certificate also names localhost.
  got = Fetch("https://localhost:" + std::to_string(sim.port()) + "/v1/whoami", o);
  ASSERT_TRUE(got.ok()) << got.error;
  EXPECT_EQ(got.status, 200);

  // Trusted through a hashed folder, as SSL_CERT_DIR does it.
  auto path = WriteCAToHashedDir(dir + "/certs", sim.CACertPEM());
  ASSERT_TRUE(path.has_value()) << path.error().Message();
  // The file is named by eight hex digits and .0, the subject-hash naming that hashed certificate
  // folders use, and writing the same CA again returns the same path.
  EXPECT_TRUE(std::regex_match(std::filesystem::path(*path).filename().string(),
                               std::regex("[0-9a-f]{8}\\.0")))
      << *path;
  EXPECT_EQ(WriteCAToHashedDir(dir + "/certs", sim.CACertPEM()).value_or(""), *path);
  FetchOptions viaDir;
  viaDir.caPath = dir + "/certs";
  got = Fetch(sim.AuthURL() + "/.well-known/jwks.json", viaDir);
  ASSERT_TRUE(got.ok()) << got.error;
  EXPECT_EQ(got.status, 200);

  // Another CA is not trusted.
  auto other = GenerateLocalTLS();
  ASSERT_TRUE(other.has_value());
  WriteText(dir + "/other.pem", other->caCertPEM);
  FetchOptions wrong;
  wrong.caFile = dir + "/other.pem";
  got = Fetch(sim.Endpoint() + "/whoami", wrong);
  EXPECT_EQ(got.code, CURLE_PEER_FAILED_VERIFICATION) << got.error;

  // Faults work over TLS too.
  sim.SetFault("GET /v1/whoami", Fault::DropConnection());
  got = Fetch(sim.Endpoint() + "/whoami", o);
  EXPECT_FALSE(got.ok());
  // No answer means no status.
  EXPECT_EQ(got.status, 0);
  std::filesystem::remove_all(dir);
}

TEST_F(SimulatorTLSTest, ServesHTTPSWithGivenCertificateFiles) {
  auto tls = GenerateLocalTLS();
  ASSERT_TRUE(tls.has_value());
  std::string dir = TempDir("files");
  WriteText(dir + "/cert.pem", tls->certPEM);
  WriteText(dir + "/key.pem", tls->keyPEM);
  WriteText(dir + "/ca.pem", tls->caCertPEM);

  Options options = TLSOptions();
  options.certFile = dir + "/cert.pem";
  options.keyFile = dir + "/key.pem";
  Simulator sim(options);
  ASSERT_TRUE(sim.Start().has_value());
  // With certificate files given, no CA is generated, so CACertPEM is empty and the file's CA must
  // be trusted instead.
  EXPECT_EQ(sim.CACertPEM(), "");
  FetchOptions o;
  o.caFile = dir + "/ca.pem";
  Fetched got = Fetch(sim.AuthURL() + "/.well-known/openid-configuration", o);
  ASSERT_TRUE(got.ok()) << got.error;
  // The issuer follows the scheme: https under TLS.
  EXPECT_EQ(ParseJSON(got.body)["issuer"],
            "https://127.0.0.1:" + std::to_string(sim.port()) + "/idp/");

  Options missing = TLSOptions();
  missing.certFile = dir + "/absent.pem";
  missing.keyFile = dir + "/key.pem";
  Simulator broken(missing);
  // A certificate file that does not exist makes Start fail.
  EXPECT_FALSE(broken.Start().has_value());
  std::filesystem::remove_all(dir);
}

TEST(RouterTest, MatchesRawSegmentsAndDecodesEachAfterTheSplit) {
  Router router;
  router.Add("GET", "/v1/gateways/{serial}", Access::Credentials,
             [](const RouteContext&) { return Answer::Empty(200); });
  router.Add("GET", "/v1/gateways/{serial}/apps/{app}", Access::Credentials,
             [](const RouteContext&) { return Answer::Empty(200); });

  // Segments are split on the raw path, then decoded: %2F stays inside serial and becomes /.
  auto m = router.Find("GET", "/v1/gateways/AB%2FC");
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->route->Key(), "GET /v1/gateways/{serial}");
  EXPECT_EQ(m->params.at("serial"), "AB/C");

  m = router.Find("GET", "/v1/gateways/A%20B/apps/x+y");
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->params.at("serial"), "A B");
  EXPECT_EQ(m->params.at("app"), "x+y");  // "+" is a plus in a path

  // A real slash adds a segment, an empty segment or a bad escape matches nothing, and routes are
  // per method.
  EXPECT_FALSE(router.Find("GET", "/v1/gateways/AB/C").has_value());
  EXPECT_FALSE(router.Find("GET", "/v1/gateways/").has_value());
  EXPECT_FALSE(router.Find("GET", "/v1/gateways/%zz").has_value());
  EXPECT_FALSE(router.Find("PUT", "/v1/gateways/ABC").has_value());
}

TEST(RouterTest, ParsesFormsAndQueries) {
  // "+" turns into a space, empty pairs are skipped, a key without = gets an empty value, and a
  // pair with a bad escape (%G1) is dropped; order is kept.
  auto form = ParseForm("a=1&b=x+y%21&&c&d=%2F&bad=%G1&e=");
  std::vector<std::pair<std::string, std::string>> want = {
      {"a", "1"}, {"b", "x y!"}, {"c", ""}, {"d", "/"}, {"e", ""}};
  EXPECT_EQ(form, want);
  // A cut-off escape gives nullopt; the flag decides whether + means a space.
  EXPECT_EQ(PercentDecode("%41%2", false), std::nullopt);
  EXPECT_EQ(PercentDecode("a+b%2B", false), "a+b+");
  EXPECT_EQ(PercentDecode("a+b%2B", true), "a b+");
}

TEST(SimulatorCommandTest, ParsesTheCommandLine) {
  // Flags take their value either as the next argument or after =.
  auto cmd = ParseCommandLine(
      {"--port", "8089", "--tls", "--ca-out=/tmp/ca.pem", "--demo", "--login-port", "7001"});
  ASSERT_TRUE(cmd.has_value()) << cmd.error().Message();
  EXPECT_EQ(cmd->options.port, 8089);
  EXPECT_EQ(cmd->options.loginPort, 7001);
  EXPECT_TRUE(cmd->options.tls);
  EXPECT_TRUE(cmd->options.demo);
  EXPECT_EQ(cmd->caOut, "/tmp/ca.pem");

  cmd = ParseCommandLine({"--log-polls", "5", "--log-archive-mb=200"});
  ASSERT_TRUE(cmd.has_value()) << cmd.error().Message();
  EXPECT_EQ(cmd->logs.pollsBeforeReady, 5);
  // --log-archive-mb counts MiB: 200 gives 200 × 1024 × 1024 bytes.
  EXPECT_EQ(cmd->logs.generatedBytes, 200u * 1024 * 1024);

  cmd = ParseCommandLine({});
  ASSERT_TRUE(cmd.has_value());
  // Defaults: port 0, login port 6969, neither demo nor TLS.
  EXPECT_EQ(cmd->options.port, 0);
  EXPECT_EQ(cmd->options.loginPort, 6969);
  EXPECT_FALSE(cmd->options.demo);
  EXPECT_FALSE(cmd->options.tls);

  struct Bad {
    std::vector<std::string> args;
    const char* want;
  };
  // Each bad command line and its exact message: missing values, ports out of range or not
  // numbers, TLS file options without --tls or given only in part, --ca-out together with --cert,
  // bad log settings and unknown flags.
  const Bad bad[] = {
      {{"--port"}, "--port needs a value"},
      {{"--port", "80x"}, "invalid port \"80x\""},
      {{"--port", "70000"}, "invalid port \"70000\""},
      {{"--login-port", "0"}, "invalid port \"0\""},
      {{"--login-port"}, "--login-port needs a value"},
      {{"--ca-out", "f"}, "--cert, --key and --ca-out need --tls"},
      {{"--tls", "--cert", "c"}, "--cert and --key must be given together"},
      {{"--tls", "--cert", "c", "--key", "k", "--ca-out", "f"},
       "--ca-out writes the generated CA and cannot be used with --cert"},
      {{"--log-polls", "-1"}, "invalid --log-polls \"-1\""},
      {{"--log-polls", "2x"}, "invalid --log-polls \"2x\""},
      {{"--log-archive-mb", "1048577"}, "invalid --log-archive-mb \"1048577\""},
      {{"--verbose"}, "unknown argument \"--verbose\""},
  };
  for (const auto& b : bad) {
    auto got = ParseCommandLine(b.args);
    ASSERT_FALSE(got.has_value()) << b.want;
    EXPECT_EQ(got.error().Message(), b.want);
  }
}

TEST(SimulatorCommandTest, StartupLinesNeverShowASecretFromTheEnvironment) {
  Options options;
  options.signingKey = SharedSigningKey();
  Simulator sim(options);
  ASSERT_TRUE(sim.Start().has_value());

  // Held in optionals so each variable can be set anew with emplace and ended with reset; nullopt
  // leaves it unset.
  std::optional<norvik::testing::ScopedEnv> token;
  std::optional<norvik::testing::ScopedEnv> secret;
  token.emplace("HALVORA_SIM_API_TOKEN", std::nullopt);
  secret.emplace("HALVORA_SIM_API_SECRET", std::nullopt);
  auto cmd = ParseCommandLine({"--demo"});
  ASSERT_TRUE(cmd.has_value());
  // With neither variable set, --demo prints the built-in demo token and secret in full after the
  // three URLs.
  EXPECT_EQ(StartupLines(sim, *cmd), "ENDPOINT=" + sim.Endpoint() +
                                         "\nNORVIK_AUTH_URL=" + sim.AuthURL() +
                                         "\nNORVIK_STORE_UPLOAD_URL=" + sim.StoreUploadURL() +
                                         "\nNORVIK_API_TOKEN=demo-api-token\nNORVIK_API_SECRET=" +
                                         std::string(demo::kAPISecret) + "\n");

  token.emplace("HALVORA_SIM_API_TOKEN", "tok-from-env");
  secret.emplace("HALVORA_SIM_API_SECRET", "hunter2-from-env");
  // The variables are read when the command line is parsed, so resetting them afterwards leaves
  // cmd as parsed.
  cmd = ParseCommandLine({"--demo"});
  token.reset();
  secret.reset();
  ASSERT_TRUE(cmd.has_value());
  EXPECT_EQ(cmd->options.demoAPIToken, "tok-from-env");
  EXPECT_EQ(cmd->options.demoAPISecret, "hunter2-from-env");
  EXPECT_TRUE(cmd->secretFromEnvironment);
  // A secret from the environment is printed as a reference to its variable, never as its value;
  // the token still appears.
  std::string lines = StartupLines(sim, *cmd);
  EXPECT_EQ(lines.find("hunter2"), std::string::npos) << lines;
  EXPECT_NE(lines.find("NORVIK_API_TOKEN=tok-from-env\n"), std::string::npos);
  EXPECT_NE(lines.find("NORVIK_API_SECRET=$HALVORA_SIM_API_SECRET\n"), std::string::npos);

  cmd = ParseCommandLine({});
  // Without --demo there are no API lines, and the login port line appears only when --login-port
  // is given.
  EXPECT_EQ(StartupLines(sim, *cmd).find("NORVIK_API"), std::string::npos);
  EXPECT_EQ(StartupLines(sim, *cmd).find("NORVIK_LOGIN_PORT"), std::string::npos);
  cmd = ParseCommandLine({"--login-port=7002"});
  EXPECT_NE(StartupLines(sim, *cmd).find("\nNORVIK_LOGIN_PORT=7002\n"), std::string::npos);
}

}  // namespace
}  // namespace norvik::sim

namespace norvik::sim {
namespace {

TEST(SimulatorCommandTest, GeneratedFleetSize) {
  // --gateways takes a positive whole count and needs --demo; zero, negative, exponent and too
  // large values are refused with their text quoted.
  auto cmd = ParseCommandLine({"--demo", "--gateways", "100000"});
  ASSERT_TRUE(cmd.has_value()) << cmd.error().Message();
  EXPECT_EQ(cmd->options.gateways, 100000u);
  EXPECT_EQ(ParseCommandLine({"--demo"})->options.gateways, 0u);

  struct Bad {
    std::vector<std::string> args;
    const char* want;
  };
  const Bad bad[] = {
      {{"--demo", "--gateways", "0"}, "invalid gateway count \"0\""},
      {{"--demo", "--gateways", "-5"}, "invalid gateway count \"-5\""},
      {{"--demo", "--gateways=1e5"}, "invalid gateway count \"1e5\""},
      {{"--demo", "--gateways", "99999999999"}, "invalid gateway count \"99999999999\""},
      {{"--gateways", "10"}, "--gateways fills the demo organization and needs --demo"},
  };
  for (const auto& b : bad) {
    auto got = ParseCommandLine(b.args);
    ASSERT_FALSE(got.has_value()) << b.want;
    EXPECT_EQ(got.error().Message(), b.want);
  }
}

}  // namespace
}  // namespace norvik::sim
