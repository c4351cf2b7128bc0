#!/usr/bin/env bash
# The whole test suite, what CI runs: the C++ format, the include floors of the core and the
# module boundaries above it; clang-tidy over the core, the bindings and the modules; on a
# release build, the pytest suite, stubtest over the installed type stubs, the C++ unit tests
# and every fuzz target replayed over its seeds and fuzz/regressions/; the same again on a
# build with AddressSanitizer and UBSan; and every libFuzzer target for a bounded time
# (VESK_FUZZ_SECONDS per target, default 20). Arguments go to pytest.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/install-deps.sh
jobs=$(nproc)

echo "== clang-format, include floors and module boundaries"
find src tests/cpp fuzz bench \( -name '*.cpp' -o -name '*.hpp' \) -print0 |
  xargs -0 clang-format --dry-run -Werror
scripts/check_includes.py

echo "== pytest (release build)"
site=$(scripts/stage.sh build/test -Dunit_tests=true)
PYTHONPATH="$site" /usr/bin/python3 -m pytest -q tests "$@"

echo "== stubtest (the installed type stubs against the installed modules)"
# From an empty folder, so that mypy finds the package only where it is installed. No
# allow-list: every public name is stubbed, and stubtest passes over the private ones itself.
empty=$(mktemp -d)
(cd "$empty" && PYTHONPATH="$site" /usr/bin/python3 -m mypy.stubtest vesk_data_access)
rm -rf "$empty"

echo "== C++ unit tests and fuzz target replays (release build)"
meson test -C build/test --num-processes "$jobs" --print-errorlogs

echo "== clang-tidy over the core, the bindings and the modules"
scripts/tidy.sh build/test

echo "== C++ unit tests and fuzz target replays (AddressSanitizer + UBSan build)"
site=$(scripts/stage.sh build/asan -Dbuildtype=debugoptimized -Db_sanitize=address,undefined \
  -Db_lundef=false -Dunit_tests=true)
ASAN_OPTIONS=abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1 \
  meson test -C build/asan --num-processes "$jobs" --print-errorlogs

echo "== pytest (AddressSanitizer + UBSan build)"
# The interpreter itself is not instrumented: the sanitizer runtimes are preloaded, and its
# own allocations at exit are no leaks of ours.
preload="$(gcc -print-file-name=libasan.so):$(gcc -print-file-name=libubsan.so)"
LD_PRELOAD="$preload" ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  PYTHONPATH="$site" /usr/bin/python3 -m pytest -q -p no:faulthandler tests "$@"

echo "== fuzz targets (clang, AddressSanitizer + UBSan)"
scripts/fuzz.sh "${VESK_FUZZ_SECONDS:-20}"
