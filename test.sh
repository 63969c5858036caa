#!/usr/bin/env bash
# Builds everything and runs every test, in a normal build (build/) and in an AddressSanitizer +
# UndefinedBehaviorSanitizer build (build-asan/). Installs the Debian packages it needs first.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
ensure_packages

run_suite() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "$@"
  ninja -C "$dir"
  (cd "$dir" && ctest --output-on-failure --timeout 300 -j "$(nproc)")
}

run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo
# The README's walk-through must keep working on a fresh machine.
./demo.sh >build/demo.log 2>&1 || { cat build/demo.log; echo "demo.sh failed"; exit 1; }
grep -q '^> KVP' build/demo.log || { cat build/demo.log; echo "demo.sh showed no change"; exit 1; }
run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DTAMRIX_SANITIZE=ON -DTAMRIX_BUILD_BENCH=OFF
# The file and text readers under libFuzzer (clang, ASan + UBSan), a bounded time per target.
fuzz/run.sh --seconds 15
echo "all tests passed (build/ and build-asan/)"
