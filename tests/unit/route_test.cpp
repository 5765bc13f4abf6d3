/*
 * Tests for Route::Build and the copies made by WithHost and WithQueries, using catalogue routes
 * and hand-built Route values of host, path template, part names and queries. Build fills each %s
 * or %v verb with one percent-encoded path segment, then cleans and encodes the template's own
 * text. It then joins the result to an optional base address and appends sorted queries. Wrong
 * argument counts or kinds, empty or dot arguments and base addresses that fail to parse come back
 * as errors whose exact text is pinned here.
 */
#include "urls/route.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "urls/catalogue.h"

namespace norvik::urls {
namespace {

// Marks the test failed on an error but still returns "", so the caller's EXPECT_EQ also reports
// which case went wrong.
std::string MustBuild(const Result<std::string>& r) {
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().Message());
  return r.value_or("");
}

// ---- building -----------------------------------------------------------------

TEST(RouteTest, BuildsRelativeUrls) {
  EXPECT_EQ(MustBuild(GatewaysSerialReboot.Build("ABC123")), "gateways/ABC123/reboot");
  // The revision verb accepts an int, a negative int64 or a string of digits and prints each the
  // same way.
  EXPECT_EQ(MustBuild(AppsNameRevisionsRevision.Build("myapp", 12)), "apps/myapp/revisions/12");
  EXPECT_EQ(MustBuild(AppsNameRevisionsRevision.Build("myapp", std::int64_t{-3})),
            "apps/myapp/revisions/-3");
  EXPECT_EQ(MustBuild(AppsNameRevisionsRevision.Build("myapp", std::string("7"))),
            "apps/myapp/revisions/7");
  EXPECT_EQ(MustBuild(SitesNameGatewaysSerial.Build(std::string_view("north"), "X1")),
            "sites/north/gateways/X1");
  EXPECT_EQ(MustBuild(Gateways.Build()), "gateways");
  EXPECT_EQ(MustBuild(Whoami.Build()), "whoami");
}

TEST(RouteTest, EachArgumentIsExactlyOneEncodedSegment) {
  struct Case {
    std::string argument;
    std::string want;
  };
  // Every byte outside letters, digits, -_.~ and $&+,:;=@ is escaped as upper-case %XX, including
  // '/', so an argument can never add a path level. '%' becomes %25, so already-encoded text is
  // encoded again, and !'()* are escaped as well.
  const Case cases[] = {
      {"a/b", "sites/a%2Fb"},
      {"a b", "sites/a%20b"},
      {"a?b#c", "sites/a%3Fb%23c"},
      {"100%", "sites/100%25"},
      {"%2e%2e", "sites/%252e%252e"},
      {"$&+,:;=@", "sites/$&+,:;=@"},
      {"-_.~", "sites/-_.~"},
      {"AZaz09", "sites/AZaz09"},
      {"\"<>\\^`{|}", "sites/%22%3C%3E%5C%5E%60%7B%7C%7D"},
      {"!'()*", "sites/%21%27%28%29%2A"},
      {"caf\xC3\xA9", "sites/caf%C3%A9"},
      {std::string("a\0b", 3), "sites/a%00b"},
      {"\r\n", "sites/%0D%0A"},
      // Dots inside a name, or more than two, name a resource like any text.
      {"...", "sites/..."},
      {".hidden", "sites/.hidden"},
      {"a..b", "sites/a..b"},
      {"../x", "sites/..%2Fx"},
      {"/", "sites/%2F"},
      {"//", "sites/%2F%2F"},
  };
  // For ../x the dots stay but the slash becomes %2F, so the argument remains one segment and path
  // cleaning never treats it as a parent step.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    EXPECT_EQ(MustBuild(SitesName.Build(c.argument)), c.want);
  }
}

TEST(RouteTest, ArgumentMistakesFailWithTheFilledTemplate) {
  struct Case {
    Result<std::string> got;
    std::string message;
  };
  // Count and kind mistakes use printf-style markers such as %!s(MISSING) and %!(EXTRA int=3), so
  // the message is the template filled as far as the arguments allow.
  const Case cases[] = {
      {GatewaysSerialReboot.Build(), "gateways/%!s(MISSING)/reboot"},
      {SitesNameGatewaysSerial.Build("a"), "sites/a/gateways/%!s(MISSING)"},
      {GatewaysSerialReboot.Build("A", "B"), "gateways/A/reboot%!(EXTRA string=B)"},
      {Gateways.Build(3), "gateways%!(EXTRA int=3)"},
      // The arguments shown are encoded as they would have been sent.
      {GatewaysSerialReboot.Build("a b", 1), "gateways/a%20b/reboot%!(EXTRA int=1)"},
      // A text verb given a number is a mistake, not a conversion.
      {GatewaysSerialReboot.Build(12), "gateways/%!s(int=12)/reboot"},
      {GatewaysSerialReboot.Build(true), "gateways/%!s(bool=true)/reboot"},
      {GatewaysSerialReboot.Build(nullptr), "gateways/%!s(<nil>)/reboot"},
      {Route{"", "a/%d", {}, {}}.Build("x"), "a/%!d(string=x)"},
      {Route{"", "a/%q", {}, {}}.Build("x"), "a/%!q(string=x)"},
      {Route{"", "a/%", {}, {}}.Build(), "a/%!(NOVERB)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    ASSERT_FALSE(c.got.has_value());
    EXPECT_EQ(c.got.error().Message(), c.message);
    // These errors carry the bare "%s" as their Type and the Shared kind, unlike the refusals
    // below, whose Type is their own message pattern.
    EXPECT_EQ(c.got.error().Type(), "%s");
    EXPECT_EQ(c.got.error().kind(), Error::Kind::Shared);
  }
}

TEST(RouteTest, RefusesArgumentsThatNameNoResource) {
  struct Case {
    Result<std::string> got;
    std::string message;
    std::string type;
  };
  // Empty, "." and ".." arguments are refused before encoding, and the message quotes the unfilled
  // template, not the filled path.
  const Case cases[] = {
      {GatewaysSerialReboot.Build(""), "invalid empty path argument for \"gateways/%s/reboot\"",
       "invalid empty path argument for %q"},
      {GatewaysSerialReboot.Build("."), "invalid path argument \".\" for \"gateways/%s/reboot\"",
       "invalid path argument %q for %q"},
      {GatewaysSerialReboot.Build(".."), "invalid path argument \"..\" for \"gateways/%s/reboot\"",
       "invalid path argument %q for %q"},
      {SitesNameGatewaysSerial.Build("north", ".."),
       "invalid path argument \"..\" for \"sites/%s/gateways/%s\"",
       "invalid path argument %q for %q"},
      {SitesNameGatewaysSerial.Build("", "X1"),
       "invalid empty path argument for \"sites/%s/gateways/%s\"",
       "invalid empty path argument for %q"},
      {AppsNameRevisionsRevision.Build("app", std::string()),
       "invalid empty path argument for \"apps/%s/revisions/%v\"",
       "invalid empty path argument for %q"},
      // Also on a route with a base address and queries.
      {GatewaysSerial.WithHost("https://api.example.com/v1")
           .WithQueries({{"includeMetrics", "true"}})
           .Build(".."),
       "invalid path argument \"..\" for \"gateways/%s\"", "invalid path argument %q for %q"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    ASSERT_FALSE(c.got.has_value());
    EXPECT_EQ(c.got.error().Message(), c.message);
    EXPECT_EQ(c.got.error().Type(), c.type);
  }
}

TEST(RouteTest, CleansTheTemplatesOwnText) {
  struct Case {
    Route route;
    std::vector<std::string> args;
    std::string want;
  };
  // Dot segments and repeated or trailing slashes are cleaned after filling. In x/%s/../y with q,
  // the .. removes q and gives x/y. In a%%b the escaped percent is a literal % that then encodes
  // to %25.
  const Case cases[] = {
      {{"", "a/./b/../c//d/", {}, {}}, {}, "a/c/d"},
      {{"", "a//b///c", {}, {}}, {}, "a/b/c"},
      // The template's own ".." removes the whole argument segment before it.
      {{"", "x/%s/../y", {"p"}, {}}, {"q"}, "x/y"},
      {{"", "x/%s/./y/", {"p"}, {}}, {"q"}, "x/q/y"},
      // A relative path keeps a leading "..".
      {{"", "../a/%s", {"p"}, {}}, {"q"}, "../a/q"},
      // The template's own characters are encoded too.
      {{"", "recipes/{recipeName}", {}, {}}, {}, "recipes/%7BrecipeName%7D"},
      {{"", "a%%b/c d", {}, {}}, {}, "a%25b/c%20d"},
      {{"", "", {}, {}}, {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.route.pathFragment);
    // Only the first argument is passed, so each case here supplies at most one.
    Result<std::string> got = c.args.empty() ? c.route.Build() : c.route.Build(c.args.front());
    EXPECT_EQ(MustBuild(got), c.want);
  }
}

TEST(RouteTest, BuildsOnABaseAddress) {
  struct Case {
    std::string host;
    std::string want;
  };
  // Base path and route path are joined with a single slash whatever slashes either side has. Dot
  // segments in the base resolve and cannot climb above the root, escapes such as %2F stay, and
  // the base's query and fragment are dropped.
  const Case cases[] = {
      {"https://api.example.com/v1", "https://api.example.com/v1/gateways/ABC123/reboot"},
      {"https://api.example.com/v1/", "https://api.example.com/v1/gateways/ABC123/reboot"},
      {"https://api.example.com", "https://api.example.com/gateways/ABC123/reboot"},
      {"http://127.0.0.1:8080/v1", "http://127.0.0.1:8080/v1/gateways/ABC123/reboot"},
      {"http://[::1]:8080/v1", "http://[::1]:8080/v1/gateways/ABC123/reboot"},
      {"https://user@api.example.com/v1", "https://user@api.example.com/v1/gateways/ABC123/reboot"},
      {"https://api.example.com//v1//", "https://api.example.com/v1/gateways/ABC123/reboot"},
      // The base path's own dot segments resolve, never above the root.
      {"https://api.example.com/v1/../v2", "https://api.example.com/v2/gateways/ABC123/reboot"},
      {"https://api.example.com/../v1", "https://api.example.com/v1/gateways/ABC123/reboot"},
      // The base path's escapes stay as they are.
      {"https://api.example.com/a%2Fb", "https://api.example.com/a%2Fb/gateways/ABC123/reboot"},
      // The route's queries replace the base's; a fragment is not sent.
      {"https://api.example.com/v1?x=1#top", "https://api.example.com/v1/gateways/ABC123/reboot"},
      {"/v1", "/v1/gateways/ABC123/reboot"},
      {"v1", "v1/gateways/ABC123/reboot"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(MustBuild(GatewaysSerialReboot.WithHost(c.host).Build("ABC123")), c.want);
  }
  // WithHost and WithQueries make copies; the catalogue entry is unchanged.
  EXPECT_EQ(GatewaysSerialReboot.host, "");
  EXPECT_EQ(MustBuild(GatewaysSerialReboot.Build("ABC123")), "gateways/ABC123/reboot");
}

TEST(RouteTest, RefusesABaseAddressThatDoesNotParse) {
  const char* hosts[] = {
      "http://exa mple.com/v1",     // space in the host name
      "http://example.com:80a/v1",  // port that is not a number
      "http://[::1/v1",             // unclosed bracket
      "http://example.com/%zz",     // bad escape
      "http://example.com/%4",      // short escape
      ":foo",                       // missing scheme
      "localhost:8080",             // scheme without "//"
      "1a:b/c",                     // colon in the first segment
      "http://example.com/v1\n",    // control character
  };
  for (const char* host : hosts) {
    SCOPED_TRACE(host);
    // WithHost accepts any text, and the parse failure surfaces only when Build is called.
    auto got = GatewaysSerialReboot.WithHost(host).Build("ABC123");
    ASSERT_FALSE(got.has_value());
    EXPECT_TRUE(got.error().Message().starts_with("parse ")) << got.error().Message();
  }
}

// ---- queries -----------------------------------------------------------------

TEST(RouteTest, QueriesAreSortedAndEncodedTwice) {
  // Queries are emitted sorted by name whatever order they were given in, so dryRun comes before
  // serial.
  EXPECT_EQ(MustBuild(Configurations.WithQueries({{"serial", "X1"}, {"dryRun", "true"}}).Build()),
            "configurations?dryRun=true&serial=X1");
  struct Case {
    std::string value;
    std::string want;
  };
  // Each value is form-encoded, with space as +, then escaped again. So a b becomes a+b and then
  // a%2Bb, while a literal + becomes %2B and then %252B. Unreserved characters pass unchanged, and
  // an empty value leaves nothing after '='.
  const Case cases[] = {
      {"a b", "a%2Bb"},
      {"me@example.com", "me%2540example.com"},
      {"AZaz09-_.~", "AZaz09-_.~"},
      {"a+b", "a%252Bb"},
      {"a&b=c", "a%2526b%253Dc"},
      {"x/y?z#", "x%252Fy%253Fz%2523"},
      {"caf\xC3\xA9", "caf%25C3%25A9"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(MustBuild(Users.WithQueries({{"email", c.value}}).Build()), "users?email=" + c.want);
  }
  // Names are encoded the same way.
  EXPECT_EQ(MustBuild(Users.WithQueries({{"a b", "1"}}).Build()), "users?a%2Bb=1");
}

TEST(RouteTest, EmptyQueryMapAddsNoQuestionMark) {
  // An empty query map adds no trailing '?'.
  EXPECT_EQ(MustBuild(Configurations.WithQueries({}).Build()), "configurations");
  const Route withQueries = Configurations.WithQueries({{"dryRun", "true"}});
  // A later WithQueries replaces the queries, it does not add to them.
  EXPECT_EQ(MustBuild(withQueries.WithQueries({}).Build()), "configurations");
  // The copy holds one query while the catalogue entry holds none; path template and part names
  // are carried over unchanged.
  EXPECT_EQ(withQueries.queries.size(), 1U);
  EXPECT_TRUE(Configurations.queries.empty());
  EXPECT_EQ(withQueries.pathFragment, Configurations.pathFragment);
  EXPECT_EQ(withQueries.partNames, Configurations.partNames);
}

TEST(RouteTest, QueryListsKeepTheirOrder) {
  // Queries given as lists drop names that have no values, sort names, and keep value order within
  // one name. They are encoded only once, so a b becomes a+b, unlike the WithQueries values above.
  const Route r{
      "https://h/v1", "gateways", {}, {{"tag", {"b", "a b"}}, {"all", {"1"}}, {"none", {}}}};
  EXPECT_EQ(MustBuild(r.Build()), "https://h/v1/gateways?all=1&tag=b&tag=a+b");
}

}  // namespace
}  // namespace norvik::urls
