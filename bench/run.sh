#!/usr/bin/env bash
# Builds a release stage with the bench-only helper modules into build/bench and runs every
# bench/bench_*.py against it with the system Python.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
if [ -f build/bench/build.ninja ]; then
  meson configure build/bench -Dbench=true -Dbuildtype=release >/dev/null
fi
site=$(scripts/stage.sh build/bench -Dbench=true -Dbuildtype=release)
export PYTHONPATH="$site:$top/build/bench/bench"
for script in bench/bench_*.py; do
  echo "== $script"
  /usr/bin/python3 "$script"
done
