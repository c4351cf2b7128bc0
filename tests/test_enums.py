import enum

import pytest

from vesk_data_access import common
from vesk_data_access._internal import _enum

VESK_SYMBOLS = [
    ("NONE", 0), ("START_OF_VESK", 1), ("LIMIT_OF_VESK", 2),
    ("BEGIN_OF_VESK_DESCRIPTION", 3), ("END_OF_VESK_DESCRIPTION", 4),
    ("BEGIN_OF_CONVERSION_OPTION", 6), ("END_OF_CONVERSION_OPTION", 7),
    ("GLOBAL_JUMP_TABLE", 10),
    ("BEGIN_OF_SPECTRUM", 13), ("END_OF_SPECTRUM", 14),
    ("BEGIN_OF_CHROMATOGRAM", 15), ("END_OF_CHROMATOGRAM", 16),
    ("BEGIN_OF_MEASUREMENT_INDEX_BLOCK", 20), ("END_OF_MEASUREMENT_INDEX_BLOCK", 21),
    ("BEGIN_OF_MEASUREMENT_DESCRIPTION", 22), ("END_OF_MEASUREMENT_DESCRIPTION", 23),
    ("BEGIN_OF_FUNCTION_INDEX_BLOCK", 26), ("END_OF_FUNCTION_INDEX_BLOCK", 27),
    ("BEGIN_OF_FUNCTION_DESCRIPTION", 28), ("END_OF_FUNCTION_DESCRIPTION", 29),
    ("BEGIN_OF_SPECTRUM_DESCRIPTION", 30), ("END_OF_SPECTRUM_DESCRIPTION", 31),
    ("BEGIN_OF_SPECTRUM_INDEX_BLOCK", 32), ("END_OF_SPECTRUM_INDEX_BLOCK", 33),
    ("BEGIN_OF_ACQUISITION_CONDITION", 34), ("END_OF_ACQUISITION_CONDITION", 35),
    ("BEGIN_OF_ADDITIONAL_CONDITION", 36), ("END_OF_ADDITIONAL_CONDITION", 37),
    ("SPECTRUM_NO_COMPRESSION", 40), ("SPECTRUM_ZSTD_COMPRESSION", 41),
    ("SPECTRUM_MZ_AND_ZSTD_COMPRESSION", 42), ("SPECTRUM_BY_SCIEX_FORMAT", 43),
    ("CHROMATOGRAM_NO_COMPRESSION", 45), ("CHROMATOGRAM_ZSTD_COMPRESSION", 46),
    ("CHROMATOGRAM_ZSTD_EFFICIENT_COMPRESSION", 47),
    ("SPECTRUM_ZSTD_COMPRESSION_WITH_DOUBLE", 50), ("DAD_INTENSITIES_INSTEAD_OF_SPECTRUM", 51),
    ("SPECTRUM_ZSTD_EFFICIENT_COMPRESSION", 52),
    ("SPECTRUM_MZ_AND_ZSTD_EFFICIENT_COMPRESSION", 53),
    ("SPECTRUM_BY_SCIEX_FORMAT_EFFICIENT_COMPRESSION", 54),
    ("DAD_INTENSITIES_ZSTD_EFFICIENT_COMPRESSION", 55),
    ("SPECTRUM_BY_AGILENT_FORMAT_EFFICIENT_COMPRESSION", 56),
]  # fmt: skip

# (module, class name, base, members in definition order)
CLASSES = [
    (_enum, "VeskSymbols", enum.Enum, VESK_SYMBOLS),
    (_enum, "DetectorTypes", enum.Enum, [("NA", 0), ("MS", 1), ("DAD", 2), ("ANALOG", 3)]),
    (_enum, "VendorSpecificAdditionalConditionTypes", enum.Enum,
     [("AGILENT_MASS_HUNTER", 0), ("SCIEX_ANALYST", 1), ("SHIMADZU_IO_MODULE", 2),
      ("THERMO_FISHER_RAW_FILE_READER", 3), ("WATERS_MASS_LYNX", 4)]),
    (_enum, "TripleQScanTypes", enum.Enum,
     [("PRECURSOR", 0), ("PRODUCT", 1), ("NEUTRAL_LOSS", 2), ("NEUTRAL_GAIN", 3)]),
    (common, "CompoundTypes", enum.Flag,
     [("UNKNOWN", 0), ("ISTD", 1), ("REFERENCE", 2), ("BOTH", 3)]),
    (common, "InstrumentManufacturers", enum.Enum,
     [("NA", 0), ("GENERIC", 1), ("AGILENT", 2), ("BRUKER", 3), ("SCIEX", 4), ("SHIMADZU", 5),
      ("THERMOFISHER", 6), ("WATERS", 7)]),
    (common, "PolarityTypes", enum.Flag,
     [("NA", 0), ("POSITIVE", 1), ("NEGATIVE", 2), ("BOTH", 3)]),
    (common, "QuanAnalysisTypes", enum.Flag, [("NA", 0), ("SRM", 1), ("SIM", 2), ("ALL", 255)]),
    (common, "SpectrumTypes", enum.Flag,
     [("NA", 0), ("CENTROID", 1), ("PROFILE", 2), ("UNKNOWN", 4), ("BOTH", 3)]),
    (common, "AnalysisTypes", enum.Flag,
     [("NA", 0), ("QUAL", 1), ("QUAN", 2), ("DAD", 4), ("ANALOG", 8), ("ALL", 15)]),
]  # fmt: skip


def test_module_attributes_in_definition_order():
    def public(module):
        return [name for name in vars(module) if not name.startswith("__")]

    assert public(_enum) == [
        "Enum", "VeskSymbols", "DetectorTypes", "VendorSpecificAdditionalConditionTypes",
        "TripleQScanTypes",
    ]  # fmt: skip
    assert _enum.Enum is enum.Enum
    assert public(common)[:8] == [
        "Enum", "Flag", "CompoundTypes", "InstrumentManufacturers", "PolarityTypes",
        "QuanAnalysisTypes", "SpectrumTypes", "AnalysisTypes",
    ]  # fmt: skip
    assert common.Enum is enum.Enum and common.Flag is enum.Flag


@pytest.mark.parametrize("module, name, base, members", CLASSES, ids=[c[1] for c in CLASSES])
def test_class_identity_and_members(module, name, base, members):
    cls = getattr(module, name)
    assert cls.__bases__ == (base,)
    assert cls.__module__ == module.__name__
    assert cls.__qualname__ == cls.__name__ == name
    assert [(n, m.value) for n, m in cls.__members__.items()] == members
    for member_name, value in members:
        member = cls[member_name]
        assert cls(value) is member
        assert member.name == member_name and type(member.value) is int
        assert str(member) == f"{name}.{member_name}"
        assert repr(member) == f"<{name}.{member_name}: {value}>"
        assert member != value  # a member never equals its int value
        assert hash(member) == hash(cls[member_name])
    if base is enum.Flag:
        assert cls._boundary_ is enum.STRICT
        # iteration yields the single-bit members only, in definition order
        singles = [n for n, v in members if v and v & (v - 1) == 0]
        assert [m.name for m in cls] == singles
    else:
        assert [m.name for m in cls] == [n for n, _ in members]
        assert all(bool(m) for m in cls)  # a zero-valued plain member is still true


def test_vesk_symbols_layout():
    symbols = _enum.VeskSymbols
    values = [m.value for m in symbols]
    assert len(symbols) == 42 and values == sorted(set(values)) and values[-1] == 56
    missing = set(range(57)) - set(values)
    assert missing == {5, 8, 9, 11, 12, 17, 18, 19, 24, 25, 38, 39, 44, 48, 49}
    pairs = [(m, symbols[m.name.replace("BEGIN_OF_", "END_OF_")])
             for m in symbols if m.name.startswith("BEGIN_OF_")]  # fmt: skip
    assert len(pairs) == 12
    assert all(end.value == begin.value + 1 for begin, end in pairs)


@pytest.mark.parametrize(
    "name, value",
    [("VeskSymbols", 5), ("VeskSymbols", 44), ("VeskSymbols", 57), ("VeskSymbols", -1),
     ("DetectorTypes", 4), ("VendorSpecificAdditionalConditionTypes", 5), ("TripleQScanTypes", 4),
     ("InstrumentManufacturers", 8), ("InstrumentManufacturers", -1)],
)  # fmt: skip
def test_plain_lookup_of_unknown_value(name, value):
    cls = getattr(_enum, name, None) or getattr(common, name)
    with pytest.raises(ValueError) as info:
        cls(value)
    assert str(info.value) == f"{value} is not a valid {name}"


def test_plain_enumerations_have_no_order():
    with pytest.raises(TypeError):
        _enum.DetectorTypes.MS < _enum.DetectorTypes.DAD  # noqa: B015


@pytest.mark.parametrize(
    "name, value, text",
    [
        ("PolarityTypes", 3, "PolarityTypes.BOTH"),
        ("AnalysisTypes", 15, "AnalysisTypes.ALL"),
        ("SpectrumTypes", 3, "SpectrumTypes.BOTH"),
        ("SpectrumTypes", 5, "SpectrumTypes.CENTROID|UNKNOWN"),
        ("SpectrumTypes", 7, "SpectrumTypes.CENTROID|PROFILE|UNKNOWN"),
        ("AnalysisTypes", 5, "AnalysisTypes.QUAL|DAD"),
        ("QuanAnalysisTypes", 3, "QuanAnalysisTypes.SRM|SIM"),
        ("QuanAnalysisTypes", 255, "QuanAnalysisTypes.ALL"),
        # a negative value within the class's width is its two's complement there
        ("PolarityTypes", -1, "PolarityTypes.BOTH"),
        ("QuanAnalysisTypes", -256, "QuanAnalysisTypes.NA"),
    ],
)
def test_flag_lookup(name, value, text):
    member = getattr(common, name)(value)
    assert str(member) == text


@pytest.mark.parametrize(
    "name, value",
    [("PolarityTypes", 4), ("PolarityTypes", -5), ("CompoundTypes", 4), ("SpectrumTypes", 8),
     ("AnalysisTypes", 16), ("QuanAnalysisTypes", 256), ("QuanAnalysisTypes", 4),
     ("QuanAnalysisTypes", -1)],
)  # fmt: skip
def test_flag_lookup_outside_the_flag_bits(name, value):
    with pytest.raises(ValueError, match=f"<flag '{name}'> invalid value {value}\n"):
        getattr(common, name)(value)


def test_flag_operations():
    P, Q, C = common.PolarityTypes, common.QuanAnalysisTypes, common.CompoundTypes
    assert P.POSITIVE | P.NEGATIVE is P.BOTH
    assert C.ISTD | C.REFERENCE is C.BOTH
    assert P.BOTH & P.NEGATIVE is P.NEGATIVE and P.BOTH ^ P.POSITIVE is P.NEGATIVE
    assert ~P.POSITIVE is P.NEGATIVE
    srm_sim = Q.SRM | Q.SIM
    assert srm_sim.value == 3 and srm_sim is not Q.ALL and srm_sim != Q.ALL
    assert Q.SRM in Q.ALL and Q.SIM in srm_sim and P.POSITIVE not in P.NEGATIVE
    assert not P.NA and not C.UNKNOWN and P.POSITIVE and Q.ALL
    assert bool(common.InstrumentManufacturers.NA)
    assert P.POSITIVE != 1 and P.POSITIVE.value == 1
    assert list(common.SpectrumTypes) == [
        common.SpectrumTypes.CENTROID, common.SpectrumTypes.PROFILE, common.SpectrumTypes.UNKNOWN,
    ]  # fmt: skip
