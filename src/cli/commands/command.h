// The command tree of the program and the thin layer that runs it on CLI11.
//
// Commands are declared as plain values (use line, aliases, texts, flags, an
// argument check and an action); `ExecuteCommand` maps the tree onto CLI11 for
// parsing and adds what the program needs beyond it: persistent flags accepted
// before and after a sub-command's name, "Error:" plus usage on failure, group
// help on an unknown sub-command, and the `help` and `completion` commands.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/writer.h"
#include "shared/errors/error.h"

namespace norvik::cli {

class Command;

// The value of one flag and how it is declared.
struct Flag {
  enum class Kind { Bool, String, Int64, Count, StringSlice, StringToString };

  std::string name;
  char shorthand = 0;
  Kind kind = Kind::Bool;
  std::string usage;
  bool hidden = false;
  bool required = false;
  bool persistent = false;

  bool boolValue = false;
  std::string stringValue;
  std::int64_t intValue = 0;
  std::vector<std::string> sliceValue;
  std::map<std::string, std::string> mapValue;
  // The default as help shows it; empty for none.
  std::string defaultText;
  // Set when the command line gave the flag.
  bool changed = false;

  // Whether the flag reads a value ("--name VALUE", "--name=VALUE"); the
  // others are on or off, or counted, by their mere presence.
  bool TakesValue() const { return kind != Kind::Bool && kind != Kind::Count; }
  // The name of the value help shows after the flag ("string", "int"); empty
  // for one that reads none.
  std::string_view TypeName() const;
  // Its help text with the default, as help shows it.
  std::string HelpUsage() const;
};

// The help flag that every command accepts ("-h", "--help").
inline constexpr std::string_view kHelpFlagName = "help";

using Args = std::vector<std::string>;
using ArgsCheck = std::function<Status(Command&, const Args&)>;
using Action = std::function<Status(Command&, const Args&)>;

class Command {
 public:
  // The first word of the use line is the command's name.
  std::string use;
  std::vector<std::string> aliases;
  std::string shortDesc;
  std::string longDesc;
  std::string example;
  bool hidden = false;
  // Every word after the command's name is a positional argument, flags too.
  bool disableFlagParsing = false;
  // Checks the positional arguments before anything runs; none accepts any.
  ArgsCheck args;
  // The action; a command without one is a group that prints its help.
  Action run;
  // Runs after the argument check and before the action of any command
  // (looked up from the command towards the root).
  std::function<void(Command&)> persistentPreRun;
  // Run after parsing, before the argument check (the root's configuration
  // step); the first that fails ends the command.
  std::vector<std::function<Status()>> initializers;

  std::string Name() const;
  Command* Parent() const { return parent_; }
  Command* Root();
  // "norvik gateway reboot".
  std::string CommandPath() const;
  // "norvik gateway reboot SERIAL".
  std::string UseLine() const;
  bool HasSubCommands() const { return !children_.empty(); }
  const std::vector<std::unique_ptr<Command>>& Commands() const { return children_; }
  Command& AddCommand(std::unique_ptr<Command> child);
  Command* FindChild(std::string_view nameOrAlias) const;

  Flag& BoolFlag(std::string name, char shorthand, bool def, std::string usage);
  Flag& StringFlag(std::string name, char shorthand, std::string def, std::string usage);
  Flag& Int64Flag(std::string name, char shorthand, std::int64_t def, std::string usage);
  Flag& CountFlag(std::string name, char shorthand, std::string usage);
  Flag& StringSliceFlag(std::string name, char shorthand, std::vector<std::string> def,
                        std::string usage);
  Flag& StringToStringFlag(std::string name, char shorthand, std::map<std::string, std::string> def,
                           std::string usage);
  // Persistent flags are accepted by this command and every command below it.
  Flag& PersistentBoolFlag(std::string name, char shorthand, bool def, std::string usage);
  Flag& PersistentStringFlag(std::string name, char shorthand, std::string def, std::string usage);
  void MarkFlagRequired(std::string_view name);
  void MarkFlagHidden(std::string_view name);

  // A flag of this command or a persistent flag of it or of an ancestor.
  Flag* LookupFlag(std::string_view name);
  // The same, by its one-letter shorthand.
  Flag* LookupShorthand(char shorthand);
  bool GetBool(std::string_view name);
  std::string GetString(std::string_view name);
  std::int64_t GetInt64(std::string_view name);
  std::vector<std::string> GetStringSlice(std::string_view name);
  std::map<std::string, std::string> GetStringToString(std::string_view name);
  bool Changed(std::string_view name);

  std::deque<Flag>& LocalFlags() { return flags_; }

  // Help and usage texts.
  std::string HelpText();
  std::string UsageText();
  // What help and the manual pages list, in their order: the usage lines
  // ("norvik gateway reboot SERIAL [flags]", "norvik gateway [command]"), the
  // command's own flags with the help flag last, and the persistent flags it
  // inherits; hidden flags are left out.
  std::vector<std::string> UsageLines() const;
  // The long description, or the short one when there is none.
  const std::string& Description() const { return longDesc.empty() ? shortDesc : longDesc; }
  std::vector<Flag> HelpLocalFlags();
  std::vector<Flag> HelpInheritedFlags();

  // The stream results and help go to (standard output unless a caller set
  // another), and the one errors go to (standard error likewise); looked up
  // from the command towards the root.
  platform::Writer& OutOrStdout();
  void SetOut(platform::Writer* out) { out_ = out; }
  platform::Writer& ErrOrStderr();
  void SetErr(platform::Writer* err) { err_ = err; }

 private:
  Flag& AddFlag(Flag flag);

  Command* parent_ = nullptr;
  std::vector<std::unique_ptr<Command>> children_;
  std::deque<Flag> flags_;
  platform::Writer* out_ = nullptr;
  platform::Writer* err_ = nullptr;
};

// Parses the command line against the tree rooted at `root`, runs the chosen
// command and returns the exit status: 0 on success, help and group help, 1 on
// any failure (after printing "Error:" and the usage on standard error, unless
// the error has been shown already, as a fatal line is).
//
// The command line follows the conventions of every command line, whatever
// CLI11 does with them: "--name=" gives the flag an empty value (and is
// refused for a flag that is on or off, counted, or a number), a flag whose
// value is missing at the end of the line is refused, and "--" ends the
// options: every word after it is a positional argument, even one that
// begins with "-".
int ExecuteCommand(Command& root, const std::vector<std::string>& argv);

// The exact-count check: "accepts %d arg(s), received %d".
ArgsCheck ExactArgs(std::size_t n);

}  // namespace norvik::cli
