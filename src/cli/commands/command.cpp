/*
 * Implements the command tree declared in command.h: names and paths taken from the use lines,
 * parent links set when children are added, and flag declaration, lookup and reading. A lookup
 * searches the command's own flags first, then the persistent flags of its ancestors, nearest
 * first. The output and error writers are found the same way, from the command towards the root.
 * The help and usage texts are built from these lookups, with flag columns padded to the widest
 * entry.
 */
#include "cli/commands/command.h"

#include <algorithm>

namespace norvik::cli {

std::string Command::Name() const {
  // Only the first word counts: "reboot SERIAL" gives "reboot"; a use line without a space is the
  // whole name.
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
  // `rest` keeps its leading space: for "reboot SERIAL" under "norvik gateway" it is " SERIAL",
  // giving "norvik gateway reboot SERIAL". The root returns its use line unchanged.
  if (space != std::string::npos) rest = use.substr(space);
  if (parent_ == nullptr) return use;
  return parent_->CommandPath() + " " + Name() + rest;
}

Command& Command::AddCommand(std::unique_ptr<Command> child) {
  // The parent is set before the child is moved into the vector; the returned reference stays
  // valid because the child lives behind its unique_ptr.
  child->parent_ = this;
  children_.push_back(std::move(child));
  return *children_.back();
}

Command* Command::FindChild(std::string_view nameOrAlias) const {
  // Children are tried in order, each by name and then by its aliases, so an earlier child's alias
  // wins over a later child's name.
  for (const auto& c : children_) {
    if (c->Name() == nameOrAlias) return c.get();
    for (const auto& a : c->aliases) {
      if (a == nameOrAlias) return c.get();
    }
  }
  return nullptr;
}

Flag& Command::AddFlag(Flag flag) {
  // `flags_` is a deque, and push_back on a deque keeps references to existing elements valid, so
  // a Flag& returned earlier still works after more flags are added.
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
  // A false default shows no default in help; only "(default true)" is ever shown.
  if (def) f.defaultText = "true";
  return AddFlag(std::move(f));
}

Flag& Command::StringFlag(std::string name, char shorthand, std::string def, std::string usage) {
  Flag f;
  f.name = std::move(name);
  f.shorthand = shorthand;
  f.kind = Flag::Kind::String;
  f.usage = std::move(usage);
  // The quoted text is built before `def` is moved from, so the order of these two lines matters.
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
  // A zero default is shown as no default.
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
    // Items are joined by commas: {"a","b"} gives "[a,b]".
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
    // std::map iterates in key order, so {b:2, a:1} shows as "[a=1,b=2]".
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
  // Through LookupFlag this can mark an ancestor's persistent flag, which changes that flag for
  // every command that shares it; an unknown name is ignored.
  if (Flag* f = LookupFlag(name)) f->required = true;
}

void Command::MarkFlagHidden(std::string_view name) {
  if (Flag* f = LookupFlag(name)) f->hidden = true;
}

Flag* Command::LookupFlag(std::string_view name) {
  for (auto& f : flags_) {
    if (f.name == name) return &f;
  }
  // Ancestors offer only their persistent flags, nearest first, so a command's own flag shadows an
  // ancestor's flag of the same name.
  for (Command* c = parent_; c != nullptr; c = c->parent_) {
    for (auto& f : c->flags_) {
      if (f.persistent && f.name == name) return &f;
    }
  }
  return nullptr;
}

Flag* Command::LookupShorthand(char shorthand) {
  // Shorthand 0 means "none", and flags declared without a shorthand hold 0, so searching for it
  // would match them.
  if (shorthand == 0) return nullptr;
  for (auto& f : flags_) {
    if (f.shorthand == shorthand) return &f;
  }
  for (Command* c = parent_; c != nullptr; c = c->parent_) {
    for (auto& f : c->flags_) {
      if (f.persistent && f.shorthand == shorthand) return &f;
    }
  }
  return nullptr;
}

bool Command::GetBool(std::string_view name) {
  // An unknown name reads as the zero value of its kind, with no error; the same holds for the
  // getters below.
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

platform::Writer& Command::ErrOrStderr() {
  for (Command* c = this; c != nullptr; c = c->parent_) {
    if (c->err_ != nullptr) return *c->err_;
  }
  return platform::StandardError();
}

// ---- help and usage ---------------------------------------------------------

namespace {

std::string FlagUsages(const std::vector<Flag>& flags) {
  std::vector<std::pair<std::string, std::string>> lines;
  std::size_t width = 0;
  for (const Flag& f : flags) {
    std::string left =
        f.shorthand != 0 ? std::string("  -") + f.shorthand + ", --" + f.name : "      --" + f.name;
    std::string_view type = f.TypeName();
    if (!type.empty()) left += " " + std::string(type);
    std::string right = f.HelpUsage();
    width = std::max(width, left.size());
    lines.emplace_back(std::move(left), std::move(right));
  }
  std::string out;
  for (auto& [left, right] : lines) {
    // Every column gets at least 3 spaces: with left parts of 10 and 14 characters, width is 14
    // and they get 7 and 3 spaces.
    out += left + std::string(width - left.size() + 3, ' ') + right + "\n";
  }
  return out;
}

}  // namespace

std::string_view Flag::TypeName() const {
  switch (kind) {
    case Kind::Bool:
    case Kind::Count:
      return "";
    case Kind::String:
      return "string";
    case Kind::Int64:
      return "int";
    case Kind::StringSlice:
      return "strings";
    case Kind::StringToString:
      return "stringToString";
  }
  // Reached only for a value outside the listed kinds.
  return "";
}

std::string Flag::HelpUsage() const {
  if (defaultText.empty()) return usage;
  return usage + " (default " + defaultText + ")";
}

std::vector<std::string> Command::UsageLines() const {
  std::vector<std::string> out;
  // A command that has both an action and sub-commands gets both lines.
  if (run || !HasSubCommands()) out.push_back(UseLine() + " [flags]");
  if (HasSubCommands()) out.push_back(CommandPath() + " [command]");
  return out;
}

// Every command lists the help flag among its own flags, with its own name.
std::vector<Flag> Command::HelpLocalFlags() {
  std::vector<Flag> out;
  for (const auto& f : flags_) {
    // A declared help flag is skipped so the one built below, always last, is the only one listed.
    if (!f.hidden && f.name != kHelpFlagName) out.push_back(f);
  }
  Flag help;
  help.name = kHelpFlagName;
  help.shorthand = 'h';
  // The text names this command, e.g. "help for reboot".
  help.usage = "help for " + Name();
  out.push_back(std::move(help));
  return out;
}

std::vector<Flag> Command::HelpInheritedFlags() {
  std::vector<Flag> out;
  for (Command* p = parent_; p != nullptr; p = p->parent_) {
    for (const auto& f : p->flags_) {
      // Ancestors are walked nearest first, so the nearest parent's persistent flags come first.
      if (f.persistent && !f.hidden && f.name != kHelpFlagName) out.push_back(f);
    }
  }
  return out;
}

std::string Command::UsageText() {
  std::string out = "Usage:\n";
  for (const auto& line : UsageLines()) out += "  " + line + "\n";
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
      // Only visible children set the width: a name of that width gets two spaces, with one from
      // the padding and one from the literal.
      if (!c->hidden) width = std::max(width, c->Name().size());
    }
    for (const auto& c : children_) {
      if (c->hidden) continue;
      out += "  " + c->Name() + std::string(width - c->Name().size() + 1, ' ') + " " +
             c->shortDesc + "\n";
    }
  }
  std::string local = FlagUsages(HelpLocalFlags());
  if (!local.empty()) out += "\nFlags:\n" + local;
  std::string inherited = FlagUsages(HelpInheritedFlags());
  if (!inherited.empty()) out += "\nGlobal Flags:\n" + inherited;
  if (HasSubCommands()) {
    out +=
        "\nUse \"" + CommandPath() + " [command] --help\" for more information about a command.\n";
  }
  return out;
}

std::string Command::HelpText() {
  std::string desc = Description();
  std::string out;
  if (!desc.empty()) {
    out = desc;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    out += "\n\n";
  }
  return out + UsageText();
}

}  // namespace norvik::cli
