#include "cli/commands/command.h"

#include <gmock/gmock.h>

#include "cli/commands/framework_commands.h"

namespace norvik::cli {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A small tree: root with a persistent flag, a group, and a leaf with flags
// of every kind.
struct Tree {
  std::unique_ptr<Command> root = std::make_unique<Command>();
  Command* leaf = nullptr;
  Args seen;
  bool ran = false;
  std::vector<std::string> order;

  Tree() {
    root->use = "prog";
    root->PersistentBoolFlag("json", 'j', false, "json output");
    root->persistentPreRun = [this](Command&) { order.push_back("prerun"); };
    root->initializers.push_back([this] { order.push_back("init"); });
    auto group = std::make_unique<Command>();
    group->use = "group";
    group->aliases = {"g"};
    group->shortDesc = "A group";
    auto l = std::make_unique<Command>();
    l->use = "leaf ARG";
    l->shortDesc = "A leaf";
    l->BoolFlag("force", 'f', false, "force it");
    l->StringFlag("name", 'n', "def", "a name");
    l->Int64Flag("count", 0, 0, "a count");
    l->CountFlag("upload", 0, "counted");
    l->StringSliceFlag("item", 0, {}, "items");
    l->StringToStringFlag("behavior", 0, {{"a", "false"}}, "pairs");
    l->args = [this](Command&, const Args& a) -> Status {
      order.push_back("args");
      return a.size() <= 2 ? Status{} : Fail("too many");
    };
    l->run = [this](Command&, const Args& a) -> Status {
      order.push_back("run");
      seen = a;
      ran = true;
      return {};
    };
    leaf = &group->AddCommand(std::move(l));
    root->AddCommand(std::move(group));
  }

  int Run(std::vector<std::string> args) {
    args.insert(args.begin(), "prog");
    return ExecuteCommand(*root, args);
  }
};

TEST(CommandTest, FlagsOfEveryKindAndPositionalsAnywhere) {
  Tree t;
  EXPECT_EQ(t.Run({"g", "leaf", "x", "--force", "-n", "bob", "--count", "42", "--upload",
                   "--upload", "--item", "a,b", "--item", "c", "--behavior", "k=v,z=1", "y", "-j"}),
            0);
  EXPECT_TRUE(t.ran);
  EXPECT_THAT(t.seen, ElementsAre("x", "y"));
  EXPECT_TRUE(t.leaf->GetBool("force"));
  EXPECT_EQ(t.leaf->GetString("name"), "bob");
  EXPECT_EQ(t.leaf->GetInt64("count"), 42);
  EXPECT_EQ(t.leaf->GetInt64("upload"), 2);
  EXPECT_THAT(t.leaf->GetStringSlice("item"), ElementsAre("a", "b", "c"));
  EXPECT_EQ(t.leaf->GetStringToString("behavior"),
            (std::map<std::string, std::string>{{"k", "v"}, {"z", "1"}}));
  EXPECT_TRUE(t.leaf->GetBool("json"));
  EXPECT_TRUE(t.leaf->Changed("name"));
  EXPECT_THAT(t.order, ElementsAre("init", "args", "prerun", "run"));
}

TEST(CommandTest, ArgumentsThatNameOtherCommandsStayArguments) {
  // "group", "g" and "leaf" name commands of the tree; after the leaf they
  // are its arguments, never a switch to another command.
  for (const std::vector<std::string>& tail :
       {std::vector<std::string>{"group", "x"}, std::vector<std::string>{"x", "g"},
        std::vector<std::string>{"leaf", "-j"}}) {
    Tree t;
    std::vector<std::string> args = {"group", "leaf"};
    args.insert(args.end(), tail.begin(), tail.end());
    EXPECT_EQ(t.Run(args), 0);
    EXPECT_TRUE(t.ran);
    std::vector<std::string> positionals;
    for (const auto& a : tail) {
      if (a != "-j") positionals.push_back(a);
    }
    EXPECT_EQ(t.seen, positionals);
  }
}

TEST(CommandTest, DefaultsAndChanged) {
  Tree t;
  EXPECT_EQ(t.Run({"group", "leaf"}), 0);
  EXPECT_EQ(t.leaf->GetString("name"), "def");
  EXPECT_FALSE(t.leaf->Changed("name"));
  EXPECT_EQ(t.leaf->GetStringToString("behavior"),
            (std::map<std::string, std::string>{{"a", "false"}}));
}

TEST(CommandTest, FailuresStopBeforeTheAction) {
  {
    Tree t;
    EXPECT_EQ(t.Run({"group", "leaf", "a", "b", "c"}), 1);
    EXPECT_FALSE(t.ran);
    EXPECT_THAT(t.order, ElementsAre("init", "args"));
  }
  {
    Tree t;
    t.leaf->MarkFlagRequired("count");
    EXPECT_EQ(t.Run({"group", "leaf"}), 1);
    EXPECT_FALSE(t.ran);
  }
  {
    Tree t;
    EXPECT_EQ(t.Run({"group", "leaf", "--count", "abc"}), 1);
    EXPECT_EQ(t.Run({"group", "leaf", "--behavior", "novalue"}), 1);
    EXPECT_EQ(t.Run({"group", "leaf", "--nope"}), 1);
    EXPECT_FALSE(t.ran);
  }
}

TEST(CommandTest, HelpAndGroupsDoNotRun) {
  const std::pair<std::vector<std::string>, int> cases[] = {
      {{"group", "leaf", "--help"}, 0},
      {{"group", "leaf", "-h", "--nope-is-not-looked-at"}, 1},
      {{"group"}, 0},
      {{"group", "unknown"}, 0},
      {{"unknown"}, 1},
  };
  for (const auto& [args, status] : cases) {
    Tree t;
    EXPECT_EQ(t.Run(args), status) << args.back();
    EXPECT_FALSE(t.ran);
    EXPECT_TRUE(t.order.empty());
  }
}

TEST(CommandTest, UsageText) {
  Tree t;
  std::string usage = t.leaf->UsageText();
  EXPECT_THAT(usage, HasSubstr("Usage:\n  prog group leaf ARG [flags]\n"));
  EXPECT_THAT(usage, HasSubstr("  -n, --name string"));
  EXPECT_THAT(usage, HasSubstr("a name (default \"def\")"));
  EXPECT_THAT(usage, HasSubstr("Global Flags:\n  -j, --json"));
  EXPECT_THAT(t.root->FindChild("group")->HelpText(), HasSubstr("Aliases:\n  group, g\n"));
}

TEST(CommandTest, CompletionCandidates) {
  Tree t;
  AddFrameworkCommands(*t.root);
  EXPECT_THAT(CompletionCandidates(*t.root, {"gr"}), ElementsAre("group"));
  EXPECT_THAT(CompletionCandidates(*t.root, {"g", ""}), ElementsAre("leaf"));
  EXPECT_THAT(CompletionCandidates(*t.root, {"group", "leaf", "--na"}), ElementsAre("--name"));
  EXPECT_THAT(CompletionCandidates(*t.root, {"group", "leaf", "--j"}), ElementsAre("--json"));
  // A flag's value is not taken for a command name.
  EXPECT_THAT(CompletionCandidates(*t.root, {"group", "leaf", "--name", "group", "--f"}),
              ElementsAre("--force"));
}

}  // namespace
}  // namespace norvik::cli
