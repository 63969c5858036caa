#!/usr/bin/env bash
# tamrix.exe under Wine interrupted while it loads a parameter file into the drive's NV: Wine
# turns SIGINT into the console's Ctrl-C, which the tool holds like on Linux. It stops between two
# variables, says what it wrote, exits 130, and the drive that powers up next on the same EEPROM
# has each variable as before or as loaded.
#   tamrix_cli_interruption_test.sh PREFIX SIM TAMRIX_EXE COM_NUMBER
set -uo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/checks.sh"
prefix=$1 sim=$2 tamrix=$3 number=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/wine-interruption.XXXXXX")
trap 'rm -rf "$work"' EXIT
eeprom=$work/drive.eeprom

# on_drive ARG...: tamrix.exe against a fresh simulated drive on $eeprom.
on_drive() {
  "$here/with_drive.sh" "$prefix" "$number" "$sim" --eeprom-file "$eeprom" -- \
    "$tamrix" --port "$number" "$@"
}

before=$work/before.txt edited=$work/edited.txt after=$work/after.txt
on_drive params save "$(windows_path "$before")" >/dev/null 2>&1 ||
  fail "params save of the drive as it came"
sed -e 's/^\(KVP  *= *\)0\.032000/\10.064000/' -e 's/^\(GearIn  *= *\)5000\.000000/\14000.000000/' \
  "$before" >"$edited"
[ "$(diff "$before" "$edited" | grep -c '^>')" = 2 ] || fail "the file was not edited: $edited"

out=$work/load.txt
# Started directly, so that tamrix.exe is the runner's own child.
"$here/with_drive.sh" "$prefix" "$number" "$sim" --eeprom-file "$eeprom" -- \
  "$tamrix" --port "$number" --yes params load --nv "$(windows_path "$edited")" \
  >"$out" 2>&1 </dev/null &
runner=$!
for _ in $(seq 1 200); do
  grep -q "writing the user set" "$out" && break
  sleep 0.05
done
# Well inside the write, which takes over a second.
sleep 0.3
tool=$(pgrep -P "$runner" -x tamrix.exe)
if [ -n "$tool" ]; then
  kill -INT "$tool"
else
  fail "no tamrix.exe under the runner $runner"
fi
wait "$runner"
expect_equal "interrupted load: status" "$?" 130
grep -q "variables written (" "$out" || fail "no report of what was written: $(cat "$out")"

on_drive params save "$(windows_path "$after")" >/dev/null 2>&1 || fail "params save after"
# Each line of the drive's set after the power cycle is the line before the load or the loaded one.
neither=$(paste -d '\n' "$before" "$edited" "$after" | awk 'NR % 3 == 1 {b = $0} NR % 3 == 2 {e = $0}
  NR % 3 == 0 && $0 != b && $0 != e {print}')
expect_equal "variables neither as before nor as loaded" "$neither" ""

end_checks "tamrix.exe interrupted"
