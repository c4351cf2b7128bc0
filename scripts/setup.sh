#!/usr/bin/env bash
# Fresh machine to a working install: missing packages, a virtual environment in .venv (on the
# system's Python, with its site packages), the library built and installed into it, and a walk
# through the bundled sample file.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/install-deps.sh
[ -x .venv/bin/python ] || /usr/bin/python3 -m venv --system-site-packages .venv
# meson-python creates the build folder itself, but not its parent.
mkdir -p build
.venv/bin/python -m pip install -q --no-build-isolation --no-deps \
  --config-settings=builddir=build/release .
.venv/bin/python examples/walk.py examples/sample.vesk
