#!/usr/bin/env python3
"""scripts/stub_docs.py [--check]: writes the help texts of the installed package into its type
stubs (src/vesk_data_access/*.pyi), so that an editor, which reads the stubs, shows each
description where it completes or hovers. Every module, class, method, function and property
of a stub gets the docstring that help() shows for it at run time, without the signature line
that pybind11 writes first; nothing else in the stubs changes. Run it after changing a help
text, with the package built and on the path:

    PYTHONPATH=$(scripts/stage.sh build/dev) /usr/bin/python3 scripts/stub_docs.py

With --check it writes nothing, lists the stubs whose docstrings differ and exits 1 if any do
(tests/test_stubs.py runs the same comparison).
"""

from __future__ import annotations

import ast
import importlib
import inspect
import re
import sys
from pathlib import Path

STUBS = Path(__file__).resolve().parent.parent / "src" / "vesk_data_access"
MODULES = ["__init__", "access", "qual", "quan", "common", "exception", "zstd"]


def help_text(obj) -> str:
    """What help() says of `obj` below its signature: its own docstring (none inherited),
    without a first line that is a signature of it ("get_tic(self: ...) -> list[...]",
    "VeskFile(file_path: ...)")."""
    doc = getattr(obj, "__doc__", None)
    if not isinstance(doc, str):
        return ""
    doc = inspect.cleandoc(doc)
    first, _, rest = doc.partition("\n")
    name = getattr(obj, "__name__", None)
    if name and re.fullmatch(rf"{re.escape(name)}\(.*\)( -> .+)?", first):
        return rest.strip()
    return doc.strip()


def runtime_member(owner, name: str):
    """The object whose help() text a stub's member carries: the property itself for a
    property (not its getter), the function of a static or class method."""
    value = inspect.getattr_static(owner, name, None)
    if isinstance(value, (staticmethod, classmethod)):
        value = value.__func__
    return value


def literal(doc: str, indent: str) -> str:
    """`doc` as a docstring whose lines after the first are indented, as the code around it."""
    doc = doc.replace("\\", "\\\\").replace('"""', '\\"""')
    lines = doc.split("\n")
    text = lines[0] + "".join("\n" + (indent + line if line else "") for line in lines[1:])
    if len(lines) > 1:
        text += "\n" + indent
    elif text.endswith('"'):
        text = text[:-1] + '\\"'
    return f'"""{text}"""'


class Writer:
    """The edits that give one stub's nodes their docstrings, as (start, end, text) over the
    stub's text."""

    def __init__(self, source: str):
        self.source = source
        self.line_starts = [0]
        for line in source.splitlines(keepends=True):
            self.line_starts.append(self.line_starts[-1] + len(line))
        self.edits: list[tuple[int, int, str]] = []

    def offset(self, line: int, column: int) -> int:
        return self.line_starts[line - 1] + column

    def give(self, node, doc: str, header_line: int) -> None:
        """Gives `node` (a module, class or function) `doc` as its docstring, or none when
        `doc` is empty. `header_line` is the last line of its header (0 for a module)."""
        indent = " " * (node.col_offset + 4) if header_line else ""
        first = node.body[0]
        start = self.offset(first.lineno, first.col_offset)
        end = self.offset(first.end_lineno, first.end_col_offset)
        constant = first.value.value if isinstance(first, ast.Expr) and isinstance(
            first.value, ast.Constant) else None
        text = literal(doc, indent) if doc else ""
        if isinstance(constant, str):  # the docstring it has
            if not doc:  # goes; a class or function keeps a body
                text = "..." if header_line and len(node.body) == 1 else ""
            self.edits.append((start, end, text))
        elif not doc:
            return
        elif constant is Ellipsis and len(node.body) == 1 and first.lineno == header_line:
            # `def f(self) -> int: ...`: the docstring becomes the body, on a line of its own.
            while self.source[start - 1] == " ":
                start -= 1
            self.edits.append((start, end, f"\n{indent}{text}"))
        else:
            # Before the first statement, on a line of its own: right after the header of a
            # class or function, after the comments that open a module.
            at = self.line_starts[header_line if header_line else first.lineno - 1]
            self.edits.append((at, at, f"{indent}{text}\n"))

    def header_line(self, node) -> int:
        """The last line of a class's or function's header: the line of the colon that ends
        it, the first one after its bases or its signature."""
        if isinstance(node, ast.ClassDef):
            parts = [*node.bases, *node.keywords]
        else:
            args = node.args
            parts = [*args.posonlyargs, *args.args, *args.kwonlyargs, *args.defaults,
                     *filter(None, [args.vararg, args.kwarg, node.returns])]
        after = max([(node.lineno, node.col_offset),
                     *((p.end_lineno, p.end_col_offset) for p in parts)])
        colon = self.source.index(":", self.offset(*after))
        return self.source.count("\n", 0, colon) + 1


    def result(self) -> str:
        text = self.source
        for start, end, new in sorted(self.edits, reverse=True):
            text = text[:start] + new + text[end:]
        return text


def is_setter(node) -> bool:
    return any(isinstance(d, ast.Attribute) and d.attr == "setter" for d in node.decorator_list)


def written(module_name: str) -> str:
    """The stub of the module with the help texts of the installed module as docstrings."""
    full = "vesk_data_access" + ("" if module_name == "__init__" else f".{module_name}")
    runtime = importlib.import_module(full)
    source = (STUBS / f"{module_name}.pyi").read_text()
    tree = ast.parse(source)
    writer = Writer(source)
    if tree.body:
        writer.give(tree, help_text(runtime), 0)
    for node in tree.body:
        owner = None
        if isinstance(node, ast.ClassDef):
            owner = getattr(runtime, node.name, None)
            if owner is None:  # a name of the stubs' own, such as the metaclass
                continue
            writer.give(node, help_text(owner), writer.header_line(node))
            members = [(item, runtime_member(owner, item.name)) for item in node.body
                       if isinstance(item, ast.FunctionDef) and not is_setter(item)]
        elif isinstance(node, ast.FunctionDef):
            members = [(node, getattr(runtime, node.name))]
        else:
            continue
        for item, value in members:
            writer.give(item, help_text(value), writer.header_line(item))
    return writer.result()


def main(check: bool) -> int:
    stale = []
    for name in MODULES:
        path = STUBS / f"{name}.pyi"
        text = written(name)
        if text != path.read_text():
            stale.append(path)
            if not check:
                path.write_text(text)
    for path in stale:
        print(f"{path}: {'differs from the help texts' if check else 'written'}")
    return 1 if check and stale else 0


if __name__ == "__main__":
    sys.exit(main("--check" in sys.argv[1:]))
