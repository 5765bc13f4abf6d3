#!/usr/bin/env bash
# The installation as a user's machine gets it. Builds nothing: installs the
# built tree with DESTDIR under a temporary root (and unpacks the .deb that
# `make package` made, when there is one newer than the program), then runs
# the installed `norvik --help`, reads a manual page with man, and loads the
# bash completion script the way bash-completion does.
#
#   install_test.sh CMAKE BUILD_FOLDER BUILT_NORVIK
# Exit status 77: a tool the test needs is missing (ctest shows a skip).
set -euo pipefail

cmake=$1 build=$2 built=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
note() { echo "note: $*"; }
[ -x "$cmake" ] || { echo "SKIP: no cmake at $cmake"; exit 77; }

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
export HOME=$root LC_ALL=C.UTF-8

pages=(norvik.1 norvik-gateway.1 norvik-gateway-list.1 norvik-configuration-variables-list.1
       norvik-completion-bash.1 norvik-version.1)

# check_prefix PREFIX: everything a user runs or reads under PREFIX.
check_prefix() {
  local prefix=$1
  local files=(bin/norvik bin/halvora-sim share/bash-completion/completions/norvik
               share/zsh/vendor-completions/_norvik share/fish/vendor_completions.d/norvik.fish)
  for page in "${pages[@]}"; do files+=("share/man/man1/$page"); done
  for f in "${files[@]}"; do [ -s "$prefix/$f" ] || fail "$prefix/$f is missing or empty"; done
  [ -x "$prefix/bin/norvik" ] && [ -x "$prefix/bin/halvora-sim" ] || fail "programs not executable"
  [ ! -e "$prefix/share/man/man1/norvik-__complete.1" ] || fail "a hidden command has a page"

  # The installed program is the built one.
  diff <("$prefix/bin/norvik" --help) <("$built" --help) || fail "installed --help differs"
  "$prefix/bin/halvora-sim" --help >/dev/null 2>&1 || fail "installed halvora-sim --help failed"

  # zsh autoloads a vendor completion by its first line.
  [ "$(head -n1 "$prefix/share/zsh/vendor-completions/_norvik")" = "#compdef norvik" ] ||
    fail "_norvik does not start with #compdef norvik"

  check_pages "$prefix/share/man/man1"
  check_bash_completion "$prefix"
}

check_pages() {
  local dir=$1 page=$1/norvik-gateway-list.1 text
  if command -v man >/dev/null; then
    text=$(MANWIDTH=120 MANPAGER=cat PAGER=cat man -l "$page" 2>&1) || fail "man -l $page: $text"
  elif command -v groff >/dev/null; then
    note "man is not installed: the page is read with groff"
    text=$(groff -man -Tutf8 "$page" 2>&1 | col -b) || fail "groff $page: $text"
  else
    note "neither man nor groff is installed: only the page's structure is checked"
    text=$(cat "$page")
  fi
  for want in NAME SYNOPSIS DESCRIPTION OPTIONS "GLOBAL OPTIONS" "SEE ALSO" \
              "norvik gateway list [flags]" "--includeMetrics" "--json" "norvik-gateway(1)"; do
    if command -v man >/dev/null || command -v groff >/dev/null; then
      grep -qF -- "$want" <<<"$text" || fail "man -l $page does not show \"$want\""
    fi
  done
  if command -v groff >/dev/null; then
    # Every page formats without a single warning: escaping mistakes show here.
    local warnings
    warnings=$(groff -man -Tutf8 -ww -z "$dir"/*.1 2>&1)
    [ -z "$warnings" ] || fail "groff warns: $(head -n5 <<<"$warnings")"
  else
    for p in "$dir"/*.1; do
      head -n1 "$p" | grep -q '^\.TH ' || fail "$p does not begin with .TH"
      grep -q '^\.SH NAME$' "$p" || fail "$p has no NAME section"
    done
  fi
  grep -q 'NORVIK_STALL_TIMEOUT_SECONDS' "$dir/norvik.1" || fail "norvik.1 lacks the environment"
  grep -q 'halvora.yaml' "$dir/norvik.1" || fail "norvik.1 lacks the configuration file"
}

# bash-completion loads completions/norvik when norvik is first completed;
# sourcing it must register a completion for norvik whose function asks the
# installed program.
check_bash_completion() {
  local prefix=$1 out
  out=$(PATH="$prefix/bin:$PATH" bash --norc --noprofile -c '
    source "$1" || exit 1
    registered=$(complete -p norvik) || exit 1
    echo "$registered"
    fn=${registered#*-F }; fn=${fn%% *}
    COMP_WORDS=(norvik gatew); COMP_CWORD=1; COMPREPLY=()
    "$fn"
    printf "candidate:%s\n" "${COMPREPLY[@]}"' _ "$prefix/share/bash-completion/completions/norvik") ||
    fail "the bash completion script did not load: $out"
  grep -q -- '-F .* norvik$' <<<"$out" || fail "no completion registered for norvik: $out"
  grep -qx 'candidate:gateway' <<<"$out" || fail "completing \"norvik gatew\" gave: $out"
}

DESTDIR="$root/destdir" "$cmake" --install "$build" --prefix /usr >/dev/null ||
  fail "cmake --install failed"
check_prefix "$root/destdir/usr"
echo "ok: DESTDIR install"

deb=$(ls -t "$build"/norvik_*.deb 2>/dev/null | head -n1 || true)
if [ -z "$deb" ] || [ "$deb" -ot "$built" ]; then
  note "no .deb newer than the program in $build (make package makes one): not checked"
elif ! command -v dpkg-deb >/dev/null; then
  note "dpkg-deb is not installed: $deb not checked"
else
  dpkg-deb -x "$deb" "$root/deb"
  check_prefix "$root/deb/usr"
  depends=$(dpkg-deb -f "$deb" Depends)
  grep -q 'libc6' <<<"$depends" || fail "the package's dependencies lack libc6: $depends"
  echo "ok: $deb (Depends: $depends)"
fi
