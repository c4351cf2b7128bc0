#!/usr/bin/env python3
"""scripts/check_includes.py [TREE]: checks that the folders of the core form floors: a file includes the core's headers only
from its own folder or from a floor below, never from one above or from another folder of its
own floor, and no core header reaches Python or the bindings. Also refuses a cycle of includes
between the core's files. Above the core, the bindings (src/bindings) include no code of an
extension module, and no module includes another module's code: a module's code is its folder
of the package (qual/, access/, _internal/_reader/, ...) or its one file (quan.cpp,
_internal/_index.cpp, ...), and what two modules share belongs in the bindings. Reads the
`#include "..."` lines only; exits 1 with one line per fault, e.g.

    src/core/io/reader.hpp:12: io includes format/tagged_values.hpp (a floor above)

A new folder of the core goes into FLOORS below.
"""

import pathlib
import re
import sys

# Lowest first. The files directly in src/core (errors.hpp) are the floor "errors".
FLOORS = [
    {"errors"},
    {"io"},
    {"format"},
    {"blocks", "records"},
    {"structure"},
    {"analysis"},
    {"testing"},  # built into the unit tests and fuzz targets alone
]
FORBIDDEN = re.compile(r"^(bindings/|pybind11/|Python\.h$)")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def folder_of(relative):
    return relative.parts[0] if len(relative.parts) > 1 else "errors"


def module_of(relative):
    """The extension module that a file of the package (a path relative to it) belongs to: its
    folder, or its file without the suffix, below _internal/ for the internal modules."""
    parts = relative.parts[1:] if relative.parts[0] == "_internal" else relative.parts
    return parts[0].split(".")[0]


def resolve(here, target, roots):
    """The file that `#include "target"` in the file `here` names: beside it first, then in the
    include folders in the build's order; None when there is none."""
    for root in [here.parent, *roots]:
        found = (root / target).resolve()
        if found.is_file():
            return found
    return None


def check_above_core(src):
    """The faults of the bindings and the modules: an include of module code from the bindings,
    or from another module."""
    package, bindings = src / "vesk_data_access", src / "bindings"
    roots = [package, src, src / "core"]
    faults = []
    for path in sorted([*bindings.rglob("*"), *package.rglob("*")]):
        if path.suffix not in (".hpp", ".cpp"):
            continue
        where = path.relative_to(src.parent)
        mine = module_of(path.relative_to(package)) if path.is_relative_to(package) else None
        for number, line in enumerate(path.read_text().splitlines(), 1):
            match = INCLUDE.match(line)
            if not match or match.group(1) != '"':
                continue
            target = resolve(path, match.group(2), roots)
            if target is None:
                faults.append(f"{where}:{number}: {match.group(2)} is no file of the library")
            elif target.is_relative_to(package):
                theirs = module_of(target.relative_to(package))
                if mine is None:
                    faults.append(f"{where}:{number}: the bindings include {match.group(2)}, "
                                  f"code of the module {theirs}")
                elif theirs != mine:
                    faults.append(f"{where}:{number}: the module {mine} includes "
                                  f"{match.group(2)}, code of the module {theirs}")
    return faults


def main():
    top = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
    core = top.resolve() / "src" / "core"
    floor = {name: level for level, names in enumerate(FLOORS) for name in names}
    faults = []
    graph = {}
    for path in sorted(core.rglob("*")):
        if path.suffix not in (".hpp", ".cpp"):
            continue
        rel = path.relative_to(core)
        here = folder_of(rel)
        where = path.relative_to(core.parent.parent)
        if here not in floor:
            faults.append(f"{where}: folder {here} is on no floor (scripts/check_includes.py)")
            continue
        graph[rel] = []
        for number, line in enumerate(path.read_text().splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            kind, target = match.groups()
            if FORBIDDEN.match(target):
                faults.append(f"{where}:{number}: the core includes {target}")
                continue
            if kind != '"':
                continue
            target_path = pathlib.PurePosixPath(target)
            if not (core / target_path).is_file():
                faults.append(f"{where}:{number}: {target} is no file of the core")
                continue
            graph[rel].append(pathlib.Path(target_path))
            there = folder_of(target_path)
            if there == here or there not in floor:
                continue
            if floor[there] > floor[here]:
                faults.append(f"{where}:{number}: {here} includes {target} (a floor above)")
            elif floor[there] == floor[here]:
                faults.append(f"{where}:{number}: {here} includes {target} (its own floor)")
    faults += [f"include cycle among {', '.join(map(str, group))}" for group in cycles(graph)]
    faults += check_above_core(core.parent)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


def cycles(graph):
    """The groups of files that include each other, directly or not (Tarjan)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for succ in graph.get(node, ()):
            if succ not in index:
                visit(succ)
                low[node] = min(low[node], low[succ])
            elif succ in on_stack:
                low[node] = min(low[node], index[succ])
        if low[node] == index[node]:
            group = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.append(member)
                if member == node:
                    break
            if len(group) > 1 or node in graph.get(node, ()):
                found.append(sorted(group))

    for node in sorted(graph):
        if node not in index:
            visit(node)
    return found


if __name__ == "__main__":
    sys.exit(main())
