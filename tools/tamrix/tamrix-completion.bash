# Bash completion for the tamrix tool. The verbs, sub-verbs and options are read from the tool's
# own --help at each completion, so they follow whatever the installed tool offers; an argument
# that is not an option or a verb completes as a file name.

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

# Whether the option takes a value: its help line names a type after it ("--device TEXT").
_tamrix_takes_value() {
  grep -E "^  +([^ ]*,)?$2( |$)" <<<"$1" | awk '{ exit !($2 ~ /^[A-Z]/) }'
}

_tamrix() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  _tamrix_tool=${COMP_WORDS[0]}
  local -a path=()
  local help word i
  help=$(_tamrix_help)
  # Walk the words before the cursor: verbs deepen the path, options that take a value skip it.
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if [[ $word == -* ]]; then
      if [[ $word != *=* ]] && _tamrix_takes_value "$help" "$word"; then
        ((i++))
        [[ $i -eq $COMP_CWORD ]] && return 0  # the cursor is on the option's value
      fi
    elif _tamrix_verbs "$help" | grep -qxF -- "$word"; then
      path+=("$word")
      help=$(_tamrix_help "${path[@]}")
    fi
  done
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$(_tamrix_options "$help")" -- "$cur")
  else
    mapfile -t COMPREPLY < <(compgen -W "$(_tamrix_verbs "$help")" -- "$cur")
  fi
  return 0
}

complete -o default -o bashdefault -F _tamrix tamrix
