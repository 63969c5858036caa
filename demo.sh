#!/usr/bin/env bash
# Builds the project, starts the simulated drive on a pseudo-terminal, and reads it through
# libcommtamrix as COM1: the first FPGA registers and EEPROM words.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
ensure_packages
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build m7q-sim commtamrix-probe >/dev/null

out=$(mktemp)
build/bin/m7q-sim "$@" >"$out" &
sim=$!
trap 'kill "$sim" 2>/dev/null; wait "$sim" 2>/dev/null; rm -f "$out"' EXIT
for _ in $(seq 50); do
  [ -s "$out" ] && break
  sleep 0.1
done
device=$(head -n 1 "$out")
[ -n "$device" ] || { echo "the simulated drive did not start" >&2; exit 1; }
echo "simulated M7Q drive on $device (COM1)"
TAMRIX_COM1=$device build/bin/commtamrix-probe --port 1 --registers 32 --words 32
