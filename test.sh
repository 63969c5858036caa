#!/usr/bin/env bash
# Builds everything and runs every test, in a normal build (build/), in an AddressSanitizer +
# UndefinedBehaviorSanitizer build (build-asan/) and, cross-built for 32-bit Windows, under Wine
# (build-win32/). Installs the Debian packages it needs first.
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
grep -Eq '^KVP +0.032 +0.064 ' build/demo.log || { cat build/demo.log; echo "demo.sh showed no change"; exit 1; }
run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DTAMRIX_SANITIZE=ON -DTAMRIX_BUILD_BENCH=OFF
# The file and text readers under libFuzzer (clang, ASan + UBSan), a bounded time per target.
fuzz/run.sh --seconds 15
# The same source as 32-bit Windows DLLs, cross-built with MinGW-w64 (build-win32/), and its unit
# tests under Wine in a fresh prefix of that build's own.
ensure_packages "${TAMRIX_WINDOWS_PACKAGES[@]}"
rm -rf build-win32/wineprefix build-win32/wineprefix.lock
# Its tests under Wine talk to the Linux simulator just built.
run_suite build-win32 --toolchain cmake/toolchains/mingw-w64-i686.cmake \
  -DTAMRIX_HOST_SIM="$PWD/build/bin/m7q-sim"
echo "all tests passed (build/, build-asan/ and build-win32/)"
