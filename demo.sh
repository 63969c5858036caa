#!/usr/bin/env bash
# A commissioning walk-through against the simulated drive: identify it, save its user
# parameters to a file, change a gain and a limit, store them in the drive's non-volatile memory,
# power-cycle the drive, read them back and show what changed.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
ensure_packages
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build tamrix-cli m7q-sim >/dev/null

work=$(mktemp -d)
sim=""
stop_drive() {
  if [ -n "$sim" ]; then kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true; fi
  sim=""
}
trap 'stop_drive; rm -rf "$work"' EXIT

# The simulated drive keeps its EEPROM in a file, so stopping and starting it is a power cycle.
start_drive() {
  build/bin/m7q-sim --eeprom-file "$work/drive.eeprom" >"$work/sim.out" &
  sim=$!
  for _ in $(seq 50); do
    [ -s "$work/sim.out" ] && break
    sleep 0.1
  done
  device=$(head -n 1 "$work/sim.out")
  [ -n "$device" ] || { echo "the simulated drive did not start" >&2; exit 1; }
}
# The backups of this walk-through stay with it, not among the user's own.
export XDG_STATE_HOME="$work/state"
tamrix() { build/bin/tamrix --device "$device" "$@"; }
step() { printf '\n== %s\n' "$*"; }

start_drive
step "A drive on $device: who is it?"
tamrix info

step "Save its user parameters to before.txt"
tamrix params save "$work/before.txt"

step "Change the velocity loop gain and the positive current limit"
tamrix get KVP ILmtPlus
tamrix set KVP=0.064 ILmtPlus=80

step "Store the working values in the drive's non-volatile memory (a backup of the old set first)"
tamrix params store --yes
tamrix backups

step "Power-cycle the drive (its registers come back from non-volatile memory)"
stop_drive
start_drive
echo "the drive is back on $device"

step "Read the settings back"
tamrix get KVP ILmtPlus
tamrix params save "$work/after.txt"

step "What changed between before.txt and after.txt"
# Status 5 says the two differ, which is the point here.
tamrix params diff "$work/before.txt" "$work/after.txt" || [ $? -eq 5 ]
