#!/usr/bin/env bash
# Runs a program of the Windows build under Wine: run.sh PREFIX PROGRAM [ARGUMENT...]. The build
# keeps a Wine prefix of its own (PREFIX, created on first use), Wine says nothing of its own, and
# it never offers to install Mono or Gecko. Tests run side by side; the first of them creates the
# prefix while the others wait for it.
set -euo pipefail
prefix=$1
shift
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    [ -f "$prefix/system.reg" ] || wineboot --init >/dev/null 2>&1
    # wineboot returns before the prefix's registry has been written out.
    wineserver --wait
  ) 9>"$prefix.lock"
fi
exec wine "$@"
