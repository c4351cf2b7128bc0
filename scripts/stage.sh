#!/usr/bin/env bash
# Builds the package into BUILD_DIR and installs it under BUILD_DIR/stage; prints the folder to
# put on PYTHONPATH. Extra arguments go to `meson setup` (for example -Db_sanitize=address),
# also when BUILD_DIR exists already: they are applied to it (meson setup --reconfigure), and
# the options it had and that they do not name stay as they were. Used by the test command
# and handy for development: several build folders can live side by side.
set -euo pipefail
build_dir=${1:?usage: stage.sh BUILD_DIR [meson setup options]}
shift
top=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$(dirname "$build_dir")"
if [ ! -f "$build_dir/build.ninja" ]; then
  meson setup "$build_dir" "$top" "$@" >"$build_dir.setup.log" 2>&1 ||
    { cat "$build_dir.setup.log" >&2; exit 1; }
elif [ $# -gt 0 ]; then
  meson setup --reconfigure "$build_dir" "$top" "$@" >"$build_dir.setup.log" 2>&1 ||
    { cat "$build_dir.setup.log" >&2; exit 1; }
fi
ninja -C "$build_dir" >"$build_dir.ninja.log" 2>&1 || { cat "$build_dir.ninja.log" >&2; exit 1; }
rm -rf "$build_dir/stage"
meson install -C "$build_dir" --destdir stage --no-rebuild >/dev/null
init=$(find "$build_dir/stage" -path '*/vesk_data_access/__init__.py' | head -n 1)
cd "$(dirname "$(dirname "$init")")" && pwd
