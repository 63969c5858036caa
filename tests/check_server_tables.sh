#!/usr/bin/env bash
# Holds a Windows in-process server's export and import tables to what a COM client and a clean
# install need: it exports exactly the names its definition file lists, by name, and imports only
# from the DLLs allowed (compared without regard to case, as Windows does).
#   check_server_tables.sh DLL DEFINITION_FILE ALLOWED_DLL...
# OBJDUMP names the MinGW objdump.
set -euo pipefail
dll=$1 definition=$2
shift 2
allowed=$(printf '%s\n' "$@" | tr '[:upper:]' '[:lower:]' | sort -u)
tables=$("${OBJDUMP:-objdump}" -p "$dll")

listed=$(sed -nE 's/^[[:space:]]+([A-Za-z_][A-Za-z0-9_]*)([[:space:]]*=.*)?$/\1/p' "$definition" |
  grep -vx EXPORTS | sort -u)
exported=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$tables" |
  sed -nE 's/^[[:space:]]*\[ *[0-9]+\] //p' | sort -u)
if [ "$listed" != "$exported" ]; then
  echo "exports of $(basename "$dll") differ from $(basename "$definition"):"
  diff <(echo "$listed") <(echo "$exported") || true
  exit 1
fi

imported=$(sed -nE 's/^[[:space:]]*DLL Name: (.*)$/\1/p' <<<"$tables" | tr '[:upper:]' '[:lower:]' |
  sort -u)
unexpected=$(comm -23 <(echo "$imported") <(echo "$allowed"))
if [ -n "$unexpected" ]; then
  echo "$(basename "$dll") imports from DLLs it may not need: $unexpected"
  exit 1
fi
echo "$(basename "$dll"): exports $(echo "$exported" | tr '\n' ' ');" \
  "imports $(echo "$imported" | tr '\n' ' ')"
