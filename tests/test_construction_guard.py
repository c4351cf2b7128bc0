"""Every internal class refuses direct construction, and its base allocation too."""

import pytest

from vesk_data_access import access, quan
from vesk_data_access._internal import _description, _index, _reader

CLASSES = [getattr(_reader, n) for n in ("QepFileReader", "DateTimeParser")]
CLASSES += [getattr(_index, n) for n in ("JumpTable", "VeskInternalConversionOptions",
                                         "MeasurementIndex", "FunctionIndex", "SpectrumIndex")]
CLASSES += [getattr(_description, n) for n in (
    "MeasurementDescription", "FunctionDescription", "QualDescription", "QuanDescription",
    "InternalSpectrumDescription", "InternalAcquisitionCondition",
    "InternalAcquisitionCoreCondition", "VendorSpecificAdditionalCondition",
    "TripleQScanCondition")]
CLASSES += [access.Measurement, quan.QuanAnalysis, quan.AnalogAnalysis]


@pytest.mark.parametrize("cls", CLASSES, ids=lambda c: c.__name__)
def test_construction_guard(cls):
    with pytest.raises(Exception) as info:
        cls()
    assert type(info.value) is Exception
    assert str(info.value) == "Inaccessible due to protection level"
    with pytest.raises(TypeError):
        cls(1)
    # the base allocation would make an instance without its C++ object
    with pytest.raises(TypeError, match="is not safe"):
        cls.__mro__[1].__new__(cls)


def test_xic_info_guard():
    # a plain Python class: only its own __new__ is guarded
    with pytest.raises(Exception, match="^Inaccessible due to protection level$"):
        _reader.XicInfo()
    with pytest.raises(TypeError):
        _reader.XicInfo(1)
