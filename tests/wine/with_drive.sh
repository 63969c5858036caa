#!/usr/bin/env bash
# Runs a Windows program under Wine with a simulated drive on one of its COM ports:
#   with_drive.sh PREFIX COM_NUMBER SIM [SIM_OPTION...] -- PROGRAM [ARG...]
# starts SIM (m7q-sim, with the options) on a pseudo-terminal, points PREFIX/dosdevices/com<N> at
# it, runs the program through run.sh and exits with the program's status, after stopping the
# simulator and removing the link. Each program gets a simulator of its own: Wine cannot set the
# line of a pseudo-terminal a second time. Tests that run side by side take different numbers.
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/prefix.sh"
source "$here/simulator.sh"
usage="with_drive.sh PREFIX COM_NUMBER SIM [SIM_OPTION...] -- PROGRAM [ARG...]"
[ $# -ge 2 ] || { echo "usage: $usage" >&2; exit 2; }
prefix=$1 number=$2
shift 2
[[ "$number" =~ ^[1-9][0-9]?$ ]] || { echo "with_drive.sh: no COM port number: $number" >&2; exit 2; }
split_command "$usage" "$@" || exit 2

ensure_prefix "$prefix"
link=$prefix/dosdevices/com$number
finish() {
  local status=$?
  # The link is removed only while it is still ours.
  if [ -n "${terminal:-}" ] && [ "$(readlink "$link" 2>/dev/null)" = "$terminal" ]; then
    rm -f "$link"
  fi
  [ -n "${holder:-}" ] && kill "$holder" 2>/dev/null
  stop_simulator
  exit "$status"
}
trap finish EXIT
trap 'exit 130' INT TERM

start_simulator "${simulator_command[@]}" || exit 1
terminal=$simulator_line
if [[ "$terminal" != /dev/* ]]; then
  echo "with_drive.sh: the simulator serves no terminal: $terminal" >&2
  exit 1
fi
# The terminal becomes the controlling terminal of a session of its own, which holds it until the
# simulator ends. Otherwise the first process without one to open it would take it, and that is
# the prefix's server, which opens devices for its programs: when the simulator ends, the server
# would get the hang-up and write out every object it holds into whatever output it inherited.
# (The terminal is opened after setsid, by the session's leader.)
setsid sh -c 'exec sleep infinity <"$1"' holder "$terminal" &
holder=$!
ln -sfn "$terminal" "$link"
status=0
run_beside_simulator with_drive.sh "$prefix" "${program_command[@]}" || status=$?
exit "$status"
