import re
import subprocess
import sys
from pathlib import Path

import pytest


def extension_modules():
    """The extension modules as the package's meson.build lists them: its one list, each entry
    starting with the subfolder and the module's name."""
    build = (Path(__file__).parents[1] / "src" / "vesk_data_access" / "meson.build").read_text()
    entries = re.search(r"^foreach mod : \[\n(.*?)^\]", build, re.M | re.S).group(1)
    return [".".join(filter(None, ("vesk_data_access", folder, name)))
            for folder, name in re.findall(r"^\s*\['([^']*)', '([^']+)'", entries, re.M)]


MODULES = ["vesk_data_access", "vesk_data_access.exception", *extension_modules()]


def test_the_build_lists_exactly_the_installed_extension_modules():
    import importlib.machinery

    import vesk_data_access

    package = Path(vesk_data_access.__file__).parent
    suffix = importlib.machinery.EXTENSION_SUFFIXES[0]
    installed = [".".join(p.relative_to(package.parent).parts)[:-len(suffix)]
                 for p in package.rglob("*" + suffix)]
    assert installed and sorted(installed) == sorted(extension_modules())


@pytest.mark.parametrize("name", MODULES)
def test_module_imports_in_fresh_interpreter(name):
    subprocess.run([sys.executable, "-c", f"import {name}"], check=True)


def test_exception_hierarchy():
    from vesk_data_access.exception import VeskException, VeskVersionException

    assert issubclass(VeskVersionException, VeskException)
    assert issubclass(VeskException, Exception)
    assert str(VeskException("File not found: x")) == "File not found: x"
    assert str(VeskVersionException("v")) == "v"


def test_reader_module_attributes_in_load_order():
    import datetime, itertools, os, struct, sys as sys_module

    from dateutil.tz import tzlocal

    from vesk_data_access import common, zstd
    from vesk_data_access._internal import _enum, _reader
    from vesk_data_access.exception import VeskException

    names = [k for k in vars(_reader) if not k.startswith("__")]
    expected = ["tzlocal", "zstd", "VeskSymbols", "VeskException", "SpectrumPoint",
                "ChromatogramPoint", "datetime", "os", "struct", "sys", "itertools",
                "QepFileReader", "IntegerBitConverter", "DateTimeParser", "XicInfo"]
    assert [n for n in names if n in expected] == [n for n in expected if n in names]
    assert set(expected) - set(names) <= {"XicInfo"}  # XicInfo comes with the decoders
    assert _reader.tzlocal is tzlocal and _reader.zstd is zstd
    assert _reader.VeskSymbols is _enum.VeskSymbols and _reader.VeskException is VeskException
    assert _reader.SpectrumPoint is common.SpectrumPoint
    assert _reader.ChromatogramPoint is common.ChromatogramPoint
    assert (_reader.datetime, _reader.os, _reader.struct, _reader.sys, _reader.itertools) == (
        datetime, os, struct, sys_module, itertools)


def test_index_module_loads_its_imports_in_order():
    script = ("import sys; import vesk_data_access._internal._index; "
              "print(' '.join(m for m in sys.modules if m.startswith('vesk_data_access.')))")
    loaded = subprocess.run([sys.executable, "-c", script], check=True, capture_output=True,
                            text=True).stdout.split()
    order = ["vesk_data_access._internal._enum", "vesk_data_access.common",
             "vesk_data_access._internal._description", "vesk_data_access.exception",
             "vesk_data_access._internal._index"]
    assert [m for m in loaded if m in order] == order
    assert "vesk_data_access._internal._reader" not in loaded


def test_description_and_index_module_attributes():
    from vesk_data_access import common
    from vesk_data_access._internal import _description, _enum, _index
    from vesk_data_access import exception

    assert [k for k in vars(_description) if not k.startswith("__")] == [
        "VeskSymbols", "DetectorTypes", "VendorSpecificAdditionalConditionTypes",
        "TripleQScanTypes", "CompoundTypes", "InstrumentManufacturers", "PolarityTypes",
        "QuanAnalysisTypes", "SpectrumTypes", "ValueRange", "MeasurementDescription",
        "FunctionDescription", "QualDescription", "QuanDescription", "InternalSpectrumDescription",
        "InternalAcquisitionCondition", "InternalAcquisitionCoreCondition",
        "VendorSpecificAdditionalCondition", "TripleQScanCondition"]
    for name in ("VeskSymbols", "DetectorTypes", "VendorSpecificAdditionalConditionTypes",
                 "TripleQScanTypes"):
        assert getattr(_description, name) is getattr(_enum, name)
    for name in ("CompoundTypes", "InstrumentManufacturers", "PolarityTypes",
                 "QuanAnalysisTypes", "SpectrumTypes", "ValueRange"):
        assert getattr(_description, name) is getattr(common, name)
    assert [k for k in vars(_index) if not k.startswith("__")] == [
        "VeskSymbols", "MeasurementDescription", "FunctionDescription",
        "InternalSpectrumDescription", "VeskException", "VeskVersionException", "JumpTable",
        "VeskInternalConversionOptions", "MeasurementIndex", "FunctionIndex", "SpectrumIndex"]
    assert _index.VeskSymbols is _enum.VeskSymbols
    assert _index.MeasurementDescription is _description.MeasurementDescription
    assert _index.VeskVersionException is exception.VeskVersionException


def test_version_is_the_one_of_the_build():
    import re
    from pathlib import Path

    import vesk_data_access

    build = (Path(__file__).parents[1] / "meson.build").read_text()
    assert vesk_data_access.__version__ == re.search(r"version: '([^']+)'", build).group(1)
