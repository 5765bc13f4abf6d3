/*
 * Tests the table of agent features and how support is decided. Each table entry carries one
 * ImplementedChecker, whose minimum revision is checked at its exact boundary. Check merges the
 * answers of several checkers into one verdict and message, and FixedChecker lets that merging be
 * tested without real revisions. ParseAgentRevision reads the agent's revision text.
 * SupportsFeature and ManagesConfigStatefully join the gateway model with that text. On the
 * container model "docker-v1", the ContainerFeatures set decides rather than the revision.
 */
#include "model/constants/agent_features.h"

#include <gtest/gtest.h>

#include <string>

namespace norvik::model::constants {
namespace {

// A checker that always answers the same, to see how Check combines several.
class FixedChecker final : public AppRequirementChecker {
 public:
  FixedChecker(bool ok, std::optional<std::string> text) : ok_(ok), text_(std::move(text)) {}
  // Both arguments are ignored, so the answer depends only on what the checker was built with.
  FeatureAnswer check(std::int64_t, bool) const override {
    // With ok_ true the text acts as a warning, and with ok_ false as a reason. The combining
    // cases below need both kinds.
    if (text_) return {ok_, Error(*text_)};
    return {ok_, std::nullopt};
  }

 private:
  bool ok_;
  std::optional<std::string> text_;
};

// Without text the checker answers with no error at all. The "not supported, no reason" case
// relies on this.
std::shared_ptr<const AppRequirementChecker> Fixed(bool ok, std::optional<std::string> text = {}) {
  return std::make_shared<const FixedChecker>(ok, std::move(text));
}

TEST(AgentFeaturesTest, Table) {
  // Order and minimums must match AllFeatures() exactly, because the loop compares the two lists
  // by index.
  const std::vector<std::pair<std::string, std::int64_t>> want = {
      {"logging", 109},
      {"snap-command", 470},
      {"config-management-app-sets", 1095},
      {"reprovision", 3348},
      {"config-management-network", 1095},
      {"config-management-time", 1095},
      {"config-management-eap", 1096},
      {"config-management-refresh", 1096},
      {"config-management-ssh", 1100},
      {"config-sites", 1826},
  };
  // The sizes are compared first, so the indexed loop cannot read past the end of either list.
  ASSERT_EQ(AllFeatures().size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    const AgentFeature& f = *AllFeatures()[i];
    SCOPED_TRACE(f.Name());
    EXPECT_EQ(f.Name(), want[i].first);
    ASSERT_EQ(f.AppRequirements().size(), 1u);
    // A null from the cast means some other checker type. ASSERT stops there rather than calling
    // Minimum() through null.
    const auto* implemented = dynamic_cast<const ImplementedChecker*>(f.AppRequirements()[0].get());
    ASSERT_NE(implemented, nullptr);
    EXPECT_EQ(implemented->Minimum(), want[i].second);
    // The lookup must return the very same table entry, so the addresses are compared.
    EXPECT_EQ(FeatureByName(want[i].first), &f);
    // The boundary: one below the minimum fails, the minimum passes.
    EXPECT_FALSE(f.Check(want[i].second - 1, false).supported);
    // For logging, revision 108 is refused and 109 accepted. Each feature is probed like this, one
    // step either side of its minimum.
    EXPECT_TRUE(f.Check(want[i].second, false).supported);
  }
  // An unknown name gives null, not an error.
  EXPECT_EQ(FeatureByName("teleport"), nullptr);
}

TEST(AgentFeaturesTest, ImplementedChecker) {
  const ImplementedChecker c(1095);
  auto below = c.check(1094, false);
  EXPECT_FALSE(below.supported);
  ASSERT_TRUE(below.error);
  // The message names both revisions: the one found, 1094, and the one needed, 1095.
  EXPECT_EQ(below.error->Message(),
            "not implemented in version 1094 of norvik-zaverozaz, update to revision 1095");
  // The experimental flag makes even revision 3 supported with no error, so the minimum does not
  // apply to experimental agents.
  auto experimental = c.check(3, true);
  EXPECT_TRUE(experimental.supported);
  EXPECT_FALSE(experimental.error);
  auto above = c.check(5000, false);
  EXPECT_TRUE(above.supported);
  EXPECT_FALSE(above.error);
}

TEST(AgentFeaturesTest, CheckCombinesCheckers) {
  struct Case {
    std::vector<std::shared_ptr<const AppRequirementChecker>> checkers;
    bool supported;
    std::string error;  // empty: none
  };
  // An empty list counts as supported. Warnings from passing checkers are joined with "; " in
  // checker order. Once any checker fails, every checker's text becomes a reason, even text from a
  // passing one, as the fourth case shows. A failure with no text at all gives no error.
  const Case cases[] = {
      {{}, true, ""},
      {{Fixed(true), Fixed(true)}, true, ""},
      {{Fixed(true, "old agent"), Fixed(true, "slow link")},
       true,
       "the f feature is supported on the requested Gateway, but with the following warning(s): "
       "old "
       "agent; slow link"},
      {{Fixed(true), Fixed(false, "too old")},
       false,
       "the f feature is not currently available on the requested Gateway, for the following "
       "reason(s): too old"},
      {{Fixed(false), Fixed(true, "a warning")},
       false,
       "the f feature is not currently available on the requested Gateway, for the following "
       "reason(s): a warning"},
      {{Fixed(false)}, false, ""},  // not supported, but no reason given
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    // Naming the feature "f" gives messages that read "the f feature". Revision 1 is arbitrary,
    // because FixedChecker ignores it.
    const AgentFeature f("f", c.checkers);
    auto got = f.Check(1, false);
    EXPECT_EQ(got.supported, c.supported);
    if (c.error.empty()) {
      EXPECT_FALSE(got.error);
    } else {
      ASSERT_TRUE(got.error);
      EXPECT_EQ(got.error->Message(), c.error);
    }
  }
}

TEST(AgentFeaturesTest, ParseAgentRevision) {
  struct Case {
    std::string text;
    std::int64_t revision;
    bool experimental;
    std::string error;
  };
  // One leading lower-case x marks an experimental agent and is stripped before the number is
  // read. The error quotes the text left after stripping, so "x" reports "" and "xx12" reports
  // "x12". A sign is accepted, but spaces and an upper-case X are not. Values beyond the int64
  // range fail with a range error instead of wrapping.
  const Case cases[] = {
      {"1095", 1095, false, ""},
      {"x1094", 1094, true, ""},
      {"+7", 7, false, ""},
      {"-3", -3, false, ""},
      {"9223372036854775807", 9223372036854775807, false, ""},
      {"", 0, false, R"(strconv.Atoi: parsing "": invalid syntax)"},
      {"x", 0, false, R"(strconv.Atoi: parsing "": invalid syntax)"},
      {"xx12", 0, false, R"(strconv.Atoi: parsing "x12": invalid syntax)"},
      {"12a", 0, false, R"(strconv.Atoi: parsing "12a": invalid syntax)"},
      {" 12", 0, false, R"(strconv.Atoi: parsing " 12": invalid syntax)"},
      {"X12", 0, false, R"(strconv.Atoi: parsing "X12": invalid syntax)"},
      {"9223372036854775808", 0, false,
       R"(strconv.Atoi: parsing "9223372036854775808": value out of range)"},
      {"99999999999999999999999", 0, false,
       R"(strconv.Atoi: parsing "99999999999999999999999": value out of range)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto got = ParseAgentRevision(c.text);
    if (!c.error.empty()) {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error().Message(), c.error);
      continue;
    }
    ASSERT_TRUE(got.has_value()) << got.error().Message();
    EXPECT_EQ(got->revision, c.revision);
    EXPECT_EQ(got->experimental, c.experimental);
  }
  // The most negative int64 also parses, which covers the lower edge of the range tested above.
  EXPECT_EQ(ParseAgentRevision("-9223372036854775808").value().revision, INT64_MIN);
}

TEST(AgentFeaturesTest, SupportsFeature) {
  const std::string notAvailable =
      "the config-management-network feature is not currently available on the requested Gateway, "
      "for the following reason(s): not implemented in version 1094 of norvik-zaverozaz, update to "
      "revision 1095";
  struct Case {
    std::string name;
    const AgentFeature* feature;
    std::string model;
    std::optional<std::string_view> revision;
    bool supported;
    std::string error;
  };
  // With no revision, the agent app counts as not installed, and the message names the gateway id.
  // On "docker-v1", only the container feature set counts: reprovision passes with no revision,
  // while snap-command fails even at 99999. A revision that cannot be read returns the parse error
  // itself, not a feature message.
  const Case cases[] = {
      {"too old", &FeatureConfigManagementNetwork(), "pellion", "1094", false, notAvailable},
      {"experimental", &FeatureConfigManagementNetwork(), "pellion", "x1094", true, ""},
      {"at minimum", &FeatureConfigManagementNetwork(), "pellion", "1095", true, ""},
      {"container supports", &FeatureReprovision(), "docker-v1", "1", true, ""},
      {"container without agent", &FeatureReprovision(), "docker-v1", std::nullopt, true, ""},
      {"container lacks", &FeatureSnapCommand(), "docker-v1", "99999", false,
       "the snap-command feature is not supported on the requested Gateway"},
      {"not installed", &FeatureLogging(), "pellion", std::nullopt, false,
       "the app norvik-zaverozaz is not installed on gateway G1"},
      {"unreadable", &FeatureLogging(), "", "abc", false,
       R"(strconv.Atoi: parsing "abc": invalid syntax)"},
      {"empty revision", &FeatureLogging(), "", "", false,
       R"(strconv.Atoi: parsing "": invalid syntax)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // "G1" is the gateway id quoted in the not-installed message.
    auto got = SupportsFeature(*c.feature, c.model, "G1", c.revision);
    EXPECT_EQ(got.supported, c.supported);
    if (c.error.empty()) {
      EXPECT_FALSE(got.error) << got.error->Message();
    } else {
      ASSERT_TRUE(got.error);
      EXPECT_EQ(got.error->Message(), c.error);
    }
  }
}

TEST(AgentFeaturesTest, ManagesConfigStatefully) {
  struct Case {
    std::string type;
    std::string_view revision;
    bool managed;
  };
  // Each stored config type follows the minimum of its feature. EAP needs 1096, and SSH_DISABLER
  // needs 1100, so 1099 fails while experimental x1 passes. APP_SETS and ADMIN_APP_SETS share the
  // app-sets feature at 1095. CUSTOM and the request form APP_SET have no feature, so they fail at
  // any revision.
  const Case cases[] = {
      {"APP_SETS", "1095", true},       {"APP_SETS", "1094", false},
      {"ADMIN_APP_SETS", "1095", true}, {"ADMIN_APP_SETS", "1094", false},
      {"NETWORK", "1095", true},        {"TIME", "1094", false},
      {"EAP", "1095", false},           {"EAP", "1096", true},
      {"APP_REFRESHES", "1096", true},  {"SSH_DISABLER", "1099", false},
      {"SSH_DISABLER", "x1", true},     {"CUSTOM", "99999", false},
      {"APP_SET", "99999", false},  // request forms are not stored types
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type + " " + std::string(c.revision));
    EXPECT_EQ(ManagesConfigStatefully(c.type, "pellion", "G1", c.revision), c.managed);
  }
  EXPECT_EQ(FeatureForConfigType("ADMIN_APP_SETS"), &FeatureConfigManagementAppSets());
  // Null here is why CUSTOM is never managed statefully, whatever the revision.
  EXPECT_EQ(FeatureForConfigType("CUSTOM"), nullptr);
  // Without the agent app nothing is managed statefully.
  for (const char* type :
       {"APP_SETS", "ADMIN_APP_SETS", "NETWORK", "TIME", "EAP", "APP_REFRESHES", "SSH_DISABLER"}) {
    EXPECT_FALSE(ManagesConfigStatefully(type, "pellion", "G1", std::nullopt)) << type;
  }
  // Container gateways: by the container feature set.
  EXPECT_TRUE(ManagesConfigStatefully("APP_SETS", "docker-v1", "G1", std::nullopt));
  // On a container gateway the revision is not consulted. NETWORK fails even at 99999 because it
  // is not in the container set, and APP_SETS above passes with no revision at all.
  EXPECT_FALSE(ManagesConfigStatefully("NETWORK", "docker-v1", "G1", "99999"));
}

TEST(AgentFeaturesTest, ContainerFeatures) {
  // The whole set is compared, so adding or dropping a container feature fails here. The container
  // cases above depend on exactly these four names.
  EXPECT_EQ(ContainerFeatures(),
            (std::set<std::string, std::less<>>{"logging", "config-sites",
                                                "config-management-app-sets", "reprovision"}));
}

}  // namespace
}  // namespace norvik::model::constants
