#!/usr/bin/env bash
# tamrix.exe under Wine against the simulated drive on a mapped COM port: it identifies the drive,
# reads and writes KVP in the drive's units, saves the parameters to a file in the drive's format
# (and to standard output), and a value loaded into the drive's non-volatile memory is there when
# the next drive powers up, with a backup of the set it replaced in the user's local application
# data.
# Each command gets a simulator of its own; what carries over between them is the EEPROM file.
#   tamrix_cli_test.sh PREFIX SIM TAMRIX_EXE COM_NUMBER
set -uo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/checks.sh"
prefix=$1 sim=$2 tamrix=$3 number=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/wine-cli.XXXXXX")
trap 'rm -rf "$work"' EXIT
eeprom=$work/drive.eeprom
serial="WINE-CLI-$$"

# tamrix ARG...: the tool's standard output in $output, and its standard error (warnings, where
# the backups went) in $errors, against a fresh simulated drive that keeps its EEPROM in $eeprom;
# the tool's exit status in $status.
tamrix() {
  output=$("$here/with_drive.sh" "$prefix" "$number" "$sim" --serial "$serial" \
    --eeprom-file "$eeprom" -- "$tamrix" --port "$number" "$@" 2>"$work/errors")
  status=$?
  errors=$(<"$work/errors")
}

tamrix --json info
expect_equal "info: status" "$status" 0
expect_field "info: link" "$output" "\"COM$number\"" link
expect_field "info: model" "$output" 31 model
expect_field "info: logic version" "$output" '"4.2A"' logicVersion
expect_field "info: serial number" "$output" "\"$serial\"" serialNumber
expect_field "info: fault" "$output" 0 faultCode

tamrix --json get KVP
expect_equal "get: status" "$status" 0
expect_field "get: KVP" "$output" 0.032 KVP value

# The drive holds the gain in steps: what the tool reads back is the nearest one it took.
tamrix --json set KVP=0.0515
expect_equal "set: status" "$status" 0
# The drive's present state does not use KVP; the tool says so and writes it all the same.
grep -q "KVP is not enabled" <<<"$errors" || fail "set: no warning that KVP is not enabled: $errors"
expect_field "set: KVP read back" "$output" 0.052 KVP value
expect_field "set: KVP rounded" "$output" true KVP rounded

# "-" is standard output: the file itself, its CR LF line ends as they are.
tamrix --quiet params save -
expect_equal "params save -: status" "$status" 0
expect_equal "params save -: header" "$(printf '%s\n' "$output" | head -n 1)" $'Drive--M7Q_Base_Unit \r'
printf '%s\n' "$output" | grep -Eq '^KVP +=( )?0\.032000 +Arms/rad/sec +'$'\r''$' ||
  fail "params save -: no KVP line of 0.032000 on standard output: $output"

file=$work/user.txt
tamrix params save "$(windows_path "$file")"
expect_equal "params save: status" "$status" 0
if [ -f "$file" ]; then
  expect_equal "params save: header" "$(head -n 1 "$file")" $'Drive--M7Q_Base_Unit \r'
  grep -Eq '^KVP +=( )?0\.032000 ' "$file" || fail "params save: no KVP line of 0.032000 in $file"
  # Edited as a user would, then loaded into the drive's non-volatile memory.
  sed -i 's/^\(KVP  *= *\)0\.032000/\10.064000/' "$file"
  tamrix --yes params load --nv "$(windows_path "$file")"
  expect_equal "params load --nv: status" "$status" 0
  # A new drive on the same EEPROM, as after a power cycle.
  tamrix --json get KVP
  expect_field "get after the power cycle: KVP" "$output" 0.064 KVP value
  # The load kept the set it replaced, in the user's local application data.
  tamrix backups
  expect_equal "backups: status" "$status" 0
  grep -Eq '\\AppData\\Local\\tamrix\\backups ' <<<"$output" ||
    fail "backups: not in %LOCALAPPDATA%\\tamrix\\backups: $output"
  grep -Eq "^$serial +.* the user set +${serial}_[0-9T.]+Z_user\.txt" <<<"$output" ||
    fail "backups: no backup of the user set of $serial: $output"
else
  fail "params save wrote no $file: $output $errors"
fi

# A bare file name is the current directory's, as a user types it; a second save replaces the
# file the first one made.
pushd "$work" >/dev/null || fail "cannot enter $work"
for round in first second; do
  tamrix params save bare.txt
  expect_equal "params save bare.txt, $round: status" "$status" 0
done
popd >/dev/null || true
grep -Eq '^KVP +=' "$work/bare.txt" || fail "params save bare.txt: no KVP line: $output $errors"

end_checks tamrix.exe
