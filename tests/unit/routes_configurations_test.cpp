// The simulator's configuration routes on their own, through a plain HTTP
// client.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/jwt.h"
#include "sim/demo.h"
#include "sim/simulator.h"
#include "support/sim_fixture.h"
#include "support/sim_test_client.h"

namespace norvik::sim {
namespace {

using nlohmann::json;
using testing::Fetch;
using testing::Fetched;
using testing::FetchOptions;

// A second organisation's ID, given its own admin key in SetUp, used to show that stored
// configurations stay within their organisation.
constexpr const char* kOtherOrgID = "0b7e8f1c-2a3d-4c5e-9f60-718293a4b5c6";

class ConfigurationRoutesTest : public norvik::testing::SimFixture {
 protected:
  void SetUp() override {
    SimFixture::SetUp();
    // Returns early when the base SetUp had a fatal failure, which skips the keys and organisation
    // added below.
    if (HasFatalFailure()) return;
    // Adds a key with the member role in the demo organisation, used by the administrator-only
    // checks.
    sim_->AddAPIKey("member-token", "member-secret",
                    Identity{"", std::string(demo::kOrganizationID), "member", {}});
    sim_->AddOrganization(Organization{kOtherOrgID, "Other Org"});
    sim_->AddAPIKey("other-token", "other-secret", Identity{"", kOtherOrgID, "admin", {}});
  }

  // Every request carries the token and secret headers, defaulting to the demo key; the other keys
  // are passed explicitly.
  Fetched Send(const std::string& method, const std::string& pathAndQuery, const std::string& body,
               const std::string& token = std::string(demo::kAPIToken),
               const std::string& secret = std::string(demo::kAPISecret)) {
    FetchOptions o;
    o.method = method;
    o.body = body;
    o.headers = {"X-Norvik-Api-Token: " + token, "X-Norvik-Api-Secret: " + secret};
    return Fetch(sim_->Endpoint() + pathAndQuery, o);
  }
  // Posts with serial S1 and dryRun=false by default, so an accepted document is stored.
  Fetched Create(const std::string& body, const std::string& query = "serial=S1&dryRun=false") {
    return Send("POST", "/configurations?" + query, body);
  }
  json List(const std::string& query, const std::string& token = std::string(demo::kAPIToken),
            const std::string& secret = std::string(demo::kAPISecret)) {
    Fetched f = Send("GET", "/configurations?" + query, "", token, secret);
    EXPECT_EQ(f.status, 200) << f.body;
    // Parsing without exceptions turns a non-JSON body into a discarded value instead of throwing,
    // so the failed status check above is what gets reported.
    return json::parse(f.body, nullptr, false);
  }
  static json Body(const Fetched& f) { return json::parse(f.body, nullptr, false); }
};

TEST_F(ConfigurationRoutesTest, RefusesInvalidDocumentsWithJSONErrors) {
  struct Case {
    std::string body;
    int status;
    std::string message;
  };
  // Each document fails its own type's checks and returns 400, with error invalid_configuration
  // and a message naming the problem.
  const Case cases[] = {
      {R"({"type":"APP_SETS","settings":{}})", 400,
       "unsupported configuration request type APP_SETS"},
      {R"({"type":"TIME"})", 400, "a configuration needs its settings"},
      {R"({"type":"TIME","settings":{"zone":"Nowhere/Land"}})", 400,
       "time configuration requires a valid timezone; (Nowhere/Land) is invalid"},
      {R"({"type":"NETWORK","meta":"SSH_IS_ENABLED","settings":{"connections":{}}})", 400,
       "meta value SSH_IS_ENABLED is not valid for reported NETWORK configuration"},
      {R"({"type":"NETWORK","settings":{"connections":{"default-ethernet-dhcp":{"connection":)"
       R"({"id":"default-ethernet-dhcp","type":"802-3-ethernet"}}}}})",
       400, "the default-ethernet-dhcp connection cannot be changed"},
      {R"({"type":"APP_SET","settings":{"app":{"Bad":1}}})", 400,
       "invalid option Bad for app app - must match regular expression "
       "^(?:[a-z0-9]+-?)*[a-z](?:-?[a-z0-9])*$"},
  };
  for (const auto& c : cases) {
    Fetched f = Create(c.body);
    EXPECT_EQ(f.status, c.status) << c.body;
    json body = Body(f);
    EXPECT_EQ(body["error"], "invalid_configuration") << c.body;
    EXPECT_EQ(body["message"], c.message) << c.body;
  }
  // With no serial the request itself is refused as invalid_request. The empty list afterwards
  // shows that none of the refused posts were stored.
  Fetched noSerial = Create(R"({"type":"TIME","settings":{}})", "dryRun=true");
  EXPECT_EQ(noSerial.status, 400);
  EXPECT_EQ(Body(noSerial)["error"], "invalid_request");
  EXPECT_EQ(List("serial=S1"), json::array());
}

TEST_F(ConfigurationRoutesTest, OnlyAdministratorsWriteAdminTypes) {
  const std::string refresh = R"({"type":"MANAGED_REFRESH","settings":{"allLatest":true}})";
  // The same MANAGED_REFRESH document gets 403 with the member key and 200 with the demo key,
  // while a TIME document from the member key succeeds.
  Fetched member = Send("POST", "/configurations?serial=S1&dryRun=false", refresh, "member-token",
                        "member-secret");
  EXPECT_EQ(member.status, 403);
  EXPECT_EQ(Body(member)["message"], "only administrators may send MANAGED_REFRESH configurations");
  EXPECT_EQ(Create(refresh).status, 200);
  Fetched time = Send("POST", "/configurations?serial=S1&dryRun=false",
                      R"({"type":"TIME","settings":{}})", "member-token", "member-secret");
  EXPECT_EQ(time.status, 200) << time.body;
}

TEST_F(ConfigurationRoutesTest, NetworkDocumentsGetTheirDefaultsAndAreStoredRedacted) {
  // The stored wireless connection gains key-mgmt, interface-name and ipv4 method defaults. Its
  // psk is stored and returned as a REDACTED: marker, and neither the post response nor the list
  // contains the posted value.
  Fetched f = Create(
      R"({"type":"NETWORK","settings":{"connections":{"office":{"connection":{"id":"office"},)"
      R"("802-11-wireless":{"ssid":"office"},"802-11-wireless-security":{"psk":"wifi-secret"}}}}})");
  ASSERT_EQ(f.status, 200) << f.body;
  json listed = List("serial=S1");
  ASSERT_EQ(listed.size(), 1u);
  const json& office = listed[0]["settings"]["connections"]["office"];
  EXPECT_EQ(office["802-11-wireless-security"]["key-mgmt"], "wpa-psk");
  EXPECT_EQ(office["connection"]["interface-name"], "wlan0");
  EXPECT_EQ(office["ipv4"]["method"], "auto");
  const std::string psk = office["802-11-wireless-security"]["psk"];
  EXPECT_EQ(psk.rfind("REDACTED:", 0), 0u);
  EXPECT_EQ(f.body.find("wifi-secret"), std::string::npos);
  EXPECT_EQ(listed.dump().find("wifi-secret"), std::string::npos);
}

TEST_F(ConfigurationRoutesTest, DryRunStoresNothing) {
  // The dry run still returns the checked document with its type, but nothing is listed
  // afterwards.
  Fetched f = Create(R"({"type":"EAP_MODE","settings":{"enabled":true,"channel":"beta"}})",
                     "serial=S1&dryRun=true");
  ASSERT_EQ(f.status, 200) << f.body;
  EXPECT_EQ(Body(f)["type"], "EAP_MODE");
  EXPECT_EQ(List("serial=S1"), json::array());
}

TEST_F(ConfigurationRoutesTest, StatesBelongToOneOrganizationAndOneGateway) {
  // The stored document is listed only for its own serial and only to its own organisation's key.
  ASSERT_EQ(Create(R"({"type":"TIME","settings":{"zone":"UTC"}})").status, 200);
  EXPECT_EQ(List("serial=S1").size(), 1u);
  EXPECT_EQ(List("serial=S2"), json::array());
  EXPECT_EQ(List("serial=S1", "other-token", "other-secret"), json::array());
}

TEST_F(ConfigurationRoutesTest, QueryValuesArriveEscapedTwice) {
  // "A B/1" as the client sends it: form-encoded, then escaped again.
  ASSERT_EQ(Create(R"({"type":"TIME","settings":{}})", "dryRun=false&serial=A%2BB%252F1").status,
            200);
  // WithState exposes the stored state directly. The serial key is decoded twice to A B/1: %2B
  // goes to + and then to a space, while %252F goes to %2F and then to /.
  sim_->WithState([](State& s) {
    EXPECT_TRUE(s.requestedConfigurations.at(std::string(demo::kOrganizationID)).contains("A B/1"));
  });
  EXPECT_EQ(List("serial=A%2BB%252F1").size(), 1u);
}

TEST_F(ConfigurationRoutesTest, ListFiltersByTypeAndKeepsTheMostRecent) {
  // Three TIME posts store three versions of the same type, the last being version 3.
  for (const char* zone : {"UTC", "Europe/Oslo", "Asia/Tokyo"}) {
    ASSERT_EQ(Create(std::string(R"({"type":"TIME","settings":{"zone":")") + zone + "\"}}").status,
              200);
  }
  ASSERT_EQ(Create(R"({"type":"EAP_MODE","settings":{"enabled":false}})").status, 200);

  // By default only the newest document of each type is listed: EAP_MODE first, then TIME at
  // version 3 with the last zone posted.
  json recent = List("serial=S1");
  ASSERT_EQ(recent.size(), 2u);
  EXPECT_EQ(recent[0]["type"], "EAP_MODE");
  EXPECT_EQ(recent[1]["type"], "TIME");
  EXPECT_EQ(recent[1]["version"], 3);
  EXPECT_EQ(recent[1]["settings"]["zone"], "Asia/Tokyo");

  // With mostRecent=false, every version of the filtered type is listed, oldest first.
  json all = List("serial=S1&type=TIME&mostRecent=false");
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0]["settings"]["zone"], "UTC");
  EXPECT_EQ(all[2]["version"], 3);

  // An unknown type in the filter is refused with the same message a post would get.
  Fetched bad = Send("GET", "/configurations?serial=S1&type=TIMES", "");
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(Body(bad)["message"], "unsupported configuration request type TIMES");
}

TEST_F(ConfigurationRoutesTest, GatewayConfigurationFile) {
  // PUT stores a whole gateway file. The bad option, wrong kind and non-JSON bodies that follow
  // each get 400.
  Fetched ok = Send("PUT", "/gateways/S1/config",
                    R"({"apps":{"a":{"values":{"level":1}}},"time":{"zone":"UTC"}})");
  EXPECT_EQ(ok.status, 200) << ok.body;
  Fetched badOption = Send("PUT", "/gateways/S1/config", R"({"apps":{"a":{"values":{"X":1}}}})");
  EXPECT_EQ(badOption.status, 400);
  EXPECT_EQ(Body(badOption)["error"], "invalid_configuration");
  Fetched badType = Send("PUT", "/gateways/S1/config", R"({"apps":[]})");
  EXPECT_EQ(badType.status, 400);
  Fetched notJSON = Send("PUT", "/gateways/S1/config", "apps: []");
  EXPECT_EQ(notJSON.status, 400);
  // Only S1 is stored, and it still holds level 1 from the first PUT, so the refused PUTs changed
  // nothing.
  sim_->WithState([](State& s) {
    const auto& configs = s.gatewayConfigs.at(std::string(demo::kOrganizationID));
    ASSERT_EQ(configs.size(), 1u);
    EXPECT_EQ(configs.at("S1").Apps.at("a").Values.at("level"), 1);
  });
}

}  // namespace
}  // namespace norvik::sim
