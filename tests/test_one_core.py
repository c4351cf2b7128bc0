"""The extension modules share one copy of the core: the shared library installed beside them.

An object one module makes (the reader and its file source) is used by the others, and a core
exception is caught by whichever module's code called into the core. Both are sound only when
every module runs the same core and sees the same type_info objects; a static copy of the core
in some module would bring its own, which this toolchain happens to match by name but others
do not.
"""

import pathlib
import shutil
import subprocess
import sys

import pytest

import vesk_data_access

PACKAGE = pathlib.Path(vesk_data_access.__file__).resolve().parent
CORE = PACKAGE / "_libs" / "libvesk_core.so"

pytestmark = pytest.mark.skipif(
    not sys.platform.startswith("linux") or shutil.which("nm") is None,
    reason="reads ELF symbol tables and /proc",
)


def extension_modules():
    return sorted(PACKAGE.rglob("*.cpython-*.so"))


def defined_symbols(path):
    """name -> nm type letter of every symbol the file defines."""
    out = subprocess.run(["nm", "--defined-only", "-P", str(path)], check=True,
                         capture_output=True, text=True).stdout
    return {fields[0]: fields[1] for fields in (line.split() for line in out.splitlines())}


def test_every_module_is_loaded_with_the_one_core_library():
    names = [".".join(p.relative_to(PACKAGE.parent).with_suffix("").with_suffix("").parts)
             for p in extension_modules()]
    script = (f"import {', '.join(names)}\n"
              "print('\\n'.join(sorted({line.split()[-1] for line in open('/proc/self/maps') "
              "if 'libvesk_core' in line})))")
    maps = subprocess.run([sys.executable, "-c", script], check=True, capture_output=True,
                          text=True).stdout.split()
    assert len(names) == 9
    assert [pathlib.Path(m).resolve() for m in maps] == [CORE.resolve()]


def test_no_module_holds_its_own_copy_of_core_code_or_type_info():
    core = defined_symbols(CORE)
    # Type information and vtables of the core's classes: one object each, in the core.
    shared_rtti = {n for n in core if n.startswith(("_ZTIN4vesk", "_ZTVN4vesk", "_ZTSN4vesk"))}
    assert "_ZTIN4vesk11FormatErrorE" in shared_rtti
    # Functions the core defines outright (not inline copies, which are weak everywhere).
    core_code = {n for n, kind in core.items() if kind == "T"}
    for module in extension_modules():
        mine = defined_symbols(module)
        assert not shared_rtti & mine.keys(), module.name
        assert not core_code & {n for n, kind in mine.items() if kind == "T"}, module.name


def test_what_lists_the_package_modules_finds_only_modules():
    # pydoc, stubtest and the like list a package's modules through pkgutil and import each;
    # the core library must not look like one of them.
    import importlib
    import pkgutil

    names = [m.name for m in pkgutil.walk_packages(vesk_data_access.__path__, "vesk_data_access.")]
    assert "vesk_data_access.access" in names
    for name in names:
        importlib.import_module(name)
