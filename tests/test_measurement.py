"""Measurements of whole files: the function index block, the filing of functions into the
four kinds, the analysis getters, the metadata properties and the text form."""

import datetime

import pytest

from vesk_data_access.common import InstrumentManufacturers
from vesk_data_access.exception import VeskException
from vesk_data_access.zstd import ZstdError
from vesk_writer import files as f
from vesk_writer import layout as L
from vesk_writer import records as r
from vesk_writer import values as v
from private import Private

CHROMATOGRAM = L.plain_chromatogram([0.5, 1.0], [10.0, 20.0])
SPECTRUM = L.Spectrum(L.plain_spectrum([100.0], [5.0]), retention_time=1.0, ms_level=1)
KINDS = ("qual", "dad", "quan", "analog")


def counts(m):
    return tuple(getattr(m, f"get_{kind}_analysis_count")() for kind in KINDS)


def function_positions(m, kind):
    return [Private(e).position for e in getattr(Private(m), f"{kind}_index_list")]


def block_position(f, index=0):
    entry = Private(Private(f).jump_table).measurement_index_list[index]
    return Private(entry).position


@pytest.mark.parametrize("function, kind", [
    (L.QualFunction([SPECTRUM]), "qual"),
    (L.QualFunction([SPECTRUM], detector_type=2), "dad"),
    (L.QualFunction([SPECTRUM], detector_type=3), "dad"),
    (L.QualFunction([SPECTRUM], detector_type=0), "dad"),
    (L.QualFunction([SPECTRUM], detector_type=None), "dad"),
    (L.QuanFunction(CHROMATOGRAM, detector_type=1), "quan"),
    (L.QuanFunction(CHROMATOGRAM, detector_type=2), "analog"),
    (L.QuanFunction(CHROMATOGRAM, detector_type=3), "analog"),
    (L.QuanFunction(CHROMATOGRAM), "analog"),
])
def test_each_function_is_filed_by_its_kind_and_detector_type(open_vesk, function, kind):
    m = open_vesk([L.Measurement([function])]).get_measurement(0)
    assert counts(m) == tuple(int(k == kind) for k in KINDS)


def test_functions_keep_their_block_order_within_each_kind(open_vesk):
    f = open_vesk([L.Measurement([
        L.QuanFunction(CHROMATOGRAM, detector_type=1, compound_name="first"),
        L.QualFunction([SPECTRUM]),
        L.AnalogFunction(CHROMATOGRAM, compound_name="trace"),
        L.QuanFunction(CHROMATOGRAM, detector_type=1, compound_name="third"),
    ])])
    m = f.get_measurement(0)
    assert counts(m) == (1, 0, 2, 1)
    assert m.get_quan_analysis(0).compound_name == "first"
    assert m.get_quan_analysis(1).compound_name == "third"
    assert m.get_analog_analysis(0).description == "trace"
    [first, third] = function_positions(m, "quan")
    [qual] = function_positions(m, "qual")
    [analog] = function_positions(m, "analog")
    # the writer lays each function's data out in block order
    assert first < qual < analog < third < block_position(f)


def test_offsets_count_from_the_byte_after_the_begin_marker(open_vesk):
    descriptions = [r.quan_function(detector_type=1), r.quan_function(detector_type=1)]
    # more offsets than functions: the extra one plays no part
    block = L.function_index_block([0, -2, 99], descriptions)
    f = open_vesk([L.Measurement(index_override=block)])
    m = f.get_measurement(0)
    origin = block_position(f) + 2
    assert function_positions(m, "quan") == [origin, origin - 2]


BEGIN_BLOCK = v.symbol(L.BEGIN_OF_FUNCTION_INDEX_BLOCK)


@pytest.mark.parametrize("block, error, message", [
    (L.function_index_block([], [r.quan_function(detector_type=1)]), VeskException,
     "Function offset array is shorter than the function count. Value = 0"),
    (v.symbol(r.BEGIN_OF_FUNCTION_DESCRIPTION) + L.function_index_block([], [])[2:], VeskException,
     "Vesk symbol error"),
    (b"\x00" + L.function_index_block([], [])[1:], VeskException,
     "Vesk symbol could not be read"),
    (L.function_index_block([], [], end=v.symbol(r.END_OF_FUNCTION_DESCRIPTION)), VeskException,
     "Vesk symbol error"),
    (BEGIN_BLOCK + v.int32(0), VeskException, "UInt16/UInt32 could not be read"),
    (BEGIN_BLOCK + v.uint16(0) + v.int32_array([]), VeskException,
     "Collection could not be read"),
    (BEGIN_BLOCK + v.uint16(0) + v.int64_array([]) + v.uint32(0), VeskException,
     "Int32 could not be read"),
    (BEGIN_BLOCK + v.uint16(0) + v.int64_array([]) + v.int32(4) + b"\0" * 4, ZstdError, None),
    # a damaged function description inside the frame
    (L.function_index_block(
        [0], [r.quan_function(detector_type=1)[:-2] + v.symbol(L.END_OF_FUNCTION_INDEX_BLOCK)]),
     VeskException, "Vesk symbol error"),
])
def test_damaged_function_index_blocks(open_vesk, block, error, message):
    f = open_vesk([L.Measurement(index_override=block)])
    with pytest.raises(error) as info:
        f.get_measurement(0)
    if message is not None:
        assert str(info.value) == message


def test_a_block_without_functions_refuses_every_getter(open_vesk):
    m = open_vesk([L.Measurement(index_override=L.function_index_block([], []))]).get_measurement(0)
    assert counts(m) == (0, 0, 0, 0)
    for kind in KINDS:
        for index in (-1, 0):
            with pytest.raises(Exception) as info:
                getattr(m, f"get_{kind}_analysis")(index)
            assert type(info.value) is Exception and str(info.value) == "Index out of range"


def test_getters_refuse_indices_outside_their_kind(open_vesk):
    f = open_vesk([L.Measurement([
        L.QualFunction([SPECTRUM]), L.QualFunction([SPECTRUM], detector_type=2),
        L.QuanFunction(CHROMATOGRAM, detector_type=1), L.AnalogFunction(CHROMATOGRAM)])])
    m = f.get_measurement(0)
    for kind in KINDS:
        get = getattr(m, f"get_{kind}_analysis")
        for index in (-1, 1):
            with pytest.raises(Exception) as info:
                get(index=index)
            assert type(info.value) is Exception and str(info.value) == "Index out of range"
    assert m.get_quan_analysis(0).index == 0
    a, b = m.get_quan_analysis(0), m.get_quan_analysis(0)
    assert a is not b and Private(a).function_index is Private(b).function_index


def test_each_getter_hands_its_function_to_the_analysis_class(open_vesk):
    from vesk_data_access import qual, quan

    f = open_vesk([L.Measurement([
        L.QualFunction([SPECTRUM]), L.DadFunction([L.Spectrum(L.dad_spectrum([1.0]),
                                                              retention_time=1.0)],
                                                  wavelength_arr=[254.0]),
        L.QuanFunction(CHROMATOGRAM, detector_type=1), L.AnalogFunction(CHROMATOGRAM)])])
    m = f.get_measurement(0)
    classes = (qual.QualAnalysis, qual.DADAnalysis, quan.QuanAnalysis, quan.AnalogAnalysis)
    for kind, cls in zip(KINDS, classes):
        assert type(getattr(m, f"get_{kind}_analysis")(0)) is cls


MEASUREMENT_FIELDS = dict(
    sample_name="Blank 01", sample_id="B-17", acquisition_method_file_name="method.m",
    dilution_factor=2.5, injection_volume=10.0, original_file_path="C:\\data\\run.raw",
    instrument_product_name="Q Exactive", measurement_user_name="lab", plate_code="P1",
    well_code="A3", measurement_date_time=v.ticks_of(datetime.datetime(2024, 5, 17, 9, 30)),
    instrument_manufacturer=6, source_file_definition="raw")


def test_metadata_properties(open_vesk):
    f = open_vesk([L.Measurement(hash="9f2c", supplemental_properties="Operator\u241fAnn",
                                 **MEASUREMENT_FIELDS), L.Measurement()])
    m = f.get_measurement(0)
    assert m.index == 0 and m.hash == "9f2c"
    for name, value in MEASUREMENT_FIELDS.items():
        if name not in ("measurement_date_time", "instrument_manufacturer"):
            assert getattr(m, name) == value, name
    assert m.measurement_date_time == datetime.datetime(2024, 5, 17, 9, 30)
    assert m.instrument_manufacturer is InstrumentManufacturers.THERMOFISHER
    assert m.supplemental_properties == {"Operator": "Ann"}

    empty = f.get_measurement(1)
    assert empty.index == 1 and empty.hash == "hash"
    assert [getattr(empty, name) for name in MEASUREMENT_FIELDS] == [None] * len(MEASUREMENT_FIELDS)
    assert empty.supplemental_properties == {}


def test_measurements_of_one_index_share_the_description(open_vesk):
    f = open_vesk([L.Measurement(supplemental_properties="k\u241fv")])
    first, second = f.get_measurement(0), f.get_measurement(0)
    assert first is not second
    assert first.supplemental_properties is second.supplemental_properties
    first.supplemental_properties["added"] = "yes"
    assert f.get_measurement(0).supplemental_properties == {"k": "v", "added": "yes"}
    assert first.measurement_date_time is None


@pytest.mark.parametrize("fields, start", [
    (dict(sample_name="S1", sample_id="42"), "[Sample Name] S1, [Sample ID] 42, "),
    (dict(sample_name="", sample_id="42"), "[Sample ID] 42, "),
    (dict(sample_name="S1", sample_id=""), "[Sample Name] S1, "),
    (dict(), ""),
])
def test_text_form(open_vesk, fields, start):
    # counts written in the order Qual, Quan, DAD, Analog
    functions = ([L.QualFunction([SPECTRUM])] + [L.AnalogFunction(CHROMATOGRAM)] * 3
                 + [L.QuanFunction(CHROMATOGRAM, detector_type=1)] * 2)
    m = open_vesk([L.Measurement(functions, **fields)]).get_measurement(0)
    assert str(m) == repr(m) == start + "[#Qual] 1, [#Quan] 2, [#DAD] 0, [#Analog] 3"


@pytest.mark.parametrize("bad_position", [10**9, -1])
def test_a_block_position_outside_the_file_is_refused(write_file, bad_position):
    # The reader does not move to such a position; reading at its cursor would take the block
    # that follows the last one read (here the second measurement's) for this measurement's.
    from vesk_data_access.access import VeskFile

    second = L.Measurement(index_override=L.function_index_block(
        [-10**6], [r.quan_function(detector_type=1, compound_name="second")]))
    data = L.build_file([L.Measurement(), second])
    vesk = VeskFile(str(write_file(data)))
    table = Private(vesk).jump_table
    start, end = L.body_start(), Private(table).measurement_index_position
    entries = [r.measurement_index_entry(Private(e).position)
               for e in Private(table).measurement_index_list]
    entries.append(r.measurement_index_entry(bad_position))
    damaged = VeskFile(str(write_file(f.vesk_file(entries=entries, filler=data[start:end]))))
    assert counts(damaged.get_measurement(0)) == (0, 0, 0, 0)
    with pytest.raises(VeskException) as info:
        damaged.get_measurement(2)
    assert str(info.value) == ("Function index block position is outside the file. Value = "
                               + str(bad_position))
