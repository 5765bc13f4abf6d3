#include "cli/commands/command.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <sstream>

#include "cli/commands/framework_commands.h"
#include "cli/validators/validators.h"
#include "platform/format.h"

namespace norvik::cli {

using platform::Sprintf;

std::string Command::Name() const {
  auto space = use.find(' ');
  return space == std::string::npos ? use : use.substr(0, space);
}

Command* Command::Root() {
  Command* c = this;
  while (c->parent_ != nullptr) c = c->parent_;
  return c;
}

std::string Command::CommandPath() const {
  if (parent_ == nullptr) return Name();
  return parent_->CommandPath() + " " + Name();
}

std::string Command::UseLine() const {
  std::string rest;
  auto space = use.find(' ');
  if (space != std::string::npos) rest = use.substr(space);
  if (parent_ == nullptr) return use;
  return parent_->CommandPath() + " " + Name() + rest;
}

Command& Command::AddCommand(std::unique_ptr<Command> child) {
  child->parent_ = this;
  children_.push_back(std::move(child));
  return *children_.back();
}

Command* Command::FindChild(std::string_view nameOrAlias) const {
  for (const auto& c : children_) {
    if (c->Name() == nameOrAlias) return c.get();
    for (const auto& a : c->aliases) {
      if (a == nameOrAlias) return c.get();
    }
  }
  return nullptr;
}

Flag& Command::AddFlag(Flag flag) {
  flags_.push_back(std::move(flag));
  return flags_.back();
}

Flag& Command::BoolFlag(std::string name, char shorthand, bool def, std::string usage) {
  Flag f;
  f.name = std::move(name);
  f.shorthand = shorthand;
  f.kind = Flag::Kind::Bool;
  f.usage = std::move(usage);
  f.boolValue = def;
  if (def) f.defaultText = "true";
  return AddFlag(std::move(f));
}

Flag& Command::StringFlag(std::string name, char shorthand, std::string def, std::string usage) {
  Flag f;
  f.name = std::move(name);
  f.shorthand = shorthand;
  f.kind = Flag::Kind::String;
  f.usage = std::move(usage);
  if (!def.empty()) f.defaultText = "\"" + def + "\"";
  f.stringValue = std::move(def);
  return AddFlag(std::move(f));
}

Flag& Command::Int64Flag(std::string name, char shorthand, std::int64_t def, std::string usage) {
  Flag f;
  f.name = std::move(name);
  f.shorthand = shorthand;
  f.kind = Flag::Kind::Int64;
  f.usage = std::move(usage);
  f.intValue = def;
  if (def != 0) f.defaultText = std::to_string(def);
  return AddFlag(std::move(f));
}

Flag& Command::CountFlag(std::string name, char shorthand, std::string usage) {
  Flag f;
  f.name = std::move(name);
  f.shorthand = shorthand;
  f.kind = Flag::Kind::Count;
  f.usage = std::move(usage);
  return AddFlag(std::move(f));
}

Flag& Command::StringSliceFlag(std::string name, char shorthand, std::vector<std::string> def,
                               std::string usage) {
  Flag f;
  f.name = std::move(name);
  f.shorthand = shorthand;
  f.kind = Flag::Kind::StringSlice;
  f.usage = std::move(usage);
  if (!def.empty()) {
    std::string text;
    for (const auto& d : def) text += (text.empty() ? "" : ",") + d;
    f.defaultText = "[" + text + "]";
  }
  f.sliceValue = std::move(def);
  return AddFlag(std::move(f));
}

Flag& Command::StringToStringFlag(std::string name, char shorthand,
                                  std::map<std::string, std::string> def, std::string usage) {
  Flag f;
  f.name = std::move(name);
  f.shorthand = shorthand;
  f.kind = Flag::Kind::StringToString;
  f.usage = std::move(usage);
  if (!def.empty()) {
    std::string text;
    for (const auto& [k, v] : def) text += (text.empty() ? "" : ",") + k + "=" + v;
    f.defaultText = "[" + text + "]";
  }
  f.mapValue = std::move(def);
  return AddFlag(std::move(f));
}

Flag& Command::PersistentBoolFlag(std::string name, char shorthand, bool def, std::string usage) {
  Flag& f = BoolFlag(std::move(name), shorthand, def, std::move(usage));
  f.persistent = true;
  return f;
}

Flag& Command::PersistentStringFlag(std::string name, char shorthand, std::string def,
                                    std::string usage) {
  Flag& f = StringFlag(std::move(name), shorthand, std::move(def), std::move(usage));
  f.persistent = true;
  return f;
}

void Command::MarkFlagRequired(std::string_view name) {
  if (Flag* f = LookupFlag(name)) f->required = true;
}

void Command::MarkFlagHidden(std::string_view name) {
  if (Flag* f = LookupFlag(name)) f->hidden = true;
}

Flag* Command::LookupFlag(std::string_view name) {
  for (auto& f : flags_) {
    if (f.name == name) return &f;
  }
  for (Command* c = parent_; c != nullptr; c = c->parent_) {
    for (auto& f : c->flags_) {
      if (f.persistent && f.name == name) return &f;
    }
  }
  return nullptr;
}

bool Command::GetBool(std::string_view name) {
  Flag* f = LookupFlag(name);
  return f != nullptr && f->boolValue;
}
std::string Command::GetString(std::string_view name) {
  Flag* f = LookupFlag(name);
  return f != nullptr ? f->stringValue : std::string();
}
std::int64_t Command::GetInt64(std::string_view name) {
  Flag* f = LookupFlag(name);
  return f != nullptr ? f->intValue : 0;
}
std::vector<std::string> Command::GetStringSlice(std::string_view name) {
  Flag* f = LookupFlag(name);
  return f != nullptr ? f->sliceValue : std::vector<std::string>{};
}
std::map<std::string, std::string> Command::GetStringToString(std::string_view name) {
  Flag* f = LookupFlag(name);
  return f != nullptr ? f->mapValue : std::map<std::string, std::string>{};
}
bool Command::Changed(std::string_view name) {
  Flag* f = LookupFlag(name);
  return f != nullptr && f->changed;
}

platform::Writer& Command::OutOrStdout() {
  for (Command* c = this; c != nullptr; c = c->parent_) {
    if (c->out_ != nullptr) return *c->out_;
  }
  return platform::StandardOutput();
}

// ---- help and usage ---------------------------------------------------------

namespace {

std::string FlagTypeName(const Flag& f) {
  switch (f.kind) {
    case Flag::Kind::Bool:
    case Flag::Kind::Count:
      return "";
    case Flag::Kind::String:
      return "string";
    case Flag::Kind::Int64:
      return "int";
    case Flag::Kind::StringSlice:
      return "strings";
    case Flag::Kind::StringToString:
      return "stringToString";
  }
  return "";
}

std::string FlagUsages(const std::vector<const Flag*>& flags) {
  std::vector<std::pair<std::string, std::string>> lines;
  std::size_t width = 0;
  for (const Flag* f : flags) {
    if (f->hidden) continue;
    std::string left = f->shorthand != 0 ? std::string("  -") + f->shorthand + ", --" + f->name
                                         : "      --" + f->name;
    std::string type = FlagTypeName(*f);
    if (!type.empty()) left += " " + type;
    std::string right = f->usage;
    if (!f->defaultText.empty()) right += " (default " + f->defaultText + ")";
    width = std::max(width, left.size());
    lines.emplace_back(std::move(left), std::move(right));
  }
  std::string out;
  for (auto& [left, right] : lines) {
    out += left + std::string(width - left.size() + 3, ' ') + right + "\n";
  }
  return out;
}

constexpr std::string_view kHelpFlag = "help";

// Every command lists the help flag among its own flags, with its own name.
std::vector<const Flag*> LocalFlagList(Command& c, Flag& help) {
  std::vector<const Flag*> out;
  for (auto& f : c.LocalFlags()) {
    if (f.name != kHelpFlag) out.push_back(&f);
  }
  help.name = kHelpFlag;
  help.shorthand = 'h';
  help.usage = "help for " + c.Name();
  out.push_back(&help);
  return out;
}

std::vector<const Flag*> InheritedFlagList(Command& c) {
  std::vector<const Flag*> out;
  for (Command* p = c.Parent(); p != nullptr; p = p->Parent()) {
    for (auto& f : p->LocalFlags()) {
      if (f.persistent && f.name != kHelpFlag) out.push_back(&f);
    }
  }
  return out;
}

}  // namespace

std::string Command::UsageText() {
  std::string out = "Usage:\n";
  if (run || !HasSubCommands()) out += "  " + UseLine() + " [flags]\n";
  if (HasSubCommands()) out += "  " + CommandPath() + " [command]\n";
  if (!aliases.empty()) {
    out += "\nAliases:\n  " + Name();
    for (const auto& a : aliases) out += ", " + a;
    out += "\n";
  }
  if (!example.empty()) out += "\nExamples:\n" + example + "\n";
  if (HasSubCommands()) {
    out += "\nAvailable Commands:\n";
    std::size_t width = 0;
    for (const auto& c : children_) {
      if (!c->hidden) width = std::max(width, c->Name().size());
    }
    for (const auto& c : children_) {
      if (c->hidden) continue;
      out += "  " + c->Name() + std::string(width - c->Name().size() + 1, ' ') + " " +
             c->shortDesc + "\n";
    }
  }
  Flag help;
  std::string local = FlagUsages(LocalFlagList(*this, help));
  if (!local.empty()) out += "\nFlags:\n" + local;
  std::string inherited = FlagUsages(InheritedFlagList(*this));
  if (!inherited.empty()) out += "\nGlobal Flags:\n" + inherited;
  if (HasSubCommands()) {
    out +=
        "\nUse \"" + CommandPath() + " [command] --help\" for more information about a command.\n";
  }
  return out;
}

std::string Command::HelpText() {
  std::string desc = longDesc.empty() ? shortDesc : longDesc;
  std::string out;
  if (!desc.empty()) {
    out = desc;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    out += "\n\n";
  }
  return out + UsageText();
}

// ---- execution --------------------------------------------------------------

ArgsCheck ExactArgs(std::size_t n) {
  return [n](Command&, const Args& args) { return validators::ExactArgs(n, args); };
}

namespace {

struct Binding {
  Command* command = nullptr;
  CLI::App* app = nullptr;
  std::vector<std::string> positionals;
  // Raw values of the flags that need parsing after CLI11 (maps).
  std::map<Flag*, std::vector<std::string>> rawValues;
  std::map<Flag*, CLI::Option*> options;
};

std::string OptionNames(const Flag& f) {
  std::string names = "--" + f.name;
  if (f.shorthand != 0) names = std::string("-") + f.shorthand + "," + names;
  return names;
}

void Bind(Command& command, CLI::App& app, std::deque<Binding>& bindings) {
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
        opt = app.add_flag_function(
            OptionNames(*f), [f](std::int64_t count) { f->intValue = count; }, f->usage);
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
    CLI::App* sub = app.add_subcommand(child->Name(), child->shortDesc);
    for (const auto& alias : child->aliases) sub->alias(alias);
    sub->fallthrough();
    Bind(*child, *sub, bindings);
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

void PrintError(Command& command, const std::string& message, bool withUsage) {
  std::string text = "Error: " + message + "\n";
  if (withUsage) text += command.UsageText();
  (void)platform::StandardError().Write(text);
}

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

Status FinishFlags(Binding& b) {
  for (auto& [flag, opt] : b.options) {
    flag->changed = opt->count() > 0;
    if (!flag->changed) continue;
    if (flag->kind == Flag::Kind::StringSlice) {
      flag->sliceValue = b.rawValues[flag];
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

}  // namespace

int ExecuteCommand(Command& root, const std::vector<std::string>& argv) {
  if (root.LookupFlag(kHelpFlag) == nullptr) {
    root.PersistentBoolFlag(std::string(kHelpFlag), 'h', false, "help for " + root.Name());
  }
  AddFrameworkCommands(root);

  // A command that takes every following word as an argument, flags
  // included, is run without the parser: CLI11 would still try the words as
  // options and as other commands' names.
  Command* direct = &root;
  for (std::size_t i = 1; i < argv.size(); ++i) {
    Command* child = direct->FindChild(argv[i]);
    if (child == nullptr) break;
    direct = child;
    if (direct->disableFlagParsing && direct->run) {
      Args rest(argv.begin() + static_cast<std::ptrdiff_t>(i) + 1, argv.end());
      if (Status s = direct->run(*direct, rest); !s) {
        PrintError(*direct, s.error().Message(), true);
        return 1;
      }
      return 0;
    }
  }

  CLI::App app(root.shortDesc, root.Name());
  std::deque<Binding> bindings;
  Bind(root, app, bindings);

  std::vector<std::string> args(argv.begin() + (argv.empty() ? 0 : 1), argv.end());
  std::reverse(args.begin(), args.end());
  std::string parseError;
  try {
    app.parse(args);
  } catch (const CLI::ExtrasError& e) {
    parseError = "extras";
  } catch (const CLI::ParseError& e) {
    parseError = e.what();
  }

  // The deepest command that the command line selected.
  Binding* selected = &bindings.front();
  for (bool descended = true; descended;) {
    descended = false;
    for (auto& b : bindings) {
      if (b.app->get_parent() == selected->app && b.app->parsed()) {
        selected = &b;
        descended = true;
        break;
      }
    }
  }
  Command& command = *selected->command;

  if (!parseError.empty()) {
    std::string message = parseError;
    if (parseError == "extras") {
      // Find the first token that no command accepted.
      std::string token;
      for (auto& b : bindings) {
        auto rem = b.app->remaining();
        if (!rem.empty()) {
          token = rem.front();
          break;
        }
      }
      message = UnknownFlagMessage(token);
    }
    PrintError(command, message, true);
    return 1;
  }

  for (auto& b : bindings) {
    if (b.app->parsed() || &b == &bindings.front()) {
      if (Status s = FinishFlags(b); !s) {
        PrintError(*b.command, s.error().Message(), true);
        return 1;
      }
    }
  }

  Flag* help = root.LookupFlag("help");
  if (help != nullptr && help->boolValue) {
    (void)platform::StandardOutput().Write(command.HelpText());
    return 0;
  }

  const Args& positionals = selected->positionals;
  if (!command.run) {
    if (command.Parent() == nullptr && !positionals.empty()) {
      std::string text = Sprintf("Error: unknown command %q for %q\nRun '%v --help' for usage.\n",
                                 positionals.front(), command.CommandPath(), command.CommandPath());
      (void)platform::StandardError().Write(text);
      return 1;
    }
    (void)platform::StandardOutput().Write(command.HelpText());
    return 0;
  }

  for (auto& init : root.initializers) init();

  if (command.args) {
    if (Status s = command.args(command, positionals); !s) {
      PrintError(command, s.error().Message(), true);
      return 1;
    }
  }
  if (Status s = CheckRequiredFlags(command); !s) {
    PrintError(command, s.error().Message(), true);
    return 1;
  }
  for (Command* c = &command; c != nullptr; c = c->Parent()) {
    if (c->persistentPreRun) {
      c->persistentPreRun(command);
      break;
    }
  }
  if (Status s = command.run(command, positionals); !s) {
    PrintError(command, s.error().Message(), true);
    return 1;
  }
  return 0;
}

}  // namespace norvik::cli
