#!/usr/bin/env bash
# The drive harness itself: with_drive.sh PREFIX NUMBER SIM ... -- PROGRAM gives the program a live
# drive on COM<NUMBER>, exits with the program's status, and leaves neither the link nor the
# simulator behind, whatever the program did; bad calls and a simulator that cannot start fail
# before any program runs.
#   with_drive_test.sh PREFIX SIM TAMRIX_EXE COM_NUMBER
set -uo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/checks.sh"
prefix=$1 sim=$2 tamrix=$3 number=$4
link=$prefix/dosdevices/com$number
# Each simulator carries a serial number of this run's own, to be found among the processes.
tag="HARNESS-$$"
# check NAME EXPECTED_STATUS ARG...: runs with_drive.sh with the arguments, then checks its status
# and that nothing of it is left.
check() {
  local name=$1 expected=$2
  shift 2
  local output status
  output=$("$here/with_drive.sh" "$@" 2>&1)
  status=$?
  [ "$status" -eq "$expected" ] || fail "$name: status $status, expected $expected: $output"
  [ ! -e "$link" ] && [ ! -L "$link" ] || fail "$name: $link is left behind"
  if pgrep -f -- "--serial $tag" >/dev/null; then
    fail "$name: a simulator is left running"
  fi
  last_output=$output
}

sim_options=("$sim" --serial "$tag")
#     case                              status  arguments
check "a drive answers on the port"     0 "$prefix" "$number" "${sim_options[@]}" -- \
  "$tamrix" --port "$number" info
grep -q "$tag" <<<"$last_output" || fail "the program did not reach the simulated drive: $last_output"
check "the program's status is kept"    7 "$prefix" "$number" "${sim_options[@]}" -- cmd /c exit 7
check "a simulator that cannot start"   1 "$prefix" "$number" "${sim_options[@]}" --no-such-option -- \
  cmd /c exit 0
check "no program"                      2 "$prefix" "$number" "${sim_options[@]}" --
check "no separator"                    2 "$prefix" "$number" "${sim_options[@]}"
check "no port number"                  2 "$prefix" COM1 "${sim_options[@]}" -- cmd /c exit 0

# A link left by a run that was killed is replaced, and the new one removed as usual.
ln -sfn /dev/null "$link"
check "a stale link in the way"         0 "$prefix" "$number" "${sim_options[@]}" -- \
  "$tamrix" --port "$number" info
rm -f "$link"

end_checks with_drive.sh
