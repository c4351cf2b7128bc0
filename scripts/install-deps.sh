#!/usr/bin/env bash
# Installs the Debian packages that building, installing and testing need, when missing, and
# those named as arguments (for a script that needs more: scripts/install-deps.sh valgrind).
set -euo pipefail
pkgs=(g++ binutils pkg-config meson ninja-build python3-dev python3-venv python3-mesonpy
  pybind11-dev python3-pybind11 libzstd-dev libssl-dev python3-pytest python3-dateutil
  python3-zstandard python3-hypothesis python3-numpy python3-mypy python3-jedi libgtest-dev clang
  libclang-rt-14-dev clang-format clang-tidy "$@")
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
