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


def test_converter_refuses_base_allocation():
    # an instance without its C++ object would crash on its first field read
    cls = _reader.IntegerBitConverter
    with pytest.raises(TypeError, match="is not safe"):
        cls.__new__(cls)
    assert cls(3)._IntegerBitConverter__length_of_bit_field == 3


def sample_objects():
    from pathlib import Path

    sample = Path(__file__).resolve().parent.parent / "examples" / "sample.vesk"
    vesk = access.VeskFile(str(sample))
    measurement = vesk.get_measurement(0)
    qual = measurement.get_qual_analysis(0)
    spectrum = qual.get_spectrum(0)
    return [vesk, measurement, qual, spectrum, spectrum.acquisition_condition,
            measurement.get_quan_analysis(0), _reader.IntegerBitConverter(3)]


def test_shared_base_class_never_ends_the_process():
    import pickle

    base = access.VeskFile.__mro__[1]
    for call in (lambda: base(), lambda: base.__new__(base), lambda: type("Plain", (base,), {})()):
        with pytest.raises(TypeError, match="^cannot create '.*' instances$"):
            call()
    # protocols 0 and 1 reduce through the base class
    for obj in sample_objects():
        for protocol in (0, 1):
            with pytest.raises(TypeError):
                pickle.dumps(obj, protocol)
