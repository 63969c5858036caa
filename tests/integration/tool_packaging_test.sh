#!/usr/bin/env bash
# The tamrix tool's manual page and bash completion, as they are installed: the page has a section
# for every verb and sub-verb the tool's help lists, its environment as the help gives it, and
# examples and files; the completion offers the verbs, options and variable names a user types
# next. Usage: tool_packaging_test.sh TOOL MAN_PAGE COMPLETION_SCRIPT
set -uo pipefail
tool=$1 page=$2 completion=$3
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

verbs_of() { "$tool" "$@" --help | sed -n '/^Subcommands:/,/^$/p' | awk 'NR > 1 && NF { print $1 }'; }

# ---- the manual page
[ -s "$page" ] || { echo "FAIL: no manual page at $page"; exit 1; }
grep -q '^\.TH TAMRIX "1"' "$page" || fail "the page is not tamrix(1)"
grep -q '^\.SH VERBS' "$page" || fail "the page has no VERBS section"
verbs=$(verbs_of)
[ "$(wc -w <<<"$verbs")" -ge 10 ] || fail "the tool's help lists too few verbs: $verbs"
for verb in $verbs; do
  grep -qx "\.SS $verb" "$page" || fail "no section for the verb $verb"
  for sub in $(verbs_of "$verb"); do
    grep -qx "\.SS $verb $sub" "$page" || fail "no section for $verb $sub"
  done
done
grep -q -- 'params diff' "$page" || fail "the page does not show params diff"
grep -q 'interrupted' "$page" || fail "the page does not give the exit statuses"
section() { sed -n "/^\.SH $1\$/,/^\.SH /p" "$page"; }
environment=$(section ENVIRONMENT)
for variable in $("$tool" --help | sed -n '/^Environment:/,$p' | awk 'NR > 1 && NF { print $1 }'); do
  grep -A1 '^\.TP' <<<"$environment" | grep -qxF -- "$variable" ||
    fail "ENVIRONMENT does not list $variable as an entry of its own"
done
grep -q 'libraries' <<<"$environment" && fail "the --version text runs on into ENVIRONMENT"
[ "$(section EXAMPLES | grep -c '^\.TP')" -ge 3 ] || fail "the page has no EXAMPLES section"
section FILES | grep -q 'config\.toml' || fail "the page's FILES do not name the configuration file"
if command -v man >/dev/null; then
  MANWIDTH=100 man -l "$page" 2>/dev/null | grep -q 'commissioning tool for M7Q servo drives' ||
    fail "man cannot render the page"
fi

# ---- the completion, against the tool on PATH as an installed one would be
export PATH="$(dirname "$tool"):$PATH"
# shellcheck disable=SC1090
source "$completion"
complete -p tamrix >/dev/null 2>&1 || fail "the script registers no completion for tamrix"
complete_line() {  # the words offered after the line (a trailing space starts a new word)
  local line=$1
  read -ra COMP_WORDS <<<"$line"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _tamrix
  printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd ' '
}
while IFS='|' read -r line expected; do
  [ -z "$line" ] && continue
  got=$(complete_line "$line")
  [ "$got" = "$expected" ] || fail "'$line' offers '$got', not '$expected'"
done <<'CASES'
tamrix mo|monitor motor
tamrix params d|diff
tamrix params |diff load restore save store
tamrix monitor --co|--controller --count
tamrix monitor VelFB IFB --pl|--plot
tamrix --device /dev/ttyUSB0 par|params
tamrix --device |
tamrix --js|--json
tamrix params diff --si|--sim --sim-eeprom --sim-motor --sim-wire-time
tamrix step Comm|CommMode= CommOff= Command=
tamrix step Command=1000 --record VelF|VelFB
tamrix raw |eeprom fpga
tamrix nosuchverb --ver|--version
tamrix get KV|KVFF KVI KVP
tamrix --sim monitor VelF|VelFB
tamrix --json describe ilmtp|ILmtPlus
tamrix set KVF|KVFF=
tamrix set KVP = |
tamrix get KVP --node |
tamrix get --off|--offline
CASES

# Every variable of the tool's catalogue, and nothing else, where a variable is typed.
names=$("$tool" list --names | while IFS= read -r name; do printf '%q\n' "$name"; done | sort | paste -sd ' ')
[ "$(wc -w <<<"$names")" -ge 100 ] || fail "the tool lists too few variables: $names"
got=$(complete_line "tamrix get ")
[ "$got" = "$names" ] || fail "'tamrix get ' offers '$got', not the tool's variables '$names'"

[ $failures -eq 0 ] && echo "manual page and completion agree with the tool's help"
exit $((failures > 0))
