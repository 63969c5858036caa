#!/usr/bin/env bash
# Compares the dynamic symbols a shared library defines with the functions and data its header
# exports.
#
# A Windows DLL is read with the MinGW tools named by OBJDUMP and NM: its export table must name
# exactly the declared functions, without decoration, and its import library (the fourth
# argument) must give every one of them the stdcall decoration "_name@bytes", which is what a
# caller compiled against the header links to.
set -euo pipefail
library=$1 header=$2 marker=$3 import_library=${4:-}
declared=$(grep -oE "^${marker} [^(]*\b([A-Za-z_][A-Za-z0-9_]*)\(" "$header" |
  sed -E 's/.*\b([A-Za-z_][A-Za-z0-9_]*)\($/\1/'
  { grep -oE "^${marker} extern [^(]* ([A-Za-z_][A-Za-z0-9_]*);" "$header" || true; } |
  sed -E 's/.* ([A-Za-z_][A-Za-z0-9_]*);$/\1/')
declared=$(echo "$declared" | sort -u)

compare() {
  local what=$1 found=$2
  if [ "$declared" != "$found" ]; then
    echo "$what differ from $header:"
    diff <(echo "$declared") <(echo "$found") || true
    exit 1
  fi
}

if [[ "$library" == *.dll ]]; then
  exported=$("${OBJDUMP:-objdump}" -p "$library" |
    sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -nE 's/^[[:space:]]*\[ *[0-9]+\] //p' |
    sort -u)
  compare "exported names" "$exported"
  symbols=$("${NM:-nm}" "$import_library" | awk '$2 == "T" {print $3}' | sort -u)
  if grep -vqE '^_[A-Za-z_][A-Za-z0-9_]*@[0-9]+$' <<<"$symbols"; then
    echo "functions without the stdcall decoration in $import_library:"
    grep -vE '^_[A-Za-z_][A-Za-z0-9_]*@[0-9]+$' <<<"$symbols"
    exit 1
  fi
  compare "stdcall functions" "$(sed -E 's/^_(.*)@[0-9]+$/\1/' <<<"$symbols" | sort -u)"
  echo "$(echo "$declared" | wc -l) functions, all declared in $(basename "$header"), exported by name, stdcall"
  exit 0
fi

defined=$(nm -D --defined-only "$library" | awk '{print $NF}' | sort -u)
compare "exported symbols" "$defined"
echo "$(echo "$declared" | wc -l) symbols, all declared in $(basename "$header")"
