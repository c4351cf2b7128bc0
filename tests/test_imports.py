import subprocess
import sys

import pytest

MODULES = [
    "vesk_data_access",
    "vesk_data_access.exception",
    "vesk_data_access.zstd",
    "vesk_data_access._internal._enum",
    "vesk_data_access.common",
]


@pytest.mark.parametrize("name", MODULES)
def test_module_imports_in_fresh_interpreter(name):
    subprocess.run([sys.executable, "-c", f"import {name}"], check=True)


def test_exception_hierarchy():
    from vesk_data_access.exception import VeskException, VeskVersionException

    assert issubclass(VeskVersionException, VeskException)
    assert issubclass(VeskException, Exception)
    assert str(VeskException("File not found: x")) == "File not found: x"
    assert str(VeskVersionException("v")) == "v"
