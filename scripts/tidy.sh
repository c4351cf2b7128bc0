#!/usr/bin/env bash
# Runs clang-tidy, with the checks of .clang-tidy, over every source of the core and the core
# headers they include, using the compile commands of BUILD_DIR (default build/test; set up
# when missing). Any warning fails the run; the test command runs it. A warning that is wrong
# for a line is silenced there with NOLINT(check) and the reason.
#   scripts/tidy.sh [BUILD_DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
build_dir=${1:-build/test}
if [ ! -f "$build_dir/compile_commands.json" ]; then
  mkdir -p "$(dirname "$build_dir")"
  meson setup "$build_dir" >"$build_dir.setup.log" 2>&1 ||
    { cat "$build_dir.setup.log" >&2; exit 1; }
fi
# clang-tidy counts the warnings of system headers it suppresses on stderr; the findings are on
# stdout.
find src/core -name '*.cpp' -print0 | sort -z |
  xargs -0 -n 1 -P "$(nproc)" clang-tidy -p "$build_dir" --quiet --warnings-as-errors='*' \
    2>/dev/null
