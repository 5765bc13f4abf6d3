/*
 * Tests the stored configuration type names, the State names, and Meta, along with how these text
 * types go to and from JSON and print through the format verbs. The type and state checks accept
 * exact, case-sensitive names only. Meta.ValidFor judges the first word against the type it is
 * paired with, and NetworkHasBeenReset searches the whole text. Holder is a small record used to
 * show which fields are written and which are left out.
 */
#include "shared/configs/config_types.h"

#include <gtest/gtest.h>

#include "platform/format.h"
#include "platform/record.h"

namespace norvik::shared::configs {
namespace {

TEST(ConfigTypesTest, ToValidConfigTypeAcceptsTheSevenStoredNames) {
  for (const char* name :
       {"APP_SETS", "ADMIN_APP_SETS", "APP_REFRESHES", "TIME", "NETWORK", "EAP", "SSH_DISABLER"}) {
    auto t = ToValidConfigType(name);
    ASSERT_TRUE(t.has_value()) << name;
    EXPECT_EQ(t->Text(), name);
  }
  // The request-side names APP_SET, EAP_MODE and MANAGED_REFRESH are not stored type names, so
  // they are refused here.
  for (const char* bad : {"APP_SET", "app_sets", "EAP_MODE", "MANAGED_REFRESH", "", "TIME "}) {
    auto t = ToValidConfigType(bad);
    ASSERT_FALSE(t.has_value()) << bad;
    EXPECT_EQ(t.error().Message(), std::string(bad) + " is not a valid config type");
    EXPECT_EQ(t.error().Type(), "%s is not a valid config type");
  }
}

TEST(ConfigTypesTest, ToValidState) {
  for (const char* name : {"APPLIED", "PENDING", "IN_PROGRESS", "ERROR"}) {
    auto s = ToValidState(name);
    ASSERT_TRUE(s.has_value()) << name;
    EXPECT_EQ(s->Text(), name);
  }
  // Lower case, other words, the empty text and a space in place of the underscore are all
  // refused.
  for (const char* bad : {"applied", "DONE", "", "IN PROGRESS"}) {
    auto s = ToValidState(bad);
    ASSERT_FALSE(s.has_value()) << bad;
    EXPECT_EQ(s.error().Message(), std::string(bad) + " is not a valid State");
  }
}

// Static members describe Holder to the record layer: its package and name, and, for each member,
// its field name and JSON key. S and M are left out of the JSON when they are empty.
struct Holder {
  Type T;
  State S;
  Meta M;
  static constexpr std::string_view kFmtPackage = "configs";
  static constexpr std::string_view kFmtName = "Holder";
  static constexpr auto kFields =
      std::tuple{platform::record::F("T", "t", &Holder::T),
                 platform::record::F("S", "s", &Holder::S, platform::record::Omit::Empty),
                 platform::record::F("M", "m", &Holder::M, platform::record::Omit::Empty)};
};

struct MetaCase {
  const char* meta;
  const char* type;
  bool valid;
};

TEST(ConfigTypesTest, MetaValidFor) {
  // Empty meta is valid for every type. For NETWORK, only the first space-separated word counts,
  // and it must be MANUALLY_RESET or APPLY_AFTER_RESET exactly. SSH_DISABLER takes the
  // SSH_IS_ENABLED or SSH_IS_DISABLED words, and TIME accepts only empty meta here.
  const MetaCase cases[] = {
      {"", "NETWORK", true},
      {"", "TIME", true},
      {"", "ANYTHING", true},
      {"MANUALLY_RESET", "NETWORK", true},
      {"APPLY_AFTER_RESET", "NETWORK", true},
      {"APPLY_AFTER_RESET MANUALLY_RESET", "NETWORK", true},
      {"MANUALLY_RESET whatever follows", "NETWORK", true},
      {"SSH_IS_ENABLED", "NETWORK", false},
      {"SSH_IS_ENABLED", "SSH_DISABLER", true},
      {"SSH_IS_DISABLED", "SSH_DISABLER", true},
      {"MANUALLY_RESET", "SSH_DISABLER", false},
      {"MANUALLY_RESET", "TIME", false},
      {"manually_reset", "NETWORK", false},
      {"UNKNOWN MANUALLY_RESET", "NETWORK", false},
      {" MANUALLY_RESET", "NETWORK", false},
      {"MANUALLY_RESET_X", "NETWORK", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Meta(c.meta).ValidFor(Type(c.type)), c.valid) << "'" << c.meta << "' " << c.type;
  }
}

TEST(ConfigTypesTest, NetworkHasBeenReset) {
  // Unlike ValidFor, this finds MANUALLY_RESET anywhere in the text, even inside other letters,
  // and the match keeps case.
  EXPECT_TRUE(Meta("APPLY_AFTER_RESET MANUALLY_RESET").NetworkHasBeenReset());
  EXPECT_TRUE(Meta("MANUALLY_RESET").NetworkHasBeenReset());
  EXPECT_TRUE(Meta("xMANUALLY_RESETx").NetworkHasBeenReset());
  EXPECT_FALSE(Meta("APPLY_AFTER_RESET").NetworkHasBeenReset());
  EXPECT_FALSE(Meta("").NetworkHasBeenReset());
  EXPECT_FALSE(Meta("manually_reset").NetworkHasBeenReset());
}

TEST(ConfigTypesTest, TextTypesTravelAsJsonStringsAndPrintAsText) {
  Holder h{kNetwork, kStatePending, Meta()};
  // The empty Meta is left out, and the text types are written as JSON strings.
  EXPECT_EQ(platform::record::ToJson(h), R"({"t":"NETWORK","s":"PENDING"})");
  // Reading JSON does not check the type name, so "whatever" is kept as it is.
  auto back = platform::record::FromJson<Holder>(R"({"t":"whatever","m":"MANUALLY_RESET"})");
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->T.Text(), "whatever");
  EXPECT_EQ(back->M, kManuallyReset);
  // %v and %+v print the bare text, %#v prints it quoted, and %T prints the package-qualified type
  // name.
  EXPECT_EQ(platform::Sprintf("%v %+v %#v %T", kTime, kTime, kTime, kTime),
            "TIME TIME \"TIME\" configs.Type");
}

}  // namespace
}  // namespace norvik::shared::configs
