"""The qual module: its imports, its fifteen classes with their public members in order, the
construction guard, read-only properties, and ChromatogramFilterOption, the one class callers
build."""

import sys

import pytest

from analysis_fixtures import open_qual
from analysis_fixtures import spectrum as S
from vesk_data_access import common, qual
from vesk_data_access._internal import _description, _enum, _index, _reader
from vesk_data_access.common import ValueRange
from private import Private

IMPORTS = [
    (_enum, "VeskSymbols"), (_index, "SpectrumIndex"),
    (_description, "InternalAcquisitionCondition"), (_description, "InternalSpectrumDescription"),
    (_description, "VendorSpecificAdditionalConditionTypes"), (_description, "TripleQScanTypes"),
    (_description, "VendorSpecificAdditionalCondition"), (_reader, "XicInfo"),
    (common, "SpectrumBasedChromatogramPoint"), (common, "ValueRange"),
    (common, "PolarityTypes"), (common, "SpectrumTypes"),
]

VALUE = ["__hash__", "__eq__"]
CLASSES = [
    ("QualAnalysis", ["index", "supplemental_properties", "unique_acquisition_conditions",
                      "get_spectra_count", "get_spectrum", "get_tic", "get_bpc", "get_xic",
                      "get_multiple_xic", "find_nearest_spectrum"]),
    ("DADAnalysis", ["index", "supplemental_properties", "get_spectra_count", "get_spectrum",
                     "get_chromatogram", "get_max_plot", "find_nearest_spectrum"]),
    ("Spectrum", ["index", "acquisition_condition", "precursor_index", "retention_time",
                  "product_indices", "spectrum_type", "supplemental_properties",
                  "get_spectrum_points", "get_profile_spectrum_points"]),
    ("DADSpectrum", ["index", "retention_time", "supplemental_properties",
                     "get_spectrum_points"]),
    ("AcquisitionCondition", ["ms_level", "polarity", "collision_energy", "precursor_value",
                              "original_measured_spectrum_type", "precursor_range", "mass_range",
                              "additional_conditions"] + VALUE),
    ("AgilentMassHunterCondition", ["fragmentor_voltage"] + VALUE),
    ("SCIEXAnalystCondition", ["experiment_index", "dp"] + VALUE),
    ("ShimadzuIoModuleCondition", ["event_no"] + VALUE),
    ("ThermoFisherRawFileReaderCondition", ["sid", "scan_filter"] + VALUE),
    ("WatersMassLynxCondition", ["function_number", "cone_voltage"] + VALUE),
    ("PrecursorIonScanCondition", ["product_ion_mz", "q1_range"] + VALUE),
    ("ProductIonScanCondition", ["precursor_ion_mz", "q3_range"] + VALUE),
    ("NeutralLossScanCondition", ["neutral_loss_mz", "q1_range", "q3_range"] + VALUE),
    ("NeutralGainScanCondition", ["neutral_gain_mz", "q1_range", "q3_range"] + VALUE),
    ("ChromatogramFilterOption", ["extract_mz_range", "acquisition_condition",
                                  "retention_time_range"]),
]
GUARDED = [getattr(qual, name) for name, _ in CLASSES[:-1]]


def test_imports_bound_in_order():
    names = [n for n in vars(qual) if not n.startswith("__")]
    imported = [name for _, name in IMPORTS] + ["sys"]
    assert names[:len(imported)] == imported
    for module, name in IMPORTS:
        assert getattr(qual, name) is getattr(module, name)
    assert qual.sys is sys
    assert names[len(imported):] == [name for name, _ in CLASSES]


@pytest.mark.parametrize("name, members", CLASSES, ids=[c for c, _ in CLASSES])
def test_public_members_in_order(name, members):
    cls = getattr(qual, name)
    assert cls.__bases__[0].__name__ == "pybind11_object"
    public = [m for m in vars(cls) if not m.startswith("_") or m in VALUE]
    assert public == members
    has_value = "__eq__" in members
    assert (vars(cls).get("__hash__") is not None) == has_value


@pytest.mark.parametrize("cls", GUARDED, ids=lambda c: c.__name__)
def test_construction_refused(cls):
    with pytest.raises(Exception) as e:
        cls()
    assert type(e.value) is Exception and str(e.value) == "Inaccessible due to protection level"
    with pytest.raises(TypeError):
        cls(1)
    with pytest.raises(TypeError, match="is not safe"):
        cls.__mro__[1].__new__(cls)


@pytest.mark.parametrize("name, members", CLASSES, ids=[c for c, _ in CLASSES])
def test_no_class_level_fields(name, members):
    cls = getattr(qual, name)
    fields = [n for n in vars(cls) if n.startswith(f"_{name}__") and n != f"_{name}__read"
              and not n.endswith("__create_instance")]
    assert fields
    assert [n for n in fields if hasattr(cls, n)] == []


def test_properties_are_read_only(write_file):
    a = open_qual(write_file, [S(ms_level=2)])
    objects = [a, a.get_spectrum(0), a.unique_acquisition_conditions[0],
               Private(qual.WatersMassLynxCondition).create_instance(1.0)]
    for obj in objects:
        fields = [name for name, value in vars(type(obj)).items()
                  if hasattr(type(value), "__set__")]
        assert "index" in fields or "ms_level" in fields or "cone_voltage" in fields
        for name in fields:
            with pytest.raises(AttributeError):
                setattr(obj, name, None)


# ---------------------------------------------------------------- ChromatogramFilterOption


def test_filter_option(write_file):
    condition = open_qual(write_file, [S(ms_level=2, polarity=1)]).unique_acquisition_conditions[0]
    mz, rt = ValueRange(100, 101), ValueRange(1, 2)
    option = qual.ChromatogramFilterOption(condition, mz)
    assert option.retention_time_range is None
    assert option.acquisition_condition is condition and option.extract_mz_range is mz
    assert str(option) == repr(option) == (
        "[AcquisitionCondition] MS2+, [Extract m/z Range] 100.00000 to 101.00000")
    option.retention_time_range = rt
    assert option.retention_time_range is rt
    assert str(option).endswith(", [Retention Time Range] 1.00000 to 2.00000")
    option.retention_time_range = None
    assert str(option).endswith("[Extract m/z Range] 100.00000 to 101.00000")
    option.acquisition_condition = None
    option.extract_mz_range = "anything"
    assert str(option) == "[AcquisitionCondition] None, [Extract m/z Range] anything"
    assert Private(option).extract_mz_range == "anything"


def test_filter_option_arguments():
    by_name = qual.ChromatogramFilterOption(retention_time_range=3, extract_mz_range=2,
                                            acquisition_condition=1)
    assert (by_name.acquisition_condition, by_name.extract_mz_range,
            by_name.retention_time_range) == (1, 2, 3)
    same = qual.ChromatogramFilterOption(1, 2, 3)
    assert same != by_name and hash(same) != hash(by_name)
    for args in [(1,), (1, 2, 3, 4)]:
        with pytest.raises(TypeError):
            qual.ChromatogramFilterOption(*args)


def test_filter_option_never_without_its_fields():
    cls = qual.ChromatogramFilterOption
    with pytest.raises(TypeError, match="is not safe"):
        cls.__new__(cls)

    class Skipping(cls):
        def __init__(self):
            pass

    with pytest.raises(TypeError, match="must be called"):
        Skipping()
