#!/usr/bin/env bash
# The Windows delivery: `cmake --install` lays out bin/, bin/xql/, include/, lib/ and examples/,
# the installed tool reaches a drive through the installed network DLLs with VRN_ZPK_DIR pointing
# at bin\xql, and the ZIP that cpack makes holds exactly the installed files below one folder.
#   delivery_test.sh BUILD_DIR SOURCE_DIR PREFIX SIM ZIP_NAME
set -uo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/checks.sh"
build=$1 source=$2 prefix=$3 sim=$4 zip_name=$5
work=$(mktemp -d "${TMPDIR:-/tmp}/wine-delivery.XXXXXX")
trap 'rm -rf "$work"' EXIT
installed=$work/installed

cmake --install "$build" --prefix "$installed" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "cmake --install failed"; end_checks delivery; }

# The files of the layout; an example the source tree has is installed too.
expected=(
  bin/CommTamrix.dll bin/Tamrix.dll bin/TamrixCom.dll bin/tamrix.exe
  bin/xql/QTC/LIB/WINNT/MSVC/RELEASE/xqlvc60.dll bin/xql/Win32/xqlvc100.dll bin/xql/Win32/xqlvc80.dll
  include/commtamrix.h include/commtamrix_status.h include/tamrix.h include/tamrix_version.h
  include/xql.h include/tamrixcom.h include/tamrixcom_idl.h
  lib/libCommTamrix.dll.a lib/libTamrix.dll.a
)
if [ -d "$source/examples" ]; then
  while IFS= read -r example; do expected+=("examples/$example"); done < \
    <(cd "$source/examples" && find . -type f | sed 's|^\./||')
fi
for file in "${expected[@]}"; do
  [ -f "$installed/$file" ] || fail "not installed: $file"
done
[ -d "$installed/examples" ] || fail "no examples/ folder"
actual=$(cd "$installed" && find . -type f | sed 's|^\./||' | sort)
expect_equal "the installed files, and nothing else" "$actual" "$(printf '%s\n' "${expected[@]}" | sort)"

# The installed tree works on its own: the tool finds the network library below its bin\xql.
output=$(env "VRN_ZPK_DIR=$(windows_path "$installed/bin/xql")" "$here/with_ringlink.sh" \
  "$prefix" 1 "$sim" --node 3 -- "$installed/bin/tamrix.exe" --network 3 --controller 1 --json \
  get KVP 2>&1)
expect_field "the installed tool over the installed network library" "$output" 0.032 KVP value

# The ZIP: the same files below tamrix-<version>-win32/.
(cd "$build" && cpack -G ZIP -B "$work/package" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
zip=$work/package/$zip_name.zip
if [ -f "$zip" ]; then
  listed=$(python3 -c 'import sys, zipfile
for name in zipfile.ZipFile(sys.argv[1]).namelist():
    if not name.endswith("/"): print(name)' "$zip" | sort)
  expect_equal "the ZIP's files" "$listed" "$(printf "$zip_name/%s\n" "${expected[@]}" | sort)"
  python3 -c 'import sys, zipfile
sys.exit(0 if sys.argv[2] + "/examples/" in zipfile.ZipFile(sys.argv[1]).namelist() else 1)' \
    "$zip" "$zip_name" || fail "the ZIP has no examples/ folder"
else
  fail "cpack made no $zip_name.zip: $(ls "$work/package" 2>&1)"
fi

end_checks delivery
