#!/usr/bin/env bash
# Runs clang-tidy, with the checks of .clang-tidy, over every C++ source of the library: the core
# (src/core), the extension modules (src/vesk_data_access) and, through the sources that include
# them, the headers of src/bindings and of the modules; with the compile commands of BUILD_DIR
# (default build/test; set up when missing). Any warning fails the run; the test command runs
# it. A warning that is wrong for a line is silenced there with NOLINT(check) and the reason.
#   scripts/tidy.sh [BUILD_DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
build_dir=${1:-build/test}
if [ ! -f "$build_dir/compile_commands.json" ]; then
  mkdir -p "$(dirname "$build_dir")"
  meson setup "$build_dir" -Dunit_tests=true >"$build_dir.setup.log" 2>&1 ||
    { cat "$build_dir.setup.log" >&2; exit 1; }
fi
commands=$(mktemp -d)
trap 'rm -rf "$commands"' EXIT
# A release build compiles each module's files as one unity file, which clang-tidy would check
# as one whole. Each module source gets its module's command instead, so that it is checked as
# the complete file it is; the same list says which headers no checked source reaches.
python3 - "$build_dir" "$commands" <<'EOF'
import json, pathlib, re, sys

sys.path.insert(0, "scripts")
from check_includes import INCLUDE, module_of, resolve

build, out = pathlib.Path(sys.argv[1]).resolve(), pathlib.Path(sys.argv[2])
src = pathlib.Path("src").resolve()
package = src / "vesk_data_access"
entries = json.loads((build / "compile_commands.json").read_text())
by_file = {(pathlib.Path(e["directory"]) / e["file"]).resolve(): e for e in entries}
by_module = {}
for e in entries:
    found = re.search(r"/(\w+)\.cpython-[^/]*\.so\.p/", "/" + e["file"])
    if found:
        by_module[found.group(1)] = e
tidied = []
for source in sorted((src / "core").rglob("*.cpp")) + sorted(package.rglob("*.cpp")):
    entry = by_file.get(source)
    if entry is None and source.is_relative_to(package):
        unity = by_module[module_of(source.relative_to(package))]
        entry = dict(unity, command=unity["command"].replace(unity["file"], str(source)))
    if entry is None:
        sys.exit(f"{source}: in no compile command of {build}")
    tidied.append(dict(entry, file=str(source)))
(out / "compile_commands.json").write_text(json.dumps(tidied))
(out / "sources").write_text("".join(e["file"] + "\0" for e in tidied))

# Every header of the library is checked through a source that includes it, directly or not.
roots = [package, src, src / "core"]
reached, todo = set(), [pathlib.Path(e["file"]) for e in tidied]
while todo:
    here = todo.pop()
    for line in here.read_text().splitlines():
        match = INCLUDE.match(line)
        target = match and match.group(1) == '"' and resolve(here, match.group(2), roots)
        if target and target not in reached:
            reached.add(target)
            todo.append(target)
missed = [h for h in sorted(src.rglob("*.hpp")) if h not in reached]
for header in missed:
    print(f"{header.relative_to(src.parent)}: no checked source includes it", file=sys.stderr)
sys.exit(1 if missed else 0)
EOF
# clang-tidy counts the warnings of system headers it suppresses on stderr; the findings are on
# stdout. The header filter of .clang-tidy takes in every header under src/.
xargs -0 -n 1 -P "$(nproc)" clang-tidy -p "$commands" --quiet --warnings-as-errors='*' \
  <"$commands/sources" 2>/dev/null
