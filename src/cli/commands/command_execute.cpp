// Running a command line on the tree, in four steps: parse (the words onto
// the flags and positional arguments of the commands, through CLI11), select
// (the command the line names, or help), check (the configuration step, the
// argument check and the required flags) and run (the pre-run hook and the
// action). Every failure leaves through one place that prints it once.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <deque>
#include <set>

#include "cli/commands/command.h"
#include "cli/commands/framework_commands.h"
#include "cli/validators/validators.h"
#include "platform/format.h"
#include "platform/log.h"

namespace norvik::cli {

using platform::Sprintf;

ArgsCheck ExactArgs(std::size_t n) {
  return [n](Command&, const Args& args) { return validators::ExactArgs(n, args); };
}

namespace {

// ---- failures ---------------------------------------------------------------

void PrintError(Command& command, const std::string& message, bool withUsage) {
  std::string text = "Error: " + message + "\n";
  if (withUsage) text += command.UsageText();
  (void)command.ErrOrStderr().Write(text);
}

// The exit status of a step's outcome; a failure is printed here, once,
// unless the user has seen it already (a fatal line).
int Finish(Command& command, const Status& status, bool withUsage = true) {
  if (status) return 0;
  if (!platform::log::IsAlreadyShown(status.error())) {
    PrintError(command, status.error().Message(), withUsage);
  }
  return 1;
}

// ---- parse ------------------------------------------------------------------

// The words as CLI11 is to read them, and the positional arguments that
// follow "--", which CLI11 never sees.
struct Words {
  std::vector<std::string> forParser;
  Args afterOptions;
};

// "--name=" with nothing after the "=".
Status EmptyValueRefused(const Flag& flag) {
  return Failf("invalid argument %q for \"--%s\" flag: %s", "", flag.name,
               flag.kind == Flag::Kind::Int64 ? "not a number" : "give no value, or true or false");
}

// A flag's value given as the next word: it is taken whatever it looks like
// ("--name --" names "--"), and an empty one is not a number.
Status TakeValue(const Flag& flag, const std::vector<std::string>& words, std::size_t& i,
                 const std::string& spelled, Words& out) {
  if (i + 1 >= words.size()) return Failf("flag needs an argument: %s", spelled);
  const std::string& value = words[++i];
  if (value.empty() && flag.kind == Flag::Kind::Int64) return EmptyValueRefused(flag);
  out.forParser.push_back(value);
  return {};
}

// Applies the conventions of ExecuteCommand that CLI11 does not follow: it
// reads "--name=" as "--name" followed by the next word, a boolean "--flag="
// as on, and loses or refuses what follows "--" below a sub-command. The walk
// follows the sub-commands named on the way so that each flag is looked up
// where CLI11 will look it up (`current` ends at the last one); a flag it
// does not know is left to CLI11.
Result<Words> SplitWords(Command& root, const std::vector<std::string>& words, Command*& current) {
  Words out;
  current = &root;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "--") {
      out.afterOptions.assign(words.begin() + static_cast<std::ptrdiff_t>(i) + 1, words.end());
      break;
    }
    if (word.starts_with("--")) {
      const std::size_t eq = word.find('=');
      const std::string name = word.substr(2, eq == std::string::npos ? eq : eq - 2);
      const Flag* flag = current->LookupFlag(name);
      if (flag == nullptr) {
        out.forParser.push_back(word);
      } else if (eq == std::string::npos) {
        out.forParser.push_back(word);
        if (flag->TakesValue()) {
          if (Status s = TakeValue(*flag, words, i, word, out); !s) return Fail(s.error());
        }
      } else if (eq + 1 < word.size()) {
        out.forParser.push_back(word);
      } else if (!flag->TakesValue() || flag->kind == Flag::Kind::Int64) {
        return Fail(EmptyValueRefused(*flag).error());
      } else {
        // An empty value of its own, which CLI11 takes as the value.
        out.forParser.push_back("--" + name);
        out.forParser.emplace_back();
      }
      continue;
    }
    if (word.size() > 1 && word[0] == '-') {
      out.forParser.push_back(word);
      // Shorthands run together ("-vj"); one that reads a value takes the
      // rest of the word, or the next word when it is the last.
      for (std::size_t c = 1; c < word.size(); ++c) {
        const Flag* flag = current->LookupShorthand(word[c]);
        if (flag == nullptr || !flag->TakesValue()) continue;
        if (c + 1 == word.size()) {
          std::string spelled = Sprintf("'%c' in %s", static_cast<int>(word[c]), word);
          if (Status s = TakeValue(*flag, words, i, spelled, out); !s) return Fail(s.error());
        }
        break;
      }
      continue;
    }
    if (Command* child = current->FindChild(word)) current = child;
    out.forParser.push_back(word);
  }
  return out;
}

// One command of the tree as CLI11 sees it.
struct Binding {
  Command* command = nullptr;
  CLI::App* app = nullptr;
  std::vector<std::string> positionals;
  // Raw values of the flags that need parsing after CLI11 (lists and maps).
  std::map<Flag*, std::vector<std::string>> rawValues;
  std::map<Flag*, CLI::Option*> options;
};

std::string OptionNames(const Flag& f) {
  std::string names = "--" + f.name;
  if (f.shorthand != 0) names = std::string("-") + f.shorthand + "," + names;
  return names;
}

void Bind(Command& command, CLI::App& app, std::deque<Binding>& bindings,
          const std::set<const Command*>& path) {
  bindings.push_back(Binding{});
  Binding& b = bindings.back();
  b.command = &command;
  b.app = &app;
  app.set_help_flag();
  app.allow_windows_style_options(false);
  app.positionals_at_end(false);
  // At most one sub-command per level: once a command is chosen, a later
  // argument that happens to name a command elsewhere in the tree ("auth",
  // "version") stays an argument instead of switching commands.
  app.require_subcommand(0, 1);
  app.add_option("args", b.positionals)->expected(0, -1)->group("");

  for (auto& flag : command.LocalFlags()) {
    Flag* f = &flag;
    CLI::Option* opt = nullptr;
    switch (f->kind) {
      case Flag::Kind::Bool:
        opt = app.add_flag(OptionNames(*f), f->boolValue, f->usage);
        break;
      case Flag::Kind::Count:
        // CLI11 adds one for every "--flag" and subtracts one for every
        // "--flag=false" (or 0); a count is how often the flag asks for its
        // thing, so what comes out below zero asks for nothing.
        opt = app.add_flag_function(
            OptionNames(*f),
            [f](std::int64_t count) { f->intValue = std::max<std::int64_t>(count, 0); }, f->usage);
        break;
      case Flag::Kind::String:
        opt = app.add_option(OptionNames(*f), f->stringValue, f->usage);
        break;
      case Flag::Kind::Int64:
        opt = app.add_option(OptionNames(*f), f->intValue, f->usage);
        break;
      case Flag::Kind::StringSlice:
      case Flag::Kind::StringToString:
        // One value per occurrence, as "--item a --item b,c": a following
        // positional argument is not taken as one more value.
        opt = app.add_option(OptionNames(*f), b.rawValues[f], f->usage)
                  ->delimiter(',')
                  ->allow_extra_args(false);
        break;
    }
    b.options[f] = opt;
  }
  for (auto& child : command.Commands()) {
    if (!path.contains(child.get())) continue;
    CLI::App* sub = app.add_subcommand(child->Name(), child->shortDesc);
    for (const auto& alias : child->aliases) sub->alias(alias);
    sub->fallthrough();
    Bind(*child, *sub, bindings, path);
  }
}

// The framework's wording for a flag it does not know.
std::string UnknownFlagMessage(const std::string& token) {
  if (token.rfind("--", 0) == 0) {
    return "unknown flag: " + token.substr(0, token.find('='));
  }
  if (token.size() >= 2 && token[0] == '-') {
    return Sprintf("unknown shorthand flag: '%c' in %s", static_cast<int>(token[1]), token);
  }
  return "unknown argument: " + token;
}

// Copies what CLI11 read into the flags, converting lists and maps.
Status FinishFlags(Binding& b) {
  for (auto& [flag, opt] : b.options) {
    flag->changed = opt->count() > 0;
    if (!flag->changed) continue;
    if (flag->kind == Flag::Kind::StringSlice) {
      // An empty value is an empty list.
      std::vector<std::string>& raw = b.rawValues[flag];
      flag->sliceValue = raw.size() == 1 && raw.front().empty() ? std::vector<std::string>{} : raw;
    } else if (flag->kind == Flag::Kind::StringToString) {
      std::map<std::string, std::string> parsed;
      for (const auto& pair : b.rawValues[flag]) {
        auto eq = pair.find('=');
        if (eq == std::string::npos) {
          return Failf("invalid argument %q for \"--%s\" flag: %s must be formatted as key=value",
                       pair, flag->name, pair);
        }
        parsed[pair.substr(0, eq)] = pair.substr(eq + 1);
      }
      flag->mapValue = std::move(parsed);
    }
  }
  return {};
}

// The tree bound to CLI11 with the command line read into it.
struct Parsed {
  CLI::App app;
  std::deque<Binding> bindings;
  Args afterOptions;
  // The command the failure is reported for, and the failure.
  Command* failedAt = nullptr;
  Status status;
};

// The deepest command that the command line named.
Binding& Deepest(Parsed& parsed) {
  Binding* selected = &parsed.bindings.front();
  for (bool descended = true; descended;) {
    descended = false;
    for (auto& b : parsed.bindings) {
      if (b.app->get_parent() == selected->app && b.app->parsed()) {
        selected = &b;
        descended = true;
        break;
      }
    }
  }
  return *selected;
}

void Parse(Command& root, const std::vector<std::string>& argv, Parsed& parsed) {
  parsed.app.name(root.Name());
  parsed.app.description(root.shortDesc);
  std::vector<std::string> words(argv.begin() + (argv.empty() ? 0 : 1), argv.end());
  Command* reached = nullptr;
  auto split = SplitWords(root, words, reached);
  // Only the commands on the way to the one the words name are given to the
  // parser: they are the only ones it could choose, and building the whole
  // tree for it cost more than the rest of a short command's start.
  std::set<const Command*> path;
  for (const Command* c = reached; c != nullptr; c = c->Parent()) path.insert(c);
  Bind(root, parsed.app, parsed.bindings, path);
  if (!split) {
    parsed.failedAt = reached;
    parsed.status = Fail(split.error());
    return;
  }
  parsed.afterOptions = std::move(split->afterOptions);
  std::vector<std::string> reversed(split->forParser.rbegin(), split->forParser.rend());
  std::string message;
  try {
    parsed.app.parse(reversed);
  } catch (const CLI::ExtrasError&) {
    // The first word that no command accepted.
    std::string token;
    for (auto& b : parsed.bindings) {
      auto rem = b.app->remaining();
      if (!rem.empty()) {
        token = rem.front();
        break;
      }
    }
    message = UnknownFlagMessage(token);
  } catch (const CLI::ParseError& e) {
    message = e.what();
  }
  if (!message.empty()) {
    parsed.failedAt = Deepest(parsed).command;
    parsed.status = Fail(std::move(message));
    return;
  }
  for (auto& b : parsed.bindings) {
    if (!b.app->parsed() && &b != &parsed.bindings.front()) continue;
    if (Status s = FinishFlags(b); !s) {
      parsed.failedAt = b.command;
      parsed.status = s;
      return;
    }
  }
}

// ---- select -----------------------------------------------------------------

struct Selection {
  enum class What { Run, Help, UnknownCommand };
  What what = What::Run;
  Command* command = nullptr;
  Args args;
};

Selection Select(Command& root, Parsed& parsed) {
  Binding& deepest = Deepest(parsed);
  Selection s;
  s.command = deepest.command;
  s.args = std::move(deepest.positionals);
  s.args.insert(s.args.end(), parsed.afterOptions.begin(), parsed.afterOptions.end());
  Flag* help = root.LookupFlag(kHelpFlagName);
  if (help != nullptr && help->boolValue) {
    s.what = Selection::What::Help;
  } else if (!s.command->run) {
    // A group: its help, or at the root a word that names no command.
    s.what = s.command->Parent() == nullptr && !s.args.empty() ? Selection::What::UnknownCommand
                                                               : Selection::What::Help;
  }
  return s;
}

// ---- check ------------------------------------------------------------------

Status CheckRequiredFlags(Command& command) {
  std::vector<std::string> missing;
  for (auto& f : command.LocalFlags()) {
    if (f.required && !f.changed) missing.push_back("\"" + f.name + "\"");
  }
  if (missing.empty()) return {};
  std::string names;
  for (const auto& m : missing) names += (names.empty() ? "" : " ") + m;
  return Fail("required flag(s) " + names + " not set");
}

// The root's initializers (the configuration step) run first: they read the
// parsed flags, and the checks may log.
Status Check(Command& root, Command& command, const Args& args) {
  for (auto& init : root.initializers) {
    if (Status s = init(); !s) return s;
  }
  if (command.args) {
    if (Status s = command.args(command, args); !s) return s;
  }
  return CheckRequiredFlags(command);
}

// ---- run --------------------------------------------------------------------

Status Run(Command& command, const Args& args) {
  for (Command* c = &command; c != nullptr; c = c->Parent()) {
    if (c->persistentPreRun) {
      c->persistentPreRun(command);
      break;
    }
  }
  return command.run(command, args);
}

// A command that takes every following word as an argument, flags included,
// is run without the parser: CLI11 would still try the words as options and
// as other commands' names.
Command* DirectCommand(Command& root, const std::vector<std::string>& argv, Args& rest) {
  Command* direct = &root;
  for (std::size_t i = 1; i < argv.size(); ++i) {
    direct = direct->FindChild(argv[i]);
    if (direct == nullptr) return nullptr;
    if (direct->disableFlagParsing && direct->run) {
      rest.assign(argv.begin() + static_cast<std::ptrdiff_t>(i) + 1, argv.end());
      return direct;
    }
  }
  return nullptr;
}

}  // namespace

int ExecuteCommand(Command& root, const std::vector<std::string>& argv) {
  if (root.LookupFlag(kHelpFlagName) == nullptr) {
    root.PersistentBoolFlag(std::string(kHelpFlagName), 'h', false, "help for " + root.Name());
  }
  AddFrameworkCommands(root);

  Args rest;
  if (Command* direct = DirectCommand(root, argv, rest)) {
    return Finish(*direct, direct->run(*direct, rest));
  }

  Parsed parsed;
  Parse(root, argv, parsed);
  if (!parsed.status) return Finish(*parsed.failedAt, parsed.status);

  Selection selected = Select(root, parsed);
  Command& command = *selected.command;
  switch (selected.what) {
    case Selection::What::Help:
      // Nothing to add when the help itself could not be written.
      return Finish(command, command.OutOrStdout().Write(command.HelpText()), false);
    case Selection::What::UnknownCommand: {
      std::string text =
          Sprintf("Error: unknown command %q for %q\nRun '%v --help' for usage.\n",
                  selected.args.front(), command.CommandPath(), command.CommandPath());
      (void)command.ErrOrStderr().Write(text);
      return 1;
    }
    case Selection::What::Run:
      break;
  }

  if (Status s = Check(root, command, selected.args); !s) return Finish(command, s);
  return Finish(command, Run(command, selected.args));
}

}  // namespace norvik::cli
