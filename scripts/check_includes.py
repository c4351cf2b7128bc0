#!/usr/bin/env python3
"""scripts/check_includes.py [TREE]: checks that the folders of the core form floors: a file includes the core's headers only
from its own folder or from a floor below, never from one above or from another folder of its
own floor, and no core header reaches Python or the bindings. Also refuses a cycle of includes
between the core's files. Reads the `#include "..."` lines only; exits 1 with one line per
fault, e.g.

    src/core/io/reader.hpp:12: io includes format/tagged_values.hpp (a floor above)

A new folder goes into FLOORS below.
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
