#!/bin/sh
# Writes the manual page of the tamrix tool from its own help: help2man makes the page from
# `tamrix --help` and `tamrix --version`, and the help of every verb and sub-verb goes into its
# VERBS section, so the page says what the program says. Usage: make_man_page.sh TOOL HELP2MAN OUT
set -eu
tool=$1 help2man=$2 out=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The help as a user sees it: the program called "tamrix", not by its path in the build.
cat >"$scratch/tamrix" <<WRAPPER
#!/bin/bash
exec -a tamrix "$tool" "\$@"
WRAPPER
chmod +x "$scratch/tamrix"
cd "$scratch"

verbs_of() {  # the sub-verbs that `tamrix WORDS... --help` lists
  ./tamrix "$@" --help | sed -n '/^Subcommands:/,/^$/p' | awk 'NR > 1 && NF { print $1 }'
}

# One verb's help without the global options every verb repeats, as preformatted roff.
verb_section() {
  echo ".SS $*"
  echo ".nf"
  ./tamrix "$@" --help | sed '/^Global options/,$d' | sed -e 's/\\/\\e/g' -e "s/^[.']/\\\\\\&&/"
  echo ".fi"
}

{
  echo "[VERBS]"
  for verb in $(verbs_of); do
    verb_section "$verb"
    for sub in $(verbs_of "$verb"); do verb_section "$verb" "$sub"; done
  done
} >verbs.h2m

"$help2man" --no-info --name "commissioning tool for M7Q servo drives" --include verbs.h2m \
  --output "$out" ./tamrix
