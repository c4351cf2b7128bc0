#!/usr/bin/env bash
# The whole test suite: the pytest suite on a release build, stubtest over the type stubs of that
# build, the C++ unit tests, the pytest suite again on a build with AddressSanitizer and UBSan,
# and every fuzz target for a bounded time (VESK_FUZZ_SECONDS per target, default 20).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/install-deps.sh
jobs=$(nproc)

echo "== pytest (release build)"
site=$(scripts/stage.sh build/test)
PYTHONPATH="$site" /usr/bin/python3 -m pytest -q tests "$@"

echo "== stubtest (the installed type stubs against the installed modules)"
# From an empty folder, so that mypy finds the package only where it is installed. No
# allow-list: every public name is stubbed, and stubtest passes over the private ones itself.
empty=$(mktemp -d)
(cd "$empty" && PYTHONPATH="$site" /usr/bin/python3 -m mypy.stubtest vesk_data_access)
rm -rf "$empty"

echo "== C++ unit tests"
if [ ! -f build/unit/build.ninja ]; then
  meson setup build/unit -Dunit_tests=true -Dbuildtype=debugoptimized >/dev/null
fi
meson test -C build/unit --num-processes "$jobs" --print-errorlogs

echo "== pytest (AddressSanitizer + UBSan build)"
site=$(scripts/stage.sh build/asan -Dbuildtype=debugoptimized -Db_sanitize=address,undefined -Db_lundef=false)
preload="$(gcc -print-file-name=libasan.so):$(gcc -print-file-name=libubsan.so)"
LD_PRELOAD="$preload" ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  PYTHONPATH="$site" /usr/bin/python3 -m pytest -q -p no:faulthandler tests "$@"

echo "== fuzz targets (clang, AddressSanitizer + UBSan)"
scripts/fuzz.sh "${VESK_FUZZ_SECONDS:-20}"
