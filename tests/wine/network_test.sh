#!/usr/bin/env bash
# The network link under Wine: Tamrix.dll loads our stand-in network library from where
# VRN_INSTALL_DIR (generation 3, xqlvc60.dll) or VRN_ZPK_DIR (generation 4, xqlvc100.dll, else
# xqlvc80.dll) puts it, and reads the drive as a Ringlink node of the Linux simulator through it.
#   network_test.sh PREFIX SIM DLL_CLIENT_EXE TAMRIX_EXE XQL_ROOT
# XQL_ROOT holds the libraries in the layout of both variables: QTC/LIB/WINNT/MSVC/RELEASE/ and
# Win32/.
set -uo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/checks.sh"
prefix=$1 sim=$2 client=$3 tamrix=$4 xql=$5
unset VRN_INSTALL_DIR VRN_ZPK_DIR
node=5 controller=1
work=$(mktemp -d "${TMPDIR:-/tmp}/wine-network.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Generation 4 without xqlvc100.dll: the second file it tries.
mkdir -p "$work/Win32"
cp "$xql/Win32/xqlvc80.dll" "$work/Win32/"

# session NAME EXPECTED VARIABLE=VALUE... -- PROGRAM [ARG...]: the program's output against a
# simulator serving node $node as local controller $controller, with the variables set.
session() {
  local name=$1 expected=$2
  shift 2
  split_variables "$@"
  local output
  output=$(env "${variables[@]}" "$here/with_ringlink.sh" "$prefix" "$controller" "$sim" \
    --node "$node" --serial "NODE-$$" -- "${command[@]}" 2>&1 | tr -d '\r')
  expect_equal "$name" "$output" "$expected"
}

install_dir="VRN_INSTALL_DIR=$(windows_path "$xql")\\"
zpk_dir="VRN_ZPK_DIR=$(windows_path "$xql")"
read_kvp=(network "$node" "$controller" 3 get KVP put KVP 0.0515 get KVP close)
#       case                                  expected output
session "generation 3 from VRN_INSTALL_DIR" \
  $'network 1 3\nget KVP 1 0.032000\nput KVP 1\nget KVP 1 0.052000\nclose 1' \
  "$install_dir" -- "$client" "${read_kvp[@]}"
session "generation 4 from VRN_ZPK_DIR, xqlvc100.dll" \
  $'network 1 4\nget KVP 1 0.032000\nput KVP 1\nget KVP 1 0.052000\nclose 1' \
  "$zpk_dir" -- "$client" "${read_kvp[@]}"
session "generation 4 from VRN_ZPK_DIR, xqlvc80.dll" \
  $'network 1 4\nget KVP 1 0.032000\nput KVP 1\nget KVP 1 0.052000\nclose 1' \
  "VRN_ZPK_DIR=$(windows_path "$work")\\" -- "$client" "${read_kvp[@]}"
# Both named: generation 3 only when asked for.
session "both named, generation 3 asked for" $'network 1 3\nget KVP 1 0.032000' \
  "$install_dir" "$zpk_dir" -- "$client" network "$node" "$controller" 3 get KVP
session "both named, none asked for" $'network 1 4\nget KVP 1 0.032000' \
  "$install_dir" "$zpk_dir" -- "$client" network "$node" "$controller" 0 get KVP
# A node the server does not serve: the link is made, its first read fails (15).
session "a node nobody serves" $'network 1 3\nget KVP 15 -1.000000' \
  "$install_dir" -- "$client" network 6 "$controller" 3 get KVP

# The tool over the network identifies the drive behind the node.
output=$(env "$install_dir" "$here/with_ringlink.sh" "$prefix" "$controller" "$sim" --node "$node" \
  --serial "NODE-$$" -- "$tamrix" --network "$node" --controller "$controller" --json info 2>&1)
expect_field "tamrix.exe info over the network: link" "$output" \
  "\"node $node via controller $controller\"" link
expect_field "tamrix.exe info over the network: serial number" "$output" "\"NODE-$$\"" serialNumber

end_checks "network link"
