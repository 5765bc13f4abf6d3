#include "cli/commands/command.h"

#include <gmock/gmock.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/commands/framework_commands.h"
#include "cli/prompt/prompt.h"
#include "platform/format.h"
#include "platform/log.h"

namespace norvik::cli {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// A small tree: root with a persistent flag, a group, and a leaf with flags
// of every kind.
struct Tree {
  std::unique_ptr<Command> root = std::make_unique<Command>();
  Command* leaf = nullptr;
  Args seen;
  bool ran = false;
  std::vector<std::string> order;

  // What the commands write, instead of standard output and error.
  platform::StringWriter out;
  platform::StringWriter err;

  Tree() {
    root->use = "prog";
    root->PersistentBoolFlag("json", 'j', false, "json output");
    root->PersistentStringFlag("impersonate", 'i', "", "a user");
    root->PersistentStringFlag("apitoken", 0, "", "a token");
    root->PersistentStringFlag("apisecret", 0, "", "a secret");
    root->persistentPreRun = [this](Command&) { order.push_back("prerun"); };
    root->initializers.push_back([this] {
      order.push_back("init");
      return Status{};
    });
    root->SetOut(&out);
    root->SetErr(&err);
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

// The flags the command line changed, in declaration order (the leaf's,
// then the root's), and the positional arguments the leaf received.
std::string Seen(Tree& t) {
  std::string out;
  auto add = [&](const Flag& f) {
    if (!f.changed) return;
    switch (f.kind) {
      case Flag::Kind::Bool:
        out += platform::Sprintf("%s=%v ", f.name, f.boolValue);
        break;
      case Flag::Kind::String:
        out += platform::Sprintf("%s=%q ", f.name, f.stringValue);
        break;
      case Flag::Kind::Int64:
      case Flag::Kind::Count:
        out += platform::Sprintf("%s=%d ", f.name, f.intValue);
        break;
      case Flag::Kind::StringSlice:
        out += platform::Sprintf("%s=%q ", f.name, f.sliceValue);
        break;
      case Flag::Kind::StringToString:
        out += platform::Sprintf("%s=%v ", f.name, f.mapValue);
        break;
    }
  };
  for (const auto& f : t.leaf->LocalFlags()) add(f);
  for (const auto& f : t.root->LocalFlags()) add(f);
  return out + platform::Sprintf("args=%q", t.seen);
}

// The conventions of every command line, whatever the parser library does
// with them. A row's outcome is what the leaf saw, or the error line that
// refused the command before it ran.
TEST(CommandTest, FlagValueConventions) {
  struct Case {
    std::vector<std::string> args;
    std::string want;
  };
  const Case cases[] = {
      // Text: "=" with nothing after it is an empty value; the next word is
      // not taken for it.
      {{"group", "leaf", "--name=", "--force"}, R"(force=true name="" args=[])"},
      {{"group", "leaf", "--name=", "A"}, R"(name="" args=["A"])"},
      {{"group", "leaf", "A", "--name="}, R"(name="" args=["A"])"},
      {{"group", "leaf", "--name", "", "A"}, R"(name="" args=["A"])"},
      {{"group", "leaf", "--name=a=b"}, R"(name="a=b" args=[])"},
      // A value given as the next word is taken whatever it looks like.
      {{"group", "leaf", "--name", "--force"}, R"(name="--force" args=[])"},
      {{"group", "leaf", "-fn", "bob"}, R"(force=true name="bob" args=[])"},
      {{"group", "leaf", "-nbob"}, R"(name="bob" args=[])"},
      // A value missing at the end of the line.
      {{"group", "leaf", "--name"}, "Error: flag needs an argument: --name"},
      {{"group", "leaf", "-n"}, "Error: flag needs an argument: 'n' in -n"},
      {{"group", "leaf", "-fn"}, "Error: flag needs an argument: 'n' in -fn"},
      // Booleans: "=" needs true or false after it.
      {{"group", "leaf", "--force="}, R"(Error: invalid argument "" for "--force" flag)"},
      {{"group", "leaf", "--force=false"}, "force=false args=[]"},
      {{"group", "leaf", "--force=true", "A"}, R"(force=true args=["A"])"},
      // Numbers: an empty value is not one.
      {{"group", "leaf", "--count="},
       R"(Error: invalid argument "" for "--count" flag: not a number)"},
      {{"group", "leaf", "--count", ""},
       R"(Error: invalid argument "" for "--count" flag: not a number)"},
      {{"group", "leaf", "--count"}, "Error: flag needs an argument: --count"},
      {{"group", "leaf", "--count=-3"}, "count=-3 args=[]"},
      // Counted flags: false, 0 and below count as not given.
      {{"group", "leaf", "--upload="}, R"(Error: invalid argument "" for "--upload" flag)"},
      {{"group", "leaf", "--upload=false"}, "upload=0 args=[]"},
      {{"group", "leaf", "--upload=0"}, "upload=0 args=[]"},
      {{"group", "leaf", "--upload=-1"}, "upload=0 args=[]"},
      {{"group", "leaf", "--upload", "--upload"}, "upload=2 args=[]"},
      // Lists: an empty value is an empty list.
      {{"group", "leaf", "--item="}, "item=[] args=[]"},
      // Global flags, after and before the sub-command.
      {{"group", "leaf", "--impersonate=", "--json"}, R"(json=true impersonate="" args=[])"},
      {{"group", "leaf", "--apitoken=", "--apisecret=S"}, R"(apitoken="" apisecret="S" args=[])"},
      {{"--apitoken=", "group", "leaf", "A"}, R"(apitoken="" args=["A"])"},
      {{"group", "leaf", "--json="}, R"(Error: invalid argument "" for "--json" flag)"},
      {{"--json=", "group", "leaf"}, R"(Error: invalid argument "" for "--json" flag)"},
      {{"group", "leaf", "-i"}, "Error: flag needs an argument: 'i' in -i"},
      // "--" ends the options: what follows is an argument, even "-x".
      {{"group", "leaf", "--", "-x"}, R"(args=["-x"])"},
      {{"group", "leaf", "--", "SERIAL"}, R"(args=["SERIAL"])"},
      {{"group", "leaf", "A", "--", "--force"}, R"(args=["A" "--force"])"},
      {{"group", "leaf", "--", "-n", "--name="}, R"(args=["-n" "--name="])"},
      {{"group", "leaf", "--", "--"}, R"(args=["--"])"},
      {{"group", "leaf", "--"}, "args=[]"},
      {{"group", "leaf", "--name", "--", "A"}, R"(name="--" args=["A"])"},
      {{"group", "leaf", "-j", "--", "-j"}, R"(json=true args=["-j"])"},
      // The argument check sees them like any other argument.
      {{"group", "leaf", "--", "a", "b", "c"}, "Error: too many"},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += (line.empty() ? "" : " ") + (a.empty() ? "''" : a);
    SCOPED_TRACE(line);
    Tree t;
    const int status = t.Run(c.args);
    if (c.want.starts_with("Error: ")) {
      EXPECT_EQ(status, 1);
      EXPECT_FALSE(t.ran);
      EXPECT_THAT(t.err.str(), StartsWith(c.want));
      EXPECT_THAT(t.err.str(), HasSubstr("\nUsage:\n"));
    } else {
      EXPECT_EQ(status, 0) << t.err.str();
      EXPECT_TRUE(t.ran);
      EXPECT_EQ(Seen(t), c.want);
    }
  }
}

TEST(CommandTest, DoubleDashBeforeTheLeafLeavesTheGroup) {
  Tree t;
  EXPECT_EQ(t.Run({"group", "--", "leaf"}), 0);
  EXPECT_FALSE(t.ran);
  EXPECT_THAT(t.out.str(), HasSubstr("Available Commands:"));
}

// A file that exists while the work that writes it is in progress, as a
// partial download does, and goes when its owner does.
class PartialFile {
 public:
  explicit PartialFile(std::filesystem::path path) : path_(std::move(path)) {
    std::ofstream(path_) << "partial";
  }
  ~PartialFile() { std::filesystem::remove(path_); }
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;

 private:
  std::filesystem::path path_;
};

TEST(CommandTest, AFatalLineLeavesThroughTheCommandsReturn) {
  const auto partial = std::filesystem::path(::testing::TempDir()) /
                       ("command_test_partial_" + std::to_string(::getpid()));
  Tree t;
  bool existed = false;
  t.leaf->run = [&](Command&, const Args&) -> Status {
    PartialFile file(partial);
    existed = std::filesystem::exists(partial);
    auto name = prompt::String("Name");
    if (!name) return Fail(name.error());
    t.ran = true;
    return {};
  };
  std::istringstream in("no line feed");
  std::ostringstream asked;
  std::ostringstream logged;
  prompt::Terminal::SetForTesting(in, asked);
  platform::log::ToStream(logged);
  const int status = t.Run({"group", "leaf"});
  prompt::Terminal::UseStandardStreams();
  platform::log::ToStandardError();

  EXPECT_EQ(status, 1);
  EXPECT_FALSE(t.ran);
  EXPECT_EQ(asked.str(), "Name: ");
  // The fatal line is the one report: no "Error:" line repeats it.
  EXPECT_EQ(logged.str(), "fatal: could not read shell input: EOF\n");
  EXPECT_EQ(t.err.str(), "");
  // The stack unwound: the file of the work in progress is gone.
  EXPECT_TRUE(existed);
  EXPECT_FALSE(std::filesystem::exists(partial));
}

TEST(CommandTest, ErrorsArePrintedOnce) {
  {
    // An initializer's failure that it has shown itself stops the command
    // silently, before the argument check.
    Tree t;
    t.root->initializers.push_back(
        [] { return Status(Fail(platform::log::AlreadyShown(Error("no home")))); });
    EXPECT_EQ(t.Run({"group", "leaf"}), 1);
    EXPECT_THAT(t.order, ElementsAre("init"));
    EXPECT_EQ(t.err.str(), "");
  }
  {
    // Any other failure: one "Error:" line, then the usage.
    Tree t;
    t.leaf->run = [](Command&, const Args&) -> Status { return Fail("it broke"); };
    EXPECT_EQ(t.Run({"group", "leaf"}), 1);
    EXPECT_THAT(t.err.str(), StartsWith("Error: it broke\nUsage:\n  prog group leaf ARG"));
    EXPECT_EQ(t.err.str().find("Error:", 1), std::string::npos);
  }
  {
    // Help that cannot be written fails too, with the one line.
    class Refusing final : public platform::Writer {
     public:
      Status Write(std::string_view) override { return Fail("write: No space left on device"); }
    } refusing;
    Tree t;
    t.root->SetOut(&refusing);
    EXPECT_EQ(t.Run({"group", "leaf", "--help"}), 1);
    EXPECT_EQ(t.err.str(), "Error: write: No space left on device\n");
  }
}

}  // namespace
}  // namespace norvik::cli
