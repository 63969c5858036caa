#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan + UBSan) in build-fuzz/ and runs each one for a
# bounded time, starting from its seed corpus in fuzz/corpus/<target>/ and from whatever earlier
# runs found (build-fuzz/corpus/<target>/), with the dictionary fuzz/dictionaries/<target>.dict
# where there is one, else the drive's texts (drive_texts.dict). Fails on the first crash, leak,
# hang or sanitizer report; the input that caused it is left in build-fuzz/artifacts/<target>/.
#
#   fuzz/run.sh --seconds 15                  # every target, 15 s each (what test.sh runs)
#   fuzz/run.sh --seconds 1800 --jobs 8 isc_reader   # a long run of one target on 8 workers
#
# Options: --seconds N (per target, default 15), --jobs N (parallel workers per target, default
# 1), --build DIR (default build-fuzz), --no-build; further arguments name the targets to run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

seconds=15
jobs=1
build=build-fuzz
do_build=1
targets=()
while [[ $# -gt 0 ]]; do
  case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --no-build) do_build=0; shift ;;
    -h|--help) sed -n '2,13p' "$0"; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done

if [[ $do_build == 1 ]]; then
  cmake -S fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
  ninja -C "$build"
fi
if [[ ${#targets[@]} == 0 ]]; then mapfile -t targets <"$build/fuzzers.txt"; fi

# Sanitizer reports end the process with a failure, so that libFuzzer keeps the input.
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:allocator_may_return_null=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

summary=()
failed=0
for target in "${targets[@]}"; do
  [[ -n $target ]] || continue
  seeds=fuzz/corpus/$target
  found=$build/corpus/$target
  artifacts=$build/artifacts/$target
  log=$build/logs/$target.log
  mkdir -p "$found" "$artifacts" "$(dirname "$log")"
  [[ -d $seeds ]] || { echo "no seed corpus $seeds" >&2; exit 1; }
  dict=fuzz/dictionaries/$target.dict
  [[ -f $dict ]] || dict=fuzz/dictionaries/drive_texts.dict
  args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="$root/$artifacts/" -dict="$root/$dict")
  echo "== $target: ${seconds}s"
  status=0
  if [[ $jobs -gt 1 ]]; then
    # Parallel workers share the corpus; each writes its own log, fuzz-N.log, which libFuzzer
    # also copies into the target's log when the worker ends.
    mkdir -p "$build/logs/$target.workers"
    (cd "$build/logs/$target.workers" && "$root/$build/bin/$target" "${args[@]}" -jobs="$jobs" \
        -workers="$jobs" "$root/$found" "$root/$seeds") >"$log" 2>&1 || status=$?
  else
    "$build/bin/$target" "${args[@]}" "$found" "$seeds" >"$log" 2>&1 || status=$?
  fi
  runs=$(grep -ho 'stat::number_of_executed_units: *[0-9]*' "$log" | awk '{s += $2} END {print s + 0}')
  rate=$(grep -ho 'stat::average_exec_per_sec: *[0-9]*' "$log" | awk '{s += $2} END {print s + 0}')
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | awk '{print $2}')
  if [[ $status != 0 ]]; then
    failed=1
    grep -E 'ERROR|SUMMARY|runtime error|Test unit written|answered|failed with|\(.*\)$' "$log" | head -20
    summary+=("$target: FAILED (exit $status) after $runs runs, see $log")
  else
    summary+=("$target: ${seconds}s, $runs runs ($rate/s), coverage ${cov:-?} edges, corpus $(ls "$found" | wc -l) found + $(ls "$seeds" | wc -l) seeds")
  fi
done

printf '%s\n' "${summary[@]}"
[[ $failed == 0 ]] || { echo "fuzzing found a fault" >&2; exit 1; }
