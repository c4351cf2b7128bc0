#!/usr/bin/env bash
# Runs a representative subset of the pytest suite (opening files, every analysis, the damaged
# blocks) under valgrind memcheck on a debug-optimised build. Any memory error, or a leak that
# valgrind calls definite, fails the run. Takes a few minutes:
#   scripts/valgrind.sh [pytest arguments]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/install-deps.sh valgrind
site=$(scripts/stage.sh build/valgrind -Dbuildtype=debugoptimized)
tests=(tests/test_vesk_file.py tests/test_measurement.py tests/test_quan_analysis.py
  tests/test_spectra.py tests/test_qual_chromatograms.py tests/test_dad_chromatograms.py
  tests/test_acquisition_conditions.py tests/test_block_robustness.py)
PYTHONMALLOC=malloc PYTHONPATH="$site" valgrind --tool=memcheck --error-exitcode=99 \
  --suppressions=/usr/lib/valgrind/python3.supp --leak-check=full --show-leak-kinds=definite \
  --errors-for-leak-kinds=definite --num-callers=30 \
  /usr/bin/python3 -m pytest -q -p no:cacheprovider "${@:-${tests[@]}}"
