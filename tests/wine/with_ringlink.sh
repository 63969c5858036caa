#!/usr/bin/env bash
# Runs a Windows program under Wine with simulated Ringlink nodes on loopback:
#   with_ringlink.sh PREFIX CONTROLLER SIM [SIM_OPTION...] -- PROGRAM [ARG...]
# starts SIM (m7q-sim) with the options and "--ringlink 0", so that it binds a free port, and runs
# the program through run.sh with XQL_CONTROLLER<CONTROLLER> set to the server's HOST:PORT: there
# our stand-in network library finds local controller CONTROLLER. Exits with the program's status
# after stopping the simulator.
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/simulator.sh"
usage="with_ringlink.sh PREFIX CONTROLLER SIM [SIM_OPTION...] -- PROGRAM [ARG...]"
[ $# -ge 2 ] || { echo "usage: $usage" >&2; exit 2; }
prefix=$1 controller=$2
shift 2
[[ "$controller" =~ ^[0-9]+$ ]] || { echo "with_ringlink.sh: no controller number: $controller" >&2; exit 2; }
split_command "$usage" "$@" || exit 2

trap stop_simulator EXIT
trap 'exit 130' INT TERM
start_simulator "${simulator_command[@]}" --ringlink 0 || exit 1
if [[ "$simulator_line" != "ringlink "* ]]; then
  echo "with_ringlink.sh: the simulator serves no network: $simulator_line" >&2
  exit 1
fi
export "XQL_CONTROLLER$controller=${simulator_line#ringlink }"
status=0
run_beside_simulator with_ringlink.sh "$prefix" "${program_command[@]}" || status=$?
exit "$status"
