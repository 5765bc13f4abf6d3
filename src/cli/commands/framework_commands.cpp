/*
 * Adds the "completion", "help" and hidden "__complete" commands to a root, and works out
 * completion candidates. The scripts printed by "completion" call the program's "__complete" with
 * the words typed so far. That command skips flag parsing and passes the words to
 * CompletionCandidates. CompletionCandidates walks down the tree and prints the matching child
 * names or long flag names, one per line.
 */
#include "cli/commands/framework_commands.h"

#include "platform/format.h"

namespace norvik::cli {
namespace {

using platform::Sprintf;

// Scripts name the program in many places; @NAME@ stands for it.
std::string WithName(std::string script, const std::string& name) {
  const std::string marker = "@NAME@";
  // Searching again from just past the inserted name means a name that itself contains the marker
  // is not replaced again. For example, with the name "nv", "_@NAME@_complete" becomes
  // "_nv_complete".
  for (auto at = script.find(marker); at != std::string::npos; at = script.find(marker, at)) {
    script.replace(at, marker.size(), name);
    at += name.size();
  }
  return script;
}

std::string BashScript(const std::string& name) {
  // Passes the words from just after the program name up to the cursor, so the last word is the
  // partial one. IFS is set to a newline, so each output line is one candidate.
  return WithName(R"(# bash completion for @NAME@
_@NAME@_complete() {
    local IFS=$'\n'
    COMPREPLY=($(@NAME@ __complete "${COMP_WORDS[@]:1:COMP_CWORD}" 2>/dev/null))
}
complete -o default -F _@NAME@_complete @NAME@
)",
                  name);
}

// Works both sourced and installed in a folder of zsh's `fpath`: there zsh
// loads the file as the body of `_@NAME@` at the first completion, which must
// then complete at once rather than only define the function.
std::string ZshScript(const std::string& name) {
  // "(@f)" splits the output into lines, so each line becomes one candidate.
  return WithName(R"(#compdef @NAME@
_@NAME@() {
  local -a candidates
  candidates=("${(@f)$(@NAME@ __complete "${(@)words[2,CURRENT]}" 2>/dev/null)}")
  compadd -a candidates
}
if [ "$funcstack[1]" = "_@NAME@" ]; then
  _@NAME@ "$@"
else
  compdef _@NAME@ @NAME@
fi
)",
                  name);
}

std::string FishScript(const std::string& name) {
  // "-opc" gives the tokens before the cursor and "-ct" gives the current one. "[2..-1]" drops the
  // program name, and "-f" turns off file completion.
  return WithName(R"(function __@NAME@_complete
    set -l tokens (commandline -opc) (commandline -ct)
    @NAME@ __complete $tokens[2..-1] 2>/dev/null
end
complete -c @NAME@ -f -a '(__@NAME@_complete)'
)",
                  name);
}

Flag* FindFlagByToken(Command& c, const std::string& token) {
  // For "--output=json", find gives 8, so the name is substr(2, 6), which is "output". Without an
  // '=', npos - 2 is still huge, so the rest of the word is taken.
  if (token.rfind("--", 0) == 0) return c.LookupFlag(token.substr(2, token.find('=') - 2));
  // Only a lone shorthand such as "-x" is matched. A cluster such as "-vj" gives null, so it never
  // makes the walk skip a word.
  if (token.size() == 2 && token[0] == '-') return c.LookupShorthand(token[1]);
  return nullptr;
}

std::unique_ptr<Command> NewShellCompletionCmd(const std::string& shell,
                                               std::string (*script)(const std::string&)) {
  auto cmd = std::make_unique<Command>();
  cmd->use = shell;
  cmd->shortDesc = "Generate the autocompletion script for " + shell;
  // A shell command takes no arguments; any word after it is refused by the check.
  cmd->args = ExactArgs(0);
  cmd->run = [script](Command& self, const Args&) -> Status {
    return self.OutOrStdout().Write(script(self.Root()->Name()));
  };
  return cmd;
}

}  // namespace

std::vector<std::string> CompletionCandidates(Command& root,
                                              const std::vector<std::string>& words) {
  Command* cmd = &root;
  std::string partial = words.empty() ? std::string() : words.back();
  // The last word is the one being completed, so it is left out of the walk. A flag that takes a
  // value and has no '=' uses up the next word, so that value is not read as a command name.
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    const std::string& w = words[i];
    if (w.size() > 1 && w[0] == '-') {
      Flag* f = FindFlagByToken(*cmd, w);
      if (f != nullptr && f->TakesValue() && w.find('=') == std::string::npos) ++i;
      continue;
    }
    // A word that names no child is an argument, and it leaves the walk at the current command.
    if (Command* child = cmd->FindChild(w)) cmd = child;
  }
  std::vector<std::string> out;
  if (!partial.empty() && partial[0] == '-') {
    // Offers the current command's own flags plus the persistent flags of its ancestors, leaving
    // out hidden ones. Only long names are given, so a partial "-" matches every one of them.
    for (Command* p = cmd; p != nullptr; p = p->Parent()) {
      for (auto& f : p->LocalFlags()) {
        if (f.hidden || (p != cmd && !f.persistent)) continue;
        std::string name = "--" + f.name;
        if (name.rfind(partial, 0) == 0) out.push_back(name);
      }
    }
    return out;
  }
  // An empty partial matches every visible child.
  for (const auto& child : cmd->Commands()) {
    if (child->hidden) continue;
    if (child->Name().rfind(partial, 0) == 0) out.push_back(child->Name());
  }
  return out;
}

void AddFrameworkCommands(Command& root) {
  // Returns early when "completion" already exists, so calling this on every run adds nothing
  // twice.
  if (root.FindChild("completion") != nullptr) return;

  auto completion = std::make_unique<Command>();
  completion->use = "completion";
  completion->shortDesc = "Generate the autocompletion script for the specified shell";
  completion->longDesc = Sprintf(
      "Generate the autocompletion script for %s for the specified shell.\n"
      "See each sub-command's help for details on how to use the generated script.",
      root.Name());
  completion->AddCommand(NewShellCompletionCmd("bash", BashScript));
  completion->AddCommand(NewShellCompletionCmd("zsh", ZshScript));
  completion->AddCommand(NewShellCompletionCmd("fish", FishScript));
  root.AddCommand(std::move(completion));

  auto help = std::make_unique<Command>();
  help->use = "help [command]";
  help->shortDesc = "Help about any command";
  help->longDesc =
      "Help provides help for any command in the application.\n"
      "Simply type " +
      root.Name() + " help [path to command] for full details.";
  // Follows the words down from the root. The first word that names no child prints the whole word
  // list and the root usage, and the result is the write's status.
  help->run = [](Command& self, const Args& args) -> Status {
    Command* target = self.Root();
    for (const auto& word : args) {
      Command* child = target->FindChild(word);
      if (child == nullptr) {
        return self.OutOrStdout().Write(Sprintf("Unknown help topic %q\n", args) +
                                        self.Root()->UsageText());
      }
      target = child;
    }
    return self.OutOrStdout().Write(target->HelpText());
  };
  root.AddCommand(std::move(help));

  auto complete = std::make_unique<Command>();
  complete->use = "__complete";
  complete->hidden = true;
  // With flag parsing off and a run action set, ExecuteCommand runs this command straight from the
  // raw words, flags included, without going through the parser.
  complete->disableFlagParsing = true;
  complete->shortDesc = "Lists completion candidates for the words typed so far";
  complete->run = [](Command& self, const Args& args) -> Status {
    std::string out;
    for (const auto& c : CompletionCandidates(*self.Root(), args)) out += c + "\n";
    return self.OutOrStdout().Write(out);
  };
  root.AddCommand(std::move(complete));
}

}  // namespace norvik::cli
