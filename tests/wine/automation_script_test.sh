#!/usr/bin/env bash
# The automation server as a scripting client meets it: regsvr32 registers TamrixCom.dll, the
# example VBScript reads the drive's KVP through "TamrixCom.Tamrix" under cscript (on a simulated
# drive, then on a port with nothing behind it), regsvr32 /u removes the server, and the script
# can no longer create the object.
#   automation_script_test.sh PREFIX SIM TAMRIXCOM_DLL SCRIPT DRIVE_COM MISSING_COM
set -uo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/prefix.sh"
prefix=$1 sim=$2 dll=$3 script=$4 drive_port=$5 missing_port=$6
failures=0
# VBScript writes numbers in the user's locale; Wine takes it from the environment.
export LC_ALL=C

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# A Linux path as Wine's drive Z: names it.
windows_path() { echo "Z:${1//\//\\}"; }

# expect NAME STATUS TEXT COMMAND...: the command ends with STATUS and says TEXT (a whole line).
# Wine's cscript ends a script that fails with status 0, so the text is what tells.
expect() {
  local name=$1 expected=$2 text=$3
  shift 3
  local output status
  output=$("$@" 2>&1)
  status=$?
  output=${output//$'\r'/}
  [ "$status" -eq "$expected" ] || fail "$name: status $status, expected $expected: $output"
  grep -qxF -- "$text" <<<"$output" || fail "$name: no line \"$text\" in: $output"
}

run() { "$here/run.sh" "$prefix" "$@"; }
server=$(windows_path "$(realpath "$dll")")
client=(cscript //nologo "$(windows_path "$(realpath "$script")")")
ensure_prefix "$prefix" || exit 1
# The prefix's server runs apart from this test's output (see prefix.sh).
start_wineserver "$prefix"
rm -f "$prefix/dosdevices/com$missing_port"

expect "registration" 0 "" run regsvr32 /s "$server"
# The standard simulated drive keeps 64 in its KVP register, which is 0.032 A/(rad/s).
expect "the gain from the drive" 0 "KVP = 0.032" \
  "$here/with_drive.sh" "$prefix" "$drive_port" "$sim" -- "${client[@]}" "$drive_port"
expect "a port with no device" 2 "COM$missing_port: status 2: No such communication port" \
  run "${client[@]}" "$missing_port"
expect "unregistration" 0 "" run regsvr32 /s /u "$server"
expect "no server after unregistration" 1 "TamrixCom.Tamrix cannot be created (error 1AD)" \
  run "${client[@]}" "$missing_port"

[ "$failures" -eq 0 ] || exit 1
echo "the script read the drive through the registered server, and not once it was removed"
