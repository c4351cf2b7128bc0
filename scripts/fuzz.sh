#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UBSan into build/fuzz and runs
# each for SECONDS (default 20) from a seed corpus of writer-made whole files. Any finding (a
# crash, a sanitizer report, a timeout, memory beyond the limit) fails the run; its reproducer
# is left in build/fuzz-artifacts/. A longer run: scripts/fuzz.sh 600
set -euo pipefail
seconds=${1:-20}
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
targets=(fuzz_walk fuzz_structure fuzz_public)
if [ ! -f build/fuzz/build.ninja ]; then
  CXX=clang++ meson setup build/fuzz -Dfuzz=true -Db_sanitize=address,undefined \
    -Db_lundef=false -Dbuildtype=debugoptimized >build/fuzz.setup.log 2>&1 ||
    { cat build/fuzz.setup.log >&2; exit 1; }
fi
ninja -C build/fuzz "${targets[@]/#/fuzz/}" >build/fuzz.ninja.log 2>&1 ||
  { cat build/fuzz.ninja.log >&2; exit 1; }
seeds=build/fuzz-seeds
rm -rf "$seeds" && /usr/bin/python3 fuzz/make_corpus.py "$seeds"
mkdir -p build/fuzz-artifacts
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
for target in "${targets[@]}"; do
  corpus=build/fuzz-corpus/$target
  mkdir -p "$corpus"
  echo "-- $target (${seconds}s)"
  build/fuzz/fuzz/$target -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -malloc_limit_mb=2048 -print_final_stats=1 -artifact_prefix=build/fuzz-artifacts/ \
    "$corpus" "$seeds" 2>build/fuzz-$target.log ||
    { tail -n 60 build/fuzz-$target.log >&2; echo "fuzz finding in $target" >&2; exit 1; }
  grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' build/fuzz-$target.log | tr '\n' ' '
  echo
done
