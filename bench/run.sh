#!/usr/bin/env bash
# Builds a release stage with the bench-only helper modules into build/bench and runs every
# bench/bench_*.py against it with the system Python, or only the ones named:
#   bench/run.sh            every benchmark
#   bench/run.sh run        the end-to-end benchmark alone (bench/bench_run.py)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/install-deps.sh
site=$(scripts/stage.sh build/bench -Dbench=true -Dbuildtype=release)
export PYTHONPATH="$site:$top/build/bench/bench"
scripts=(bench/bench_*.py)
if [ $# -gt 0 ]; then
  scripts=("${@/#/bench/bench_}")
  scripts=("${scripts[@]/%/.py}")
fi
for script in "${scripts[@]}"; do
  echo "== $script"
  /usr/bin/python3 "$script"
done
