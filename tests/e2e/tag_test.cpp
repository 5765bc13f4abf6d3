// The tag and feature commands end to end: what reaches the service, what the
// user sees, and how each command fails.
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include "e2e/harness.h"
#include "sim/demo.h"

namespace norvik::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// The demo tags in the text view, one row per tag, with FOR SITES false where the flag is unset.
constexpr const char* kDemoTagsText =
    "  TAG     FOR SITES  \n"
    "  bench   false      \n"
    "  floor   false      \n"
    "  line    false      \n"
    "  region  true       \n"
    "  tier    true       \n";

// The JSON view leaves out forSite when it is false and keeps it when true, so only region and
// tier carry it.
constexpr const char* kDemoTagsJSON =
    R"({"tags":[{"key":"bench"},{"key":"floor"},{"key":"line"},)"
    R"({"key":"region","forSite":true},{"key":"tier","forSite":true}]})"
    "\n";

class TagFeatureTest : public E2E {
 protected:
  // The requests that reached the service under `prefix`.
  std::vector<sim::RecordedRequest> RequestsTo(std::string_view prefix) {
    std::vector<sim::RecordedRequest> out;
    for (auto& r : sim_->Requests()) {
      // A prefix such as /v1/ catches every API call, so an empty result proves that nothing was
      // sent.
      if (r.path.starts_with(prefix)) out.push_back(std::move(r));
    }
    return out;
  }
  // Expects exactly one match. On zero it returns a default request, so the field checks fail
  // instead of reading an empty vector; on several it returns the last.
  sim::RecordedRequest OnlyRequest(std::string_view prefix) {
    auto requests = RequestsTo(prefix);
    EXPECT_EQ(requests.size(), 1u);
    return requests.empty() ? sim::RecordedRequest{} : requests.back();
  }
  // Reads the demo organization's stored tags straight from simulator state, adding +site to tags
  // for sites, so a test sees what a create or delete changed without running another command.
  std::vector<std::string> StoredTagKeys() {
    std::vector<std::string> keys;
    sim_->WithState([&](sim::State& s) {
      for (const auto& t : s.fleet.tags[std::string(sim::demo::kOrganizationID)]) {
        keys.push_back(t.Key + (t.ForSite ? "+site" : ""));
      }
    });
    return keys;
  }
};

// ---- tag ---------------------------------------------------------------------

TEST_F(TagFeatureTest, TagListInTextAndJSON) {
  auto text = RunAPI({"tag", "list"});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  EXPECT_EQ(text.out, kDemoTagsText);
  // Listing makes one GET to /v1/tags with no body.
  auto req = OnlyRequest("/v1/");
  EXPECT_EQ(req.method, "GET");
  EXPECT_EQ(req.target, "/v1/tags");
  EXPECT_EQ(req.body, "");

  // Arguments are not looked at; the alias works.
  auto json = RunAPI({"t", "list", "ignored", "words", "--json"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(json.out, kDemoTagsJSON);

  // An empty list from the service prints a message in text but an empty array in JSON.
  sim_->SetFault("GET /v1/tags", sim::Fault::WithStatus(200, R"({"tags":[]})"));
  EXPECT_EQ(RunAPI({"tag", "list"}).out, "No tags found\n");
  EXPECT_EQ(RunAPI({"tag", "list", "-j"}).out, "{\"tags\":[]}\n");

  // What the record does not declare is dropped; keys match in any case.
  sim_->SetFault("GET /v1/tags",
                 sim::Fault::WithStatus(200, R"({"TAGS":[{"KEY":"a&b","Value":"v","x":1}]})"));
  EXPECT_EQ(RunAPI({"tag", "list", "-j"}).out,
            "{\"tags\":[{\"key\":\"a\\u0026b\",\"value\":\"v\"}]}\n");
}

TEST_F(TagFeatureTest, TagCreateSendsTheFlagThenTheKey) {
  auto plain = RunAPI({"tag", "create", "zone"});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_EQ(plain.out, "Tag: zone\n");
  auto req = OnlyRequest("/v1/");
  EXPECT_EQ(req.method, "POST");
  EXPECT_EQ(req.target, "/v1/tags");
  // The body puts forSite before key and sends forSite false when the flag is absent; the exact
  // bytes, field order included, are compared.
  EXPECT_EQ(req.body, R"({"forSite":false,"key":"zone"})");

  sim_->ClearRequests();
  auto site = RunAPI({"tag", "create", "building", "--for-site", "--json"});
  ASSERT_EQ(site.exitCode, 0) << site.err;
  // The JSON echo puts key first, the reverse of the request body's order.
  EXPECT_EQ(site.out, "{\"key\":\"building\",\"forSite\":true}\n");
  EXPECT_EQ(OnlyRequest("/v1/").body, R"({"forSite":true,"key":"building"})");
  // Stored state now holds both new tags among the demo ones, listed in ascending key order.
  EXPECT_THAT(StoredTagKeys(), ::testing::ElementsAre("bench", "building+site", "floor", "line",
                                                      "region+site", "tier+site", "zone"));

  // The key is the service's to check.
  sim_->ClearRequests();
  // The client forwards the key unchecked: the request is sent, and the service's bad_request body
  // is printed.
  auto invalid = RunAPI({"tag", "create", "bad#key"});
  EXPECT_EQ(invalid.exitCode, 1);
  EXPECT_THAT(invalid.err,
              StartsWith("Error: API Error - {\"error\":\"bad_request\",\"message\":\"'bad#key' is "
                         "not a valid name - names must not contain any special characters"));
  EXPECT_EQ(OnlyRequest("/v1/").body, R"({"forSite":false,"key":"bad#key"})");
  // zone was created at the start of this test, so a second create fails as a duplicate.
  auto again = RunAPI({"tag", "create", "zone"});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_THAT(again.err, HasSubstr("API Error - "));
  EXPECT_THAT(again.err, HasSubstr("already exists"));
}

TEST_F(TagFeatureTest, TagCreateFailures) {
  // Zero keys, two keys, or the flag alone each fail the one-argument check before any request and
  // show the TAG_KEY usage.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"tag", "create"}, {"tag", "create", "a", "b"}, {"tag", "create", "--for-site"}}) {
    auto r = RunAPI(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, StartsWith("Error: accepts 1 arg(s), received "));
    EXPECT_THAT(r.err, HasSubstr("create TAG_KEY [--for-site]"));
  }
  EXPECT_TRUE(RequestsTo("/v1/").empty());

  // A non-JSON body on create names the URL and quotes the response.
  sim_->SetFault("POST /v1/tags", sim::Fault::NonJSON("<html>busy</html>"));
  auto bad = RunAPI({"tag", "create", "zone"});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_THAT(bad.err, StartsWith("Error: couldn't understand response from server: " +
                                  sim_->Endpoint() + "/tags - response: <html>busy</html>"));

  // A key that is a number instead of a string fails on the same decode path.
  sim_->SetFault("POST /v1/tags", sim::Fault::WithStatus(200, R"({"key":7})"));
  EXPECT_THAT(RunAPI({"tag", "create", "zone"}).err,
              StartsWith("Error: couldn't understand response from server: "));

  // The create help states the key limits and documents --for-site.
  auto help = Run({"tag", "create", "--help"});
  EXPECT_THAT(help.out,
              HasSubstr("Creates a new tag in your organization. Tag keys must have fewer than 32 "
                        "characters, and must not have any special characters."));
  EXPECT_THAT(help.out, HasSubstr("--for-site"));
  EXPECT_THAT(help.out, HasSubstr("Add this flag if the tag is meant to be used with Sites"));
}

TEST_F(TagFeatureTest, TagDelete) {
  auto r = RunAPI({"tag", "delete", "floor"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Success is reported on stderr only, leaving stdout empty.
  EXPECT_EQ(r.out, "");
  EXPECT_THAT(r.err, HasSubstr("Tag 'floor' deleted."));
  auto req = OnlyRequest("/v1/");
  EXPECT_EQ(req.method, "DELETE");
  EXPECT_EQ(req.target, "/v1/tags/floor");
  EXPECT_EQ(req.body, "");
  // floor is gone from stored state, and the other demo tags remain.
  EXPECT_THAT(StoredTagKeys(), ::testing::ElementsAre("bench", "line", "region+site", "tier+site"));

  // The key is one path segment, whatever it holds.
  sim_->ClearRequests();
  // Space, slash, dots and ? are percent-encoded, giving a%20b%2F..%2Fc%3Fd; the service's
  // not-found message quotes the raw key, with its quotes escaped as \".
  auto odd = RunAPI({"tag", "delete", "a b/../c?d"});
  EXPECT_EQ(odd.exitCode, 1);
  EXPECT_EQ(OnlyRequest("/v1/").path, "/v1/tags/a%20b%2F..%2Fc%3Fd");
  EXPECT_THAT(odd.err, StartsWith("Error: API Error - "));
  EXPECT_THAT(odd.err, HasSubstr("tag \\\"a b/../c?d\\\" not found"));
  EXPECT_THAT(odd.err, Not(HasSubstr("deleted")));
}

TEST_F(TagFeatureTest, TagDeleteRefusalsSendNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // Refused locally: a wrong argument count, an empty key, and a key of just .., which is rejected
  // as a path argument; none of them reaches the service.
  const Case cases[] = {
      {{"tag", "delete"}, "Error: accepts 1 arg(s), received 0\n"},
      {{"tag", "delete", "a", "b"}, "Error: accepts 1 arg(s), received 2\n"},
      {{"tag", "delete", ""}, "Error: argument \"tag key\" is required\n"},
      {{"tag", "delete", ".."}, "Error: invalid path argument \"..\" for \"tags/%s\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    auto r = RunAPI(c.args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, StartsWith(c.error));
    EXPECT_THAT(r.err, HasSubstr("delete TAG_KEY"));
    EXPECT_THAT(r.err, Not(HasSubstr("deleted")));
  }
  EXPECT_TRUE(RequestsTo("/v1/").empty());
}

TEST_F(TagFeatureTest, TagGroupHelp) {
  auto help = Run({"tag"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_THAT(help.out, HasSubstr("Interacts with the tags in your organization"));
  // The first mention of each subcommand must come in alphabetical order: create, then delete,
  // then list.
  auto create = help.out.find("create");
  auto del = help.out.find("delete");
  auto list = help.out.find("list");
  ASSERT_NE(create, std::string::npos);
  EXPECT_LT(create, del);
  EXPECT_LT(del, list);
  EXPECT_THAT(help.out, HasSubstr("Deletes a tag from your organization"));
  EXPECT_THAT(help.out, HasSubstr("Lists the tags in your organization"));
}

// ---- feature -----------------------------------------------------------------

TEST_F(TagFeatureTest, FeatureEnableAndDisable) {
  // Enable sends PUT /v1/features with the name and enable true, confirms on stderr only, and info
  // then reads the new state back.
  auto on = RunAPI({"feature", "enable", "WIFI_AUTOCONNECT"});
  ASSERT_EQ(on.exitCode, 0) << on.err;
  EXPECT_EQ(on.out, "");
  EXPECT_THAT(on.err, HasSubstr("Successfully sent command to enable feature."));
  auto req = OnlyRequest("/v1/");
  EXPECT_EQ(req.method, "PUT");
  EXPECT_EQ(req.target, "/v1/features");
  EXPECT_EQ(req.body, R"({"name":"WIFI_AUTOCONNECT","enable":true})");
  // Text info prints each setting's key upper-cased with its value, between blank lines.
  EXPECT_EQ(RunAPI({"feature", "info", "WIFI_AUTOCONNECT"}).out, "\nENABLED:  true\n\n");

  sim_->ClearRequests();
  // f is the group's alias; disable sends enable false.
  auto off = RunAPI({"f", "disable", "WIFI_AUTOCONNECT"});
  ASSERT_EQ(off.exitCode, 0) << off.err;
  EXPECT_THAT(off.err, HasSubstr("Successfully sent command to disable feature."));
  EXPECT_EQ(OnlyRequest("/v1/").body, R"({"name":"WIFI_AUTOCONNECT","enable":false})");
  EXPECT_EQ(RunAPI({"feature", "info", "WIFI_AUTOCONNECT", "-j"}).out, "{\"enabled\":false}\n");

  // Any name goes as typed; the service decides.
  sim_->ClearRequests();
  // The service's refusal replaces the success message, and the command exits 1.
  auto other = RunAPI({"feature", "enable", "wifi autoconnect"});
  EXPECT_EQ(other.exitCode, 1);
  EXPECT_EQ(OnlyRequest("/v1/").body, R"({"name":"wifi autoconnect","enable":true})");
  EXPECT_THAT(other.err, StartsWith("Error: API Error - "));
  EXPECT_THAT(other.err, Not(HasSubstr("Successfully")));

  // The list of valid features appears both in enable's help and in the bare group help.
  auto help = Run({"feature", "enable", "--help"});
  EXPECT_THAT(help.out,
              HasSubstr("Valid features for enabling and disabling are: WIFI_AUTOCONNECT."));
  EXPECT_THAT(help.out, HasSubstr("enable FEATURE_NAME"));
  EXPECT_THAT(Run({"feature"}).out,
              HasSubstr("Valid features for enabling and disabling are: WIFI_AUTOCONNECT."));
}

TEST_F(TagFeatureTest, FeatureFailures) {
  // Each verb takes exactly one name; zero or two fail locally, so no request is made.
  for (const char* verb : {"enable", "disable", "info"}) {
    SCOPED_TRACE(verb);
    auto none = RunAPI({"feature", verb});
    EXPECT_THAT(none.err, StartsWith("Error: accepts 1 arg(s), received 0\n"));
    auto two = RunAPI({"feature", verb, "a", "b"});
    EXPECT_THAT(two.err, StartsWith("Error: accepts 1 arg(s), received 2\n"));
    EXPECT_EQ(two.exitCode, 1);
  }
  EXPECT_TRUE(RequestsTo("/v1/").empty());

  // An empty 503 body yields the status and its standard reason text, and no success message.
  sim_->SetFault("PUT /v1/features", sim::Fault::WithEmptyBody(503));
  auto down = RunAPI({"feature", "disable", "WIFI_AUTOCONNECT"});
  EXPECT_EQ(down.exitCode, 1);
  EXPECT_THAT(down.err,
              StartsWith("Error: API Error - Status: 503, Message: 503 Service Unavailable\n"));
  EXPECT_THAT(down.err, Not(HasSubstr("Successfully")));
}

TEST_F(TagFeatureTest, FeatureInfo) {
  auto text = RunAPI({"feature", "info", "site-maintenance"});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  // Text info shows upper-cased keys in order and arrays in brackets without quotes, so the
  // weekdays Sat and Sun print as [Sat Sun].
  EXPECT_EQ(text.out, "\nENABLED:  true\nMAXWINDOWHOURS:  6\nWEEKDAYS:  [Sat Sun]\n\n");
  auto req = OnlyRequest("/v1/");
  EXPECT_EQ(req.method, "GET");
  EXPECT_EQ(req.target, "/v1/features/site-maintenance");

  auto json = RunAPI({"feature", "info", "site-maintenance", "--json"});
  EXPECT_EQ(json.out, "{\"enabled\":true,\"maxWindowHours\":6,\"weekdays\":[\"Sat\",\"Sun\"]}\n");

  sim_->ClearRequests();
  auto missing = RunAPI({"feature", "info", "no/such"});
  EXPECT_EQ(missing.exitCode, 1);
  // The slash in no/such is encoded, so the name stays one segment after /v1/features/.
  EXPECT_EQ(OnlyRequest("/v1/").path, "/v1/features/no%2Fsuch");
  EXPECT_THAT(missing.err, StartsWith("Error: API Error - "));

  // Settings of any shape, in ascending key order.
  sim_->SetFault("GET /v1/features/{name}",
                 sim::Fault::WithStatus(200, R"({"z":null,"a":{"k":[1,2.5,"x"]},"m":1000000})"));
  // Traced: null prints <nil>, the nested object prints map[k:[1 2.5 x]], 1000000 prints 1e+06,
  // and keys a, m, z come out as A, M, Z.
  EXPECT_EQ(RunAPI({"feature", "info", "x"}).out,
            "\nA:  map[k:[1 2.5 x]]\nM:  1e+06\nZ:  <nil>\n\n");
}

// An answer that is not an object of settings fails with the decoder's own
// error, never the parsing error that names the URL.
TEST_F(TagFeatureTest, FeatureInfoOfAnAnswerThatIsNotAnObject) {
  // A JSON array, a bare literal, HTML and an empty body each fail with exit 1 and nothing on
  // stdout.
  for (const char* body : {R"(["enabled"])", "true", "<html>no</html>", ""}) {
    SCOPED_TRACE(body);
    sim_->SetFault("GET /v1/features/{name}", sim::Fault::WithStatus(200, body));
    auto r = RunAPI({"feature", "info", "x"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, StartsWith("Error: "));
    EXPECT_THAT(r.err, Not(HasSubstr("couldn't understand response from server")));
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
}  // namespace norvik::testing
