/*
 * Checks the route catalogue against the templates the commands need and against its own rules.
 * UsedRoutes lists the required templates with their part names, and each is looked up through
 * Find. A second list samples routes that no command uses and pins the catalogue's size. Every
 * entry is then checked for a unique name and template, a relative path, a name derived from its
 * template by NameFor, and a BuildValues call that puts each argument, percent-encoded, in its own
 * segment and refuses one argument too few.
 */
#include "urls/catalogue.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace norvik::urls {
namespace {

// Empty fields are kept, so there is always one more field than there are separators: "a//b" gives
// "a", "", "b", and "" gives one empty string.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  out.push_back(cur);
  return out;
}

// One required route: its template, and its part names in the order of its placeholders.
struct Expected {
  std::string pathTemplate;
  std::vector<std::string> partNames;
};

// The routes the commands use, with their part names.
const std::vector<Expected>& UsedRoutes() {
  static const std::vector<Expected> routes = {
      {"apikeys", {}},
      {"apikeys/%s", {"token"}},
      {"apps", {}},
      {"apps/%s", {"name"}},
      {"apps/%s/revisions", {"name"}},
      {"apps/%s/revisions/%v", {"name", "revision"}},
      {"apps/revisions", {}},
      {"apps/snaps/revisions", {}},
      {"apps/%s/uploads/%s", {"name", "uploadId"}},
      {"bundles", {}},
      {"bundles/%s", {"name"}},
      {"bundles/%s/apps", {"name"}},
      {"bundles/%s/apps/%s", {"name", "app"}},
      {"bundles/%s/tags", {"name"}},
      {"bundles/%s/tags/%s", {"name", "tag"}},
      {"configurations", {}},
      {"configuration-variables/organization", {}},
      {"configuration-variables/organization/%s", {"name"}},
      {"configuration-variables/site/%s", {"siteName"}},
      {"configuration-variables/site/%s/%s", {"siteName", "name"}},
      {"configuration-variables/site/%s/batch", {"siteName"}},
      {"configuration-variables/gateway/%s", {"serial"}},
      {"configuration-variables/gateway/%s/%s", {"serial", "name"}},
      {"configuration-variables/gateway/%s/batch", {"serial"}},
      {"features", {}},
      {"features/%s", {"name"}},
      {"gateways", {}},
      {"gateways/%s", {"serial"}},
      {"gateways/%s/health", {"serial"}},
      {"gateways/%s/diagnostics", {"serial"}},
      {"gateways/%s/eapmode", {"serial"}},
      {"gateways/%s/metrics", {"serial"}},
      {"gateways/%s/network-reset", {"serial"}},
      {"gateways/%s/reboot", {"serial"}},
      {"gateways/%s/cloud", {"serial"}},
      {"gateways/%s/tags", {"serial"}},
      {"gateways/%s/tags/%s", {"serial", "tag"}},
      {"gateways/%s/logs", {"serial"}},
      {"gateways/%s/logs/%s", {"serial", "requestId"}},
      {"gateways/%s/config", {"serial"}},
      {"gateways/%s/configuration", {"serial"}},
      {"provision", {}},
      {"provision/%s", {"tokenID"}},
      {"sites", {}},
      {"sites/%s", {"name"}},
      {"sites/%s/gateways/%s", {"name", "serial"}},
      {"sites/%s/maintenance-window", {"name"}},
      {"sites/%s/tags", {"name"}},
      {"sites/%s/tags/%s", {"name", "tag"}},
      {"sites/%s/health", {"name"}},
      {"sites/%s/configurations", {"name"}},
      {"tags", {}},
      {"tags/%s", {"key"}},
      {"devices", {}},
      {"devices/%s", {"deviceID"}},
      {"devices/%s/health", {"deviceID"}},
      {"devices/site/%s", {"site"}},
      {"devices/gateway/%s", {"gateway"}},
      {"users", {}},
      {"users/resendinvitation", {}},
      {"users/resetpassword", {}},
      {"usersites", {}},
      {"whoami", {}},
  };
  return routes;
}

// Counts "%s" and "%v" pairs anywhere in the text, not only as whole segments. The bound stops
// before the last character, so a trailing lone '%' counts nothing. For example,
// "apps/%s/revisions/%v" gives 2.
int VerbCount(const std::string& t) {
  int n = 0;
  for (std::size_t i = 0; i + 1 < t.size(); ++i) {
    if (t[i] == '%' && (t[i + 1] == 's' || t[i + 1] == 'v')) ++n;
  }
  return n;
}

// The constant's name that the naming rule gives a template.
std::string NameFor(const Route& r) {
  std::string out;
  std::size_t part = 0;
  // Each "%s" or "%v" segment is replaced by the next part name, in order. at() throws if the
  // route has fewer part names than placeholders.
  for (std::string segment : Split(r.pathFragment, '/')) {
    if (segment == "%s" || segment == "%v") {
      segment = r.partNames.at(part++);
    }
    // Each segment starts upper case, and so does each letter after a dropped '-', '{' or '}'. So
    // "gateways/%s/reboot" with part "serial" gives "GatewaysSerialReboot", and
    // "recipes/{recipeName}/versions" gives "RecipesRecipeNameVersions".
    bool upper = true;
    for (char c : segment) {
      if (c == '-' || c == '{' || c == '}') {
        upper = true;
        continue;
      }
      out.push_back(upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c);
      upper = false;
    }
  }
  return out;
}

TEST(CatalogueTest, HoldsEveryRouteTheCommandsUse) {
  for (const auto& e : UsedRoutes()) {
    SCOPED_TRACE(e.pathTemplate);
    // Lookup is by exact template text, and the stored template and part names must equal the
    // expected ones.
    const Route* r = Find(e.pathTemplate);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->pathFragment, e.pathTemplate);
    EXPECT_EQ(r->partNames, e.partNames);
  }
  // Pointer equality shows that Find returns the named constant itself. An unknown template or the
  // empty string gives null.
  EXPECT_EQ(Find("gateways/%s/reboot"), &GatewaysSerialReboot);
  EXPECT_EQ(Find("apps/%s/revisions/%v"), &AppsNameRevisionsRevision);
  EXPECT_EQ(Find("gateways/%s/nothing"), nullptr);
  EXPECT_EQ(Find(""), nullptr);
}

TEST(CatalogueTest, HoldsTheRoutesNoCommandUses) {
  // This is a sample; the size check below covers the rest. Braced names such as "{recipeName}"
  // are not placeholders, so that route has no part names.
  const std::vector<Expected> some = {
      {"%s/apps/refresh", {"organization"}},
      {"auth0/cli/callback", {}},
      {"bundle/%s/tag/%s", {"name", "tag"}},
      {"gateways/%s/quillon/command/%s", {"serial", "id"}},
      {"organizations/%s/gateways/%s/reset-config-states", {"organization", "serial"}},
      {"organizations/%s/provision/%s", {"organization", "tokenID"}},
      {"sdm/sites/%s/groups/%s/devices/%s/settings", {"site", "group", "device"}},
      {"sites/%s/devices/%s/health/issues", {"site", "deviceID"}},
      {"recipes/{recipeName}/versions/{version}/contents", {}},
      {"users/sites", {}},
      {"users/%s/info", {"user"}},
      {"download", {}},
  };
  for (const auto& e : some) {
    SCOPED_TRACE(e.pathTemplate);
    const Route* r = Find(e.pathTemplate);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->partNames, e.partNames);
  }
  // The exact count pins the catalogue: adding or removing any route means changing this number.
  EXPECT_EQ(Catalogue().size(), 173U);
}

TEST(CatalogueTest, EveryEntryIsWellFormed) {
  std::set<std::string_view> names;
  std::set<std::string> templates;
  // Catalogue yields each entry's constant name with a pointer to its route. The two sets catch
  // any name or template that appears twice.
  for (const auto& [name, route] : Catalogue()) {
    SCOPED_TRACE(route->pathFragment);
    EXPECT_TRUE(names.insert(name).second) << "duplicate name " << name;
    EXPECT_TRUE(templates.insert(route->pathFragment).second) << "duplicate template";
    EXPECT_EQ(route->host, "");
    EXPECT_TRUE(route->queries.empty());
    EXPECT_FALSE(route->pathFragment.empty());
    EXPECT_NE(route->pathFragment.front(), '/');
    // Every placeholder needs exactly one part name.
    EXPECT_EQ(static_cast<std::size_t>(VerbCount(route->pathFragment)), route->partNames.size());
    EXPECT_EQ(name, NameFor(*route));
    EXPECT_EQ(Find(route->pathFragment), route);
  }
}

TEST(CatalogueTest, EveryEntryBuildsWithItsArguments) {
  for (const auto& [name, route] : Catalogue()) {
    SCOPED_TRACE(route->pathFragment);
    std::vector<platform::FmtValue> args;
    // Each argument holds a slash, such as "serial/1" for part "serial". An argument left
    // unescaped would add a segment and fail the size check below.
    for (const auto& part : route->partNames) args.push_back(platform::FmtValue::Str(part + "/1"));
    auto url = route->BuildValues(args);
    ASSERT_TRUE(url.has_value()) << url.error().Message();
    // Same segments as the template, each argument in its own place.
    const auto want = Split(route->pathFragment, '/');
    const auto got = Split(*url, '/');
    ASSERT_EQ(got.size(), want.size());
    std::size_t part = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
      if (want[i] == "%s" || want[i] == "%v") {
        // The slash arrives as "%2F": "gateways/%s/reboot" builds to "gateways/serial%2F1/reboot",
        // which has three segments like its template.
        EXPECT_EQ(got[i], route->partNames[part++] + "%2F1");
      }
    }
    // One argument too few is refused.
    if (!args.empty()) {
      // Routes without parts skip this step. Dropping the last argument must fail, with
      // "(MISSING)" in the error text.
      args.pop_back();
      auto shortBuild = route->BuildValues(args);
      ASSERT_FALSE(shortBuild.has_value());
      EXPECT_NE(shortBuild.error().Message().find("(MISSING)"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace norvik::urls
