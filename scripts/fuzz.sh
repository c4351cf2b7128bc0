#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UBSan into build/fuzz (the core
# compiled with coverage instrumentation, fuzz/meson.build) and runs each for SECONDS (default
# 20) from the writer-made seeds (fuzz/make_corpus.py), the findings of earlier runs
# (fuzz/regressions/) and what earlier runs of this folder kept (build/fuzz-corpus/). Any
# finding (a crash, a sanitizer report, a timeout, memory beyond the limit) fails the run; its
# input is left in build/fuzz-artifacts/ (fuzz/regressions/README.md says what to do with it).
# Prints the coverage each target reached: cov (edges) and ft (features). A longer run:
#   scripts/fuzz.sh 600
set -euo pipefail
seconds=${1:-20}
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
targets=(fuzz_walk fuzz_structure fuzz_public)
options=(-Dfuzz=true -Db_sanitize=address,undefined -Db_lundef=false -Dbuildtype=debugoptimized)
mkdir -p build
if [ -f build/fuzz/build.ninja ]; then
  meson setup --reconfigure build/fuzz "${options[@]}" >build/fuzz.setup.log 2>&1 ||
    { cat build/fuzz.setup.log >&2; exit 1; }
else
  CXX=clang++ meson setup build/fuzz "${options[@]}" >build/fuzz.setup.log 2>&1 ||
    { cat build/fuzz.setup.log >&2; exit 1; }
fi
ninja -C build/fuzz "${targets[@]/#/fuzz/}" >build/fuzz.ninja.log 2>&1 ||
  { cat build/fuzz.ninja.log >&2; exit 1; }
seeds=build/fuzz-seeds
/usr/bin/python3 fuzz/make_corpus.py "$seeds"
mkdir -p build/fuzz-artifacts
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
for target in "${targets[@]}"; do
  corpus=build/fuzz-corpus/$target
  mkdir -p "$corpus"
  extra=()
  # Every input is read as records at each of its begin markers, in three format versions:
  # short inputs keep it at thousands of runs a second.
  [ "$target" = fuzz_structure ] && extra=(-max_len=4096)
  echo "-- $target (${seconds}s)"
  build/fuzz/fuzz/$target -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -malloc_limit_mb=2048 -print_final_stats=1 -artifact_prefix=build/fuzz-artifacts/ \
    "${extra[@]}" "$corpus" "$seeds/files" "$seeds/$target" fuzz/regressions \
    2>build/fuzz-$target.log ||
    { tail -n 60 build/fuzz-$target.log >&2; echo "fuzz finding in $target" >&2; exit 1; }
  grep -E '^#[0-9]+[[:space:]]+DONE' build/fuzz-$target.log | tail -n 1 | awk '{print "  " $3, $4, $5, $6}'
  grep -E '^stat::number_of_executed_units|^stat::average_exec_per_sec|^stat::peak_rss_mb' \
    build/fuzz-$target.log | sed 's/^stat::/  /' | tr -s ' ' | tr '\n' ' '
  echo
done
