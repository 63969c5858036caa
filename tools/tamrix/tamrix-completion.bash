# Bash completion for the tamrix tool. The verbs, sub-verbs and options are read from the tool's
# own --help at each completion, and the variable names of get, set, describe, monitor and step
# from its catalogue (`tamrix list --names`, which needs no drive), so they follow whatever the
# installed tool offers; any other argument that is not an option or a verb completes as a file
# name.

# The help of `tamrix WORDS...`.
_tamrix_help() {
  "$_tamrix_tool" "$@" --help 2>/dev/null
}

# The sub-verbs a help lists.
_tamrix_verbs() {
  sed -n '/^Subcommands:/,/^$/p' <<<"$1" | awk 'NR > 1 && NF { print $1 }'
}

# The options a help lists, each name on a line ("-q,--quiet" gives both).
_tamrix_options() {
  grep -E '^  +-' <<<"$1" | awk '{ print $1 }' | tr ',' '\n'
}

# Whether the option takes a value: its help line names a type one space after it ("--device
# TEXT"), where a flag's line has only the description, further off ("--sim      Work with...").
_tamrix_takes_value() {
  grep -qE "^  +([^ ]*,)?$2 [A-Z]" <<<"$1"
}

# The variable names that start with $1, letter case ignored as the tool ignores it, each followed
# by $2 (set takes NAME=VALUE) and quoted for the shell where it needs it ("DInp1 (EnbHWInp)").
_tamrix_variables() {
  local name
  "$_tamrix_tool" list --names 2>/dev/null |
    awk -v word="$1" 'index(tolower($0), tolower(word)) == 1' |
    while IFS= read -r name; do printf '%q%s\n' "$name" "$2"; done
}

_tamrix() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  _tamrix_tool=${COMP_WORDS[0]}
  local -a path=()
  local help word i stepped=""
  help=$(_tamrix_help)
  # Walk the words before the cursor: verbs deepen the path, options that take a value skip it.
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if [[ ${path[0]:-} == step && $word == --record ]]; then
      stepped=yes  # variable names follow
    elif [[ $word == -* ]]; then
      if [[ $word != *=* ]] && _tamrix_takes_value "$help" "$word"; then
        ((i++))
        [[ $i -eq $COMP_CWORD ]] && return 0  # the cursor is on the option's value
      fi
    elif [[ ${path[0]:-} == step && $word == *=* ]]; then
      stepped=yes  # the step is given: what follows are the variables to --record
    elif _tamrix_verbs "$help" | grep -qxF -- "$word"; then
      path+=("$word")
      help=$(_tamrix_help "${path[@]}")
    fi
  done
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$(_tamrix_options "$help")" -- "$cur")
  elif [[ ${#path[@]} -eq 1 && ( ${path[0]} =~ ^(get|describe|monitor)$ ||
          ( ${path[0]} == step && -n $stepped ) ) ]]; then
    mapfile -t COMPREPLY < <(_tamrix_variables "$cur" "")
  elif [[ ${#path[@]} -eq 1 && ${path[0]} =~ ^(set|step)$ ]]; then
    # A value: the tool knows the choices (`describe` shows them). Bash splits NAME=VALUE at the
    # "=" unless COMP_WORDBREAKS is changed, so the value may be a word of its own.
    [[ $cur == *=* || $cur == = || ${COMP_WORDS[COMP_CWORD - 1]} == = ]] && return 0
    mapfile -t COMPREPLY < <(_tamrix_variables "$cur" "=")
    compopt -o nospace 2>/dev/null
  else
    mapfile -t COMPREPLY < <(compgen -W "$(_tamrix_verbs "$help")" -- "$cur")
  fi
  return 0
}

complete -o default -o bashdefault -F _tamrix tamrix
