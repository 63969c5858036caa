#!/usr/bin/env bash
# Bad input under Wine gets the statuses and messages it gets on Linux: a COM port with nothing
# behind it, one out of range, one another process holds, and a network library that is not there
# (no directory named, or one without the library). Through the DLL's exports (dll_client.exe)
# and through tamrix.exe.
#   bad_input_test.sh PREFIX SIM DLL_CLIENT_EXE TAMRIX_EXE COM_NUMBER
set -uo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/checks.sh"
prefix=$1 sim=$2 client=$3 tamrix=$4 number=$5
# COM<number> has nothing behind it until with_drive.sh maps it; nothing names a network library.
rm -f "$prefix/dosdevices/com$number"
unset VRN_INSTALL_DIR VRN_ZPK_DIR
missing=$(windows_path /no/such/directory)

# run NAME EXPECTED [VARIABLE=VALUE...] -- PROGRAM [ARG...]: the program's output under Wine, with
# the variables set, is EXPECTED.
run() {
  local name=$1 expected=$2
  shift 2
  split_variables "$@"
  expect_equal "$name" "$(env "${variables[@]}" "$here/run.sh" "$prefix" "${command[@]}" 2>&1 | tr -d '\r')" \
    "$expected"
}

no_port="message No such communication port"
run "a port with nothing behind it" $'serial 2\n'"$no_port" -- "$client" serial "$number" message 2
run "ports out of range, and none"  $'serial 2\nserial 2\nserial 1\nget KVP 3 -1.000000' -- \
  "$client" serial 33 serial -1 serial 0 get KVP
# A generation asked for but no directory: 29, the generation left as it was.
run "no network library named"      "network 29 3" -- "$client" network 2 1 3
run "no generation 3 library there" "network 29 3" "VRN_INSTALL_DIR=$missing\\" -- \
  "$client" network 2 1 3
run "no generation 4 library there" "network 29 4" "VRN_ZPK_DIR=$missing" -- \
  "$client" network 2 1 3

# The port another process holds: the second opening fails as on Linux, the first keeps its link.
output=$("$here/with_drive.sh" "$prefix" "$number" "$sim" -- "$client" serial "$number" \
  again serial "$number" get KVP 2>&1 | tr -d '\r')
expect_equal "a port in use" "$output" $'serial 1\nagain serial 2\nagain get KVP 3 -1.000000'

# The tool: exit status 3 (the drive cannot be reached) and the library's message, as on Linux.
tool() {
  local name=$1 message=$2
  shift 2
  local output status
  output=$("$here/run.sh" "$prefix" "$tamrix" "$@" 2>&1 | tr -d '\r')
  status=${PIPESTATUS[0]}
  expect_equal "tamrix.exe, $name: exit status" "$status" 3
  expect_equal "tamrix.exe, $name: message" "$output" "$message"
}
tool "a port with nothing behind it" \
  "tamrix: cannot open the serial port: No such communication port (no such device)" \
  --port "$number" info
tool "a port out of range" "tamrix: cannot open the serial port: No such communication port" \
  --port 33 info
tool "no network library" \
  "tamrix: opening the network link: no network library: set VRN_ZPK_DIR or VRN_INSTALL_DIR" \
  --network 3 info

end_checks "bad input"
