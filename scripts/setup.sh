#!/usr/bin/env bash
# Fresh machine to a working install: missing packages, a virtual environment in .venv (on the
# system's Python, with its site packages), the library built and installed into it, and a walk
# through the bundled sample file. Each step says so as it starts.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

echo "== Debian packages: installing what is missing"
scripts/install-deps.sh

echo "== .venv: a virtual environment on /usr/bin/python3"
[ -x .venv/bin/python ] || /usr/bin/python3 -m venv --system-site-packages .venv

echo "== build: the library into build/release (takes a while the first time)"
# meson-python creates the build folder itself, but not its parent.
mkdir -p build
rm -rf build/wheel
.venv/bin/python -m pip wheel -q --no-build-isolation --no-deps \
  --config-settings=builddir=build/release --wheel-dir build/wheel .

echo "== install: the library into .venv"
.venv/bin/python -m pip install -q --no-deps --force-reinstall build/wheel/*.whl

echo "== walk: examples/walk.py examples/sample.vesk"
.venv/bin/python examples/walk.py examples/sample.vesk

echo "== done: use the library with .venv/bin/python (import vesk_data_access);" \
  "walk any Vesk files with .venv/bin/python examples/walk.py FILE..."
