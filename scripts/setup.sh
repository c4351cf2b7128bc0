#!/usr/bin/env bash
# Fresh machine to a working install: missing packages, a virtual environment in .venv (on the
# system's Python, with its site packages), the library built and installed into it, and a run
# of the library.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/install-deps.sh
[ -x .venv/bin/python ] || /usr/bin/python3 -m venv --system-site-packages .venv
.venv/bin/python -m pip install -q --no-build-isolation --no-deps \
  --config-settings=builddir=build/release .
cd /tmp && "$top/.venv/bin/python" "$top/scripts/demo.py" "$@"
