#!/usr/bin/env bash
# A front end's calls into Tamrix.dll under Wine, through stdcall pointers from GetProcAddress
# (dll_client.exe), against the simulated drive on a mapped COM port: the link opens, KVP reads
# in the drive's units, a written value reads back as the step the drive took, the port closes,
# and a read after that fails with the status of the serial link's write refusal.
#   dll_client_test.sh PREFIX SIM DLL_CLIENT_EXE COM_NUMBER
set -uo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/checks.sh"
prefix=$1 sim=$2 client=$3 number=$4

output=$("$here/with_drive.sh" "$prefix" "$number" "$sim" -- "$client" serial "$number" \
  get KVP put KVP 0.0515 get KVP get kvp close get KVP 2>&1 | tr -d '\r')
expect_equal "a session through the DLL's exports" "$output" "serial 1
get KVP 1 0.032000
put KVP 1
get KVP 1 0.052000
get kvp 1 0.052000
close 1
get KVP 3 -1.000000"

end_checks dll_client.exe
