#!/usr/bin/env bash
# Compares the dynamic symbols a shared library defines with the functions and data its header
# exports.
set -euo pipefail
library=$1 header=$2 marker=$3
declared=$(grep -oE "^${marker} [^(]*\b([A-Za-z_][A-Za-z0-9_]*)\(" "$header" |
  sed -E 's/.*\b([A-Za-z_][A-Za-z0-9_]*)\($/\1/'
  { grep -oE "^${marker} extern [^(]* ([A-Za-z_][A-Za-z0-9_]*);" "$header" || true; } |
  sed -E 's/.* ([A-Za-z_][A-Za-z0-9_]*);$/\1/')
declared=$(echo "$declared" | sort -u)
defined=$(nm -D --defined-only "$library" | awk '{print $NF}' | sort -u)
if [ "$declared" != "$defined" ]; then
  echo "exported symbols differ from $header:"
  diff <(echo "$declared") <(echo "$defined") || true
  exit 1
fi
echo "$(echo "$declared" | wc -l) symbols, all declared in $(basename "$header")"
