#!/usr/bin/env bash
# Builds the benchmarks and prints the exchange budget, the wire-time model, the library's cost per
# exchange against a bare loop and its CPU time while waiting, the monitor's sample rate, the
# pace of the simulated drive run as the wire, the micro-benchmarks and the resident memory.
# Usage: bench/run.sh [BUILD_DIR] (default build-bench, RelWithDebInfo).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
ninja -C "$build" bench-budget bench-exchange bench-micro bench-memory bench-monitor \
  bench-wire-time > /dev/null

echo "== Exchange budget and wire time (in-process simulated drive, virtual time)"
"$build/bin/bench-budget"
echo
echo "== One exchange through the library against a bare loop, and CPU while waiting (pseudo-terminals)"
"$build/bin/bench-exchange" --iterations "${BENCH_EXCHANGES:-10000}"
echo
echo "== tamrix monitor: samples per second against the simulated drive, and the line's bound"
"$build/bin/bench-monitor" --rounds "${BENCH_MONITOR_ROUNDS:-2000}"
echo
echo "== The simulated drive paced as the wire (m7q-sim --wire-time): a read and monitor, against the wire model"
"$build/bin/bench-wire-time" --rounds "${BENCH_WIRE_ROUNDS:-200}"
echo
echo "== The library's own work (one exchange at 19200 baud: 1.72 ms)"
"$build/bin/bench-micro" --benchmark_min_time="${BENCH_MIN_TIME:-0.1}"
echo
echo "== Resident memory (m7q-sim on a pseudo-terminal)"
"$build/bin/bench-memory" --rounds "${BENCH_ROUNDS:-300}"
