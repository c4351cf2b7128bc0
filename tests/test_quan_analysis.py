"""Quantitative and analog analyses of whole files: properties and their defaults, the text
forms, one decoded chromatogram per analysis, and errors of the chromatogram block."""

import math

import pytest

from vesk_data_access.common import CompoundTypes, PolarityTypes, QuanAnalysisTypes
from vesk_data_access.exception import VeskException
from vesk_writer import blocks as b
from vesk_writer import layout as L
from vesk_writer import records as r
from vesk_writer import values as v
from private import Private

CHROMATOGRAM = L.plain_chromatogram([0.5, 1.0, 1.5], [10.0, 40.0, 20.0])


def quan_analysis(open_vesk, index=0, chromatogram=CHROMATOGRAM, **fields):
    """The analysis at `index` of a measurement whose quantitative function `index` has
    `fields` (the ones before it are plain fillers)."""
    fields.setdefault("detector_type", 1)
    fillers = [L.QuanFunction(CHROMATOGRAM, detector_type=1)] * index
    f = open_vesk([L.Measurement([*fillers, L.QuanFunction(chromatogram, **fields)])])
    return f.get_measurement(0).get_quan_analysis(index)


def analog_analysis(open_vesk, index=0, chromatogram=CHROMATOGRAM, **fields):
    fillers = [L.AnalogFunction(CHROMATOGRAM)] * index
    f = open_vesk([L.Measurement([*fillers, L.AnalogFunction(chromatogram, **fields)])])
    return f.get_measurement(0).get_analog_analysis(index)


def points(analysis):
    return [(p.retention_time, p.intensity) for p in analysis.chromatogram_points]


def test_properties_from_the_description(open_vesk):
    a = quan_analysis(open_vesk, 2, collision_energy=25.0, compound_name="Caffeine", q1=195.1,
                      q3=138.0, estimated_retention_time=4.2, extract_value=195.0877,
                      extract_tolerance=0.5, quan_analysis_type=1, compound_type=1,
                      polarity_type=2, concentration=12.5, is_quan_transition=False,
                      supplemental_properties="Unit\u241fng/mL")
    assert a.index == 2
    assert points(a) == [(0.5, 10.0), (1.0, 40.0), (1.5, 20.0)]
    assert (a.collision_energy, a.compound_name, a.q1, a.q3, a.estimated_retention_time,
            a.extract_value, a.extract_tolerance, a.concentration) == (
        25.0, "Caffeine", 195.1, 138.0, 4.2, 195.0877, 0.5, 12.5)
    assert a.quan_analysis_type is QuanAnalysisTypes.SRM
    assert a.compound_type is CompoundTypes.ISTD
    assert a.polarity is PolarityTypes.NEGATIVE
    assert a.supplemental_properties == {"Unit": "ng/mL", "IsQuanTransition": "False"}


def test_a_record_without_quantitative_fields_reads_the_defaults(open_vesk):
    a = quan_analysis(open_vesk)
    assert [a.collision_energy, a.compound_name, a.q1, a.q3, a.estimated_retention_time,
            a.extract_value, a.extract_tolerance, a.concentration] == [None] * 8
    assert a.quan_analysis_type is QuanAnalysisTypes.NA
    assert a.compound_type is CompoundTypes.UNKNOWN
    assert a.polarity is PolarityTypes.NA
    assert a.supplemental_properties == {}
    assert str(a) == repr(a) == "[0] SIM, None"


@pytest.mark.parametrize("index, fields, text", [
    (3, dict(quan_analysis_type=1, compound_name="Caffeine", q1=195.1, q3=138.0),
     "[3] SRM, Caffeine, 195.1 > 138.0"),
    (3, dict(quan_analysis_type=1, compound_name="Caffeine"), "[3] SRM, Caffeine, None > None"),
    # the SRM form ignores a stored extraction value
    (0, dict(quan_analysis_type=1, q1=1e-05, q3=1e16, extract_value=2.0),
     "[0] SRM, None, 1e-05 > 1e+16"),
    (0, dict(quan_analysis_type=2, compound_name="Caffeine", extract_value=195.0877,
             extract_tolerance=0.5), "[0] SIM, Caffeine, 195.0877 +/- 0.5"),
    (0, dict(quan_analysis_type=2, compound_name="Caffeine", extract_value=195.0877),
     "[0] SIM, Caffeine, 195.0877"),
    (0, dict(quan_analysis_type=2, compound_name="Caffeine", extract_tolerance=0.5),
     "[0] SIM, Caffeine"),
    # every type but SRM itself takes the SIM form (ALL, 255, cannot be stored: the type is a
    # tiny uint); a stored NaN counts as present
    (1, dict(quan_analysis_type=0, compound_name="X", extract_value=math.nan),
     "[1] SIM, X, nan"),
    (0, dict(quan_analysis_type=3, compound_name="X", q1=1.0, extract_value=5.0,
             extract_tolerance=-0.0), "[0] SIM, X, 5.0 +/- -0.0"),
])
def test_text_forms(open_vesk, index, fields, text):
    a = quan_analysis(open_vesk, index, **fields)
    assert str(a) == repr(a) == text


@pytest.mark.parametrize("fields, description, text", [
    (dict(compound_name="UV 254 nm"), "UV 254 nm", "[4] UV 254 nm"),
    (dict(), None, "[4] None"),
])
def test_analog_description_and_text(open_vesk, fields, description, text):
    a = analog_analysis(open_vesk, 4, **fields)
    assert a.index == 4 and a.description == description
    assert str(a) == repr(a) == text


@pytest.mark.parametrize("detector_type", [None, 0, 2, 3])
def test_analog_properties(open_vesk, detector_type):
    a = analog_analysis(open_vesk, detector_type=detector_type, is_quan_transition=True,
                        supplemental_properties="Channel\u241fA")
    assert points(a) == [(0.5, 10.0), (1.0, 40.0), (1.5, 20.0)]
    assert a.supplemental_properties == {"Channel": "A", "IsQuanTransition": "True"}


@pytest.mark.parametrize("kind", ["quan", "analog"])
def test_the_chromatogram_is_decoded_once_per_analysis(open_vesk, kind):
    function = (L.QuanFunction(CHROMATOGRAM, detector_type=1) if kind == "quan"
                else L.AnalogFunction(CHROMATOGRAM))
    f = open_vesk([L.Measurement([function])])
    get = getattr(f.get_measurement(0), f"get_{kind}_analysis")
    first, second = get(0), get(index=0)
    assert first is not second
    assert first.chromatogram_points is first.chromatogram_points
    first.chromatogram_points.pop()
    assert len(first.chromatogram_points) == 2  # the caller's change stays on that analysis
    assert points(second) == [(0.5, 10.0), (1.0, 40.0), (1.5, 20.0)]
    # both share the measurement's index entry and with it the description's dictionary
    entry = Private(first).function_index
    assert Private(second).function_index is entry
    assert first.supplemental_properties is second.supplemental_properties


@pytest.mark.parametrize("analysis", [quan_analysis, analog_analysis])
def test_a_block_without_segments_gives_no_points(open_vesk, analysis):
    a = analysis(open_vesk, chromatogram=b.chromatogram_block())
    assert a.chromatogram_points == []


@pytest.mark.parametrize("chromatogram, message", [
    (b.spectrum_block(), "Vesk symbol error"),
    (b.chromatogram_block(b.segment(b.SPECTRUM_ZSTD_COMPRESSION, b"")),
     "ChromatogramPointCollection could not be read"),
    (b.chromatogram_block(b.segment(b.CHROMATOGRAM_ZSTD_EFFICIENT_COMPRESSION, v.tiny(10))),
     "Chromatogram compression option is not correct. Value = 10"),
])
@pytest.mark.parametrize("analysis", [quan_analysis, analog_analysis])
def test_errors_of_the_chromatogram_block_reach_the_caller(open_vesk, analysis, chromatogram,
                                                            message):
    with pytest.raises(VeskException) as info:
        analysis(open_vesk, chromatogram=chromatogram)
    assert str(info.value) == message


@pytest.mark.parametrize("bad_offset", [10**9, -10**9])
def test_a_chromatogram_position_outside_the_file_is_refused(open_vesk, bad_offset):
    # The reader leaves its cursor where it was for such a position; decoding there would hand
    # out whatever block follows the last one read (here the second function's chromatogram).
    functions = [L.QuanFunction(L.plain_chromatogram([t], [t]), detector_type=1)
                 for t in (1.0, 2.0, 3.0)]
    good = open_vesk([L.Measurement(functions)])
    entries = Private(good.get_measurement(0)).quan_index_list
    first_measurement = Private(Private(good).jump_table).measurement_index_list[0]
    origin = Private(first_measurement).position + 2
    offsets = [Private(e).position - origin for e in entries[:2]] + [bad_offset]
    block = L.function_index_block(offsets, [r.quan_function(detector_type=1)] * 3)
    f = open_vesk([L.Measurement(functions, index_override=block)])
    m = f.get_measurement(0)
    assert points(m.get_quan_analysis(0)) == [(1.0, 1.0)]
    with pytest.raises(VeskException) as info:
        m.get_quan_analysis(2)
    assert str(info.value) == ("Chromatogram position is outside the file. Value = "
                               + str(origin + bad_offset))
