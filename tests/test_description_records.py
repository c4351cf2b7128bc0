import datetime
import struct

import pytest

from record_helpers import enum_error, position, read_description, reader_for
from vesk_data_access._internal import _description as d
from vesk_data_access._internal._enum import DetectorTypes
from vesk_data_access.common import (CompoundTypes, InstrumentManufacturers, PolarityTypes,
                                     QuanAnalysisTypes, SpectrumTypes, ValueRange)
from vesk_data_access.exception import VeskException
from vesk_writer import records as r
from vesk_writer import values as v
from private import Private

MEASUREMENT_STRINGS = ["sample_name", "sample_id", "acquisition_method_file_name",
                       "original_file_path", "instrument_product_name", "measurement_user_name",
                       "plate_code", "well_code", "source_file_definition"]
MEASUREMENT_OTHERS = ["dilution_factor", "injection_volume", "measurement_date_time",
                      "instrument_manufacturer"]


def read_measurement(make_reader, data):
    return read_description(make_reader, "MeasurementDescription", data)


# ---------------------------------------------------------------- measurement description


def test_measurement_description_with_only_the_hash(make_reader):
    data = r.measurement_description("abc")
    desc, reader = read_measurement(make_reader, data)
    assert Private(desc).hash == "abc"
    for name in MEASUREMENT_STRINGS + MEASUREMENT_OTHERS:
        assert getattr(Private(desc), name) is None, name
    assert Private(desc).supplemental_properties == {}
    assert position(reader) == len(data)


def test_measurement_description_reads_every_field(make_reader):
    ticks = v.ticks_of(datetime.datetime(2024, 5, 6, 7, 8, 9, 123456))
    strings = {name: f"text {i} \u00e9" for i, name in enumerate(MEASUREMENT_STRINGS)}
    data = r.measurement_description("h", dilution_factor=2.5, injection_volume=-0.0,
                                     measurement_date_time=ticks, instrument_manufacturer=7,
                                     supplemental_properties=r.supplemental([("k", "v")]),
                                     **strings)
    desc, reader = read_measurement(make_reader, data)
    for name, text in strings.items():
        assert getattr(Private(desc), name) == text
    assert Private(desc).dilution_factor == 2.5
    assert str(Private(desc).injection_volume) == "-0.0"
    expected_time = Private(make_reader(v.datetime_value(ticks))).read_datetime()
    assert Private(desc).measurement_date_time == expected_time
    assert type(Private(desc).measurement_date_time) is datetime.datetime
    assert Private(desc).instrument_manufacturer is InstrumentManufacturers(7)
    assert Private(desc).supplemental_properties == {"k": "v"}
    assert position(reader) == len(data)


def test_measurement_description_repeated_and_unknown_ids(make_reader):
    extra = (r.prop(1, v.string("second")) + r.prop(0, v.double(1.0)) + r.prop(14, v.int64(5))
             + r.prop(54, v.int32_array([1, 2])) + r.prop(20, v.string("x" * 100)))
    data = r.measurement_description("h", sample_name="first", extra=extra)
    desc, reader = read_measurement(make_reader, data)
    assert Private(desc).sample_name == "second"
    assert Private(desc).sample_id is None
    assert position(reader) == len(data)


@pytest.mark.parametrize("body, error, message", [
    # a bool after the properties ends the loop; the end-marker check then fails
    (r.prop(1, v.string("s")) + v.boolean(True), VeskException, "Vesk symbol could not be read"),
    (v.symbol(r.END_OF_SPECTRUM_DESCRIPTION), VeskException, "Vesk symbol error"),
    (r.prop(4, v.single(1.0)), VeskException, "Double could not be read"),
    (r.prop(12, v.tiny(8)), ValueError, enum_error(InstrumentManufacturers, 8)),
    (r.prop(30, b"\xb5"), VeskException, "UnpackData: Unknown data type"),
])
def test_measurement_description_failures(make_reader, body, error, message):
    data = (v.symbol(r.BEGIN_OF_MEASUREMENT_DESCRIPTION) + v.string("h") + body
            + v.symbol(r.END_OF_MEASUREMENT_DESCRIPTION))
    with pytest.raises(error) as info:
        read_measurement(make_reader, data)
    assert str(info.value) == message


def test_measurement_description_refuses_a_missing_begin_marker(make_reader):
    with pytest.raises(VeskException, match="^Vesk symbol error$"):
        read_measurement(make_reader, v.symbol(r.BEGIN_OF_SPECTRUM_DESCRIPTION) + v.string("h"))


# ---------------------------------------------------------------- supplemental properties

RS, US = r.RECORD_SEPARATOR, r.UNIT_SEPARATOR


@pytest.mark.parametrize("text, expected", [
    ("", []),
    (f"key{US}value", [("key", "value")]),
    (f"a{US}1{RS}b{US}2", [("a", "1"), ("b", "2")]),
    (f"a{US}1{US}2{RS}b{US}2", [("b", "2")]),  # two unit separators: dropped
    (f"plain{RS}b{US}2", [("b", "2")]),  # none: dropped
    (f"a{US}1{RS}", [("a", "1")]),  # the trailing empty record is dropped
    (f"{US}value", [("", "value")]),  # the empty key
    (f"a{US}1{RS}b{US}2{RS}a{US}3", [("a", "3"), ("b", "2")]),  # replaced, first place kept
    (f"\u00e9{US}\u20ac{RS}{RS}x{US}", [("\u00e9", "\u20ac"), ("x", "")]),
])
def test_supplemental_properties(make_reader, text, expected):
    desc, _ = read_measurement(make_reader, r.measurement_description(
        "h", supplemental_properties=text))
    props = Private(desc).supplemental_properties
    assert list(props.items()) == expected
    assert Private(desc).supplemental_properties is props


def test_two_supplemental_properties_add_to_one_dictionary(make_reader):
    extra = r.prop(55, v.string(f"b{US}3{RS}c{US}4"))
    desc, _ = read_measurement(make_reader, r.measurement_description(
        "h", supplemental_properties=f"a{US}1{RS}b{US}2", extra=extra))
    assert list(Private(desc).supplemental_properties.items()) == [
        ("a", "1"), ("b", "3"), ("c", "4")]


def test_each_description_owns_its_dictionary(make_reader):
    first = Private(d.MeasurementDescription).create_instance()
    second = Private(d.MeasurementDescription).create_instance()
    assert Private(first).supplemental_properties == {}
    assert Private(first).supplemental_properties is not Private(second).supplemental_properties


# ---------------------------------------------------------------- function descriptions


def read_function(make_reader, data, version=(3, 6, 0)):
    return read_description(make_reader, "FunctionDescription", data, version)


def test_minimal_qualitative_function(make_reader):
    data = bytes.fromhex("801c3f801d")
    func, reader = read_function(make_reader, data)
    assert Private(func).is_qual is True
    qual = Private(func).qual_description
    assert type(qual) is d.QualDescription
    assert Private(qual).wavelength_arr is None
    assert Private(qual).detector_type is DetectorTypes.NA
    assert Private(qual).unique_acquisition_core_condition_list is None
    assert Private(qual).unique_acquisition_condition_list is None
    assert Private(qual).supplemental_properties == {}
    with pytest.raises(AttributeError, match="_FunctionDescription__quan_description"):
        Private(func).quan_description
    assert position(reader) == len(data)


QUAN_DEFAULTS = {
    "is_quan_transition": None, "collision_energy": None, "compound_name": None, "q1": None,
    "q3": None, "estimated_retention_time": None, "extract_value": None,
    "extract_tolerance": None, "quan_analysis_type": QuanAnalysisTypes.NA,
    "compound_type": CompoundTypes.UNKNOWN, "detector_type": DetectorTypes.NA,
    "polarity_type": PolarityTypes.NA, "concentration": None,
}


@pytest.mark.parametrize("hex_bytes, version", [
    ("801c3e801d", (3, 6, 0)),
    ("801c3e801d", (2, 9, 0)),  # only major 3 has the dropped bool
    ("801c3e3f801d", (3, 5, 0)),
    ("801c3e3e801d", (3, 0, 7)),
])
def test_minimal_quantitative_function(make_reader, hex_bytes, version):
    func, reader = read_function(make_reader, bytes.fromhex(hex_bytes), version)
    assert Private(func).is_qual is False
    quan = Private(func).quan_description
    for name, default in QUAN_DEFAULTS.items():
        assert getattr(Private(quan), name) is default, name
    assert Private(quan).supplemental_properties == {}
    with pytest.raises(AttributeError):
        Private(func).qual_description
    assert position(reader) == len(bytes.fromhex(hex_bytes))


def test_quantitative_function_of_3_5_needs_the_dropped_bool(make_reader):
    with pytest.raises(VeskException, match="^Boolean could not be read$"):
        read_function(make_reader, bytes.fromhex("801c3e801d"), (3, 5, 0))


def test_quantitative_function_reads_every_field(make_reader):
    data = r.quan_function(
        (3, 4), collision_energy=25.0, compound_name="caffeine", q1=195.1, q3=138.0,
        estimated_retention_time=4.5, extract_value=195.09, extract_tolerance=0.5,
        quan_analysis_type=2, compound_type=1, detector_type=1, polarity_type=2,
        concentration=1e-5, extra=r.prop(20, v.double(9.0)))
    quan = Private(read_function(make_reader, data, (3, 4, 0))[0]).quan_description
    assert [getattr(Private(quan), n) for n in ("collision_energy", "compound_name", "q1", "q3",
                                     "estimated_retention_time", "extract_value",
                                     "extract_tolerance", "concentration")] == [
        25.0, "caffeine", 195.1, 138.0, 4.5, 195.09, 0.5, 1e-5]
    assert Private(quan).quan_analysis_type is QuanAnalysisTypes(2)
    assert Private(quan).compound_type is CompoundTypes(1)
    assert Private(quan).detector_type is DetectorTypes.MS
    assert Private(quan).polarity_type is PolarityTypes(2)
    assert Private(quan).is_quan_transition is None


@pytest.mark.parametrize("flag, text, expected", [
    (True, None, {"IsQuanTransition": "True"}),
    (False, None, {"IsQuanTransition": "False"}),
    (True, f"IsQuanTransition{US}no{RS}z{US}1", {"IsQuanTransition": "True", "z": "1"}),
    (None, f"IsQuanTransition{US}no", {"IsQuanTransition": "no"}),
])
def test_is_quan_transition_entry(make_reader, flag, text, expected):
    data = r.quan_function(is_quan_transition=flag, supplemental_properties=text)
    quan = Private(read_function(make_reader, data)[0]).quan_description
    assert Private(quan).supplemental_properties == expected
    assert Private(quan).is_quan_transition is flag


def test_qualitative_function_fields(make_reader):
    data = r.qual_function(wavelength_arr=[190.0, 190.5, 0.1], detector_type=2,
                           supplemental_properties=f"a{US}b",
                           extra=r.prop(20, v.double(1.0)))
    qual = Private(read_function(make_reader, data)[0]).qual_description
    assert Private(qual).wavelength_arr == [190.0, 190.5, struct.unpack("<f", struct.pack(
        "<f", 0.1))[0]]
    assert Private(qual).wavelength_arr is Private(qual).wavelength_arr
    assert Private(qual).detector_type is DetectorTypes.DAD
    assert Private(qual).supplemental_properties == {"a": "b"}


@pytest.mark.parametrize("body, error, message", [
    (b"\x05", VeskException, "Boolean could not be read"),
    (v.boolean(True) + r.prop(2, v.tiny(4)), ValueError, enum_error(DetectorTypes, 4)),
    (v.boolean(True) + r.prop(3, v.single(1.0)), VeskException, "Int32 could not be read"),
    (v.boolean(True) + r.prop(1, v.int32_array([1])), VeskException,
     "Collection could not be read"),
    (v.boolean(False) + r.prop(13, v.tiny(1)), VeskException, "Boolean could not be read"),
    (v.boolean(False) + r.prop(1, v.double(1.0)) + v.double(2.0), VeskException,
     "Vesk symbol could not be read"),
])
def test_function_description_failures(make_reader, body, error, message):
    data = (v.symbol(r.BEGIN_OF_FUNCTION_DESCRIPTION) + body
            + v.symbol(r.END_OF_FUNCTION_DESCRIPTION))
    with pytest.raises(error) as info:
        read_function(make_reader, data)
    assert str(info.value) == message


def test_function_description_fields_before_reading():
    func = Private(d.FunctionDescription).create_instance()
    for name in ("is_qual", "qual_description", "quan_description"):
        with pytest.raises(AttributeError, match=f"_FunctionDescription__{name}"):
            getattr(Private(func), name)


def test_quantitative_read_needs_the_reader_version(make_reader):
    with pytest.raises(AttributeError, match="_QepFileReader__major_version"):
        read_function(make_reader, bytes.fromhex("801c3e801d"), None)


# ---------------------------------------------------------------- spectrum description


def read_spectrum(make_reader, data, version=(3, 6, 0), index=0):
    return read_description(make_reader, "InternalSpectrumDescription", data, version, index)


def test_empty_spectrum_description_gives_the_class_defaults(make_reader):
    data = r.spectrum_description()
    desc, reader = read_spectrum(make_reader, data, index=17)
    assert Private(desc).index == 17
    for name in ("cone_voltage", "acquisition_condition_index", "current_total_ion",
                 "base_peak_mz", "base_peak_intensity"):
        value = getattr(Private(desc), name)
        assert type(value) is int and value == 0, name
    for name in ("precursor_index", "ms_level", "retention_time", "collision_energy",
                 "precursor_value", "product_indices", "precursor_range", "mass_range",
                 "is_profile_spectrum_measured", "acquisition_condition"):
        assert getattr(Private(desc), name) is None, name
    assert Private(desc).polarity is PolarityTypes.NA
    assert Private(desc).spectrum_type is SpectrumTypes.NA
    assert Private(desc).has_total_ion_base_peak is False
    assert Private(desc).supplemental_properties == {}
    assert position(reader) == len(data)


def test_spectrum_description_reads_every_property(make_reader):
    data = r.spectrum_description(
        cone_voltage=0.0, precursor_index=-3, ms_level=65535, retention_time=1.25,
        collision_energy=30.0, precursor_value=445.12, product_indices=[4, -1, 7],
        polarity=1, spectrum_type=2, precursor_range=(446.0, 444.0), mass_range=(50.0, 1000.0),
        is_profile_spectrum_measured=True, acquisition_condition_index=-2,
        supplemental_properties=f"ConeVoltage{US}30",
        extra=r.prop(0, v.string("skipped")) + r.prop(3, v.uint16(2)))
    desc, reader = read_spectrum(make_reader, data)
    cone = Private(desc).cone_voltage
    assert type(cone) is float and cone == 0.0
    assert Private(desc).precursor_index == -3
    assert Private(desc).ms_level == 2  # the repeated id wins
    assert (Private(desc).retention_time, Private(desc).collision_energy,
            Private(desc).precursor_value) == (1.25, 30.0, 445.12)
    assert Private(desc).product_indices == [4, -1, 7]
    assert Private(desc).product_indices is Private(desc).product_indices
    assert Private(desc).polarity is PolarityTypes(1)
    assert Private(desc).spectrum_type is SpectrumTypes(2)
    rng = Private(desc).precursor_range
    assert type(rng) is ValueRange and (rng.min, rng.max) == (444.0, 446.0)
    assert Private(desc).mass_range == ValueRange(50.0, 1000.0)
    assert Private(desc).is_profile_spectrum_measured is True
    assert Private(desc).acquisition_condition_index == -2
    assert Private(desc).supplemental_properties == {"ConeVoltage": "30"}
    assert position(reader) == len(data)


@pytest.mark.parametrize("version, wide", [
    ((3, 2, 9), False), ((3, 0, 0), False), ((2, 7, 0), False),
    ((3, 3, 0), True), ((3, 6, 65535), True),
])
def test_spectrum_trailer_width_follows_the_version(make_reader, version, wide):
    values = (1234.5, 445.1, 0.1)
    data = r.spectrum_description(values, wide=wide)
    desc, reader = read_spectrum(make_reader, data, version)
    expected = values if wide else tuple(struct.unpack("<3f", struct.pack("<3f", *values)))
    assert (Private(desc).current_total_ion, Private(desc).base_peak_mz,
            Private(desc).base_peak_intensity) == expected
    assert Private(desc).has_total_ion_base_peak is True
    assert position(reader) == len(data)
    assert len(data) - len(r.spectrum_description()) == (27 if wide else 15)


@pytest.mark.parametrize("version, wide, message", [
    ((3, 3, 0), False, "Double could not be read"),
    ((3, 2, 0), True, "Single could not be read"),
])
def test_spectrum_trailer_of_the_other_width_fails(make_reader, version, wide, message):
    with pytest.raises(VeskException, match=f"^{message}$"):
        read_spectrum(make_reader, r.spectrum_description((1.0, 2.0, 3.0), wide=wide), version)


@pytest.mark.parametrize("body, error, message", [
    (r.prop(1, v.int32(1)) + v.boolean(False), VeskException, "Double could not be read"),
    (r.prop(8, v.tiny(4)) + v.boolean(False), ValueError, enum_error(PolarityTypes, 4)),
    (v.double(1.0), VeskException, "Boolean could not be read"),
])
def test_spectrum_description_failures(make_reader, body, error, message):
    data = (v.symbol(r.BEGIN_OF_SPECTRUM_DESCRIPTION) + body
            + v.symbol(r.END_OF_SPECTRUM_DESCRIPTION))
    with pytest.raises(error) as info:
        read_spectrum(make_reader, data)
    assert str(info.value) == message


SPECTRUM_FIELDS = ("cone_voltage", "precursor_index", "ms_level", "retention_time",
                   "collision_energy", "precursor_value", "product_indices", "polarity",
                   "spectrum_type", "precursor_range", "mass_range",
                   "is_profile_spectrum_measured", "acquisition_condition_index",
                   "has_total_ion_base_peak", "current_total_ion", "base_peak_mz",
                   "base_peak_intensity", "supplemental_properties")
FULL_SPECTRUM = r.spectrum_description(
    (1.5, 2.5, 3.5), cone_voltage=4.0, precursor_index=-3, ms_level=2, retention_time=1.25,
    collision_energy=30.0, precursor_value=445.12, product_indices=[4, -1], polarity=1,
    spectrum_type=2, precursor_range=(446.0, 444.0), mass_range=(50.0, 1000.0),
    is_profile_spectrum_measured=True, acquisition_condition_index=-2,
    supplemental_properties=f"k{US}v", extra=r.prop(0, v.string("skipped")))
ODD_SPECTRA = [
    # A lead byte of the wrong kind, a boolean's unused codes, an enumeration value too large
    # and property ids beyond the tiny range.
    v.symbol(r.BEGIN_OF_SPECTRUM_DESCRIPTION) + r.prop(1, v.int32(1)) + v.boolean(False),
    v.symbol(r.BEGIN_OF_SPECTRUM_DESCRIPTION) + r.prop(3, v.int32(1)) + v.boolean(False),
    v.symbol(r.BEGIN_OF_SPECTRUM_DESCRIPTION) + b"\x3c",
    v.symbol(r.BEGIN_OF_SPECTRUM_DESCRIPTION) + r.prop(8, v.tiny(4)) + v.boolean(False),
    v.symbol(r.BEGIN_OF_SPECTRUM_DESCRIPTION) + r.prop(9, v.tiny(63)) + v.boolean(False),
    v.symbol(r.BEGIN_OF_SPECTRUM_DESCRIPTION) + b"\x3b\x3e",
    v.symbol(r.END_OF_SPECTRUM_DESCRIPTION) + v.boolean(False),
]


@pytest.mark.parametrize("version", [(3, 6, 0), (3, 2, 0)])
def test_spectrum_description_reads_alike_in_a_block(make_reader, version):
    # Inside a decompressed block the values are decoded from the block's bytes; every record,
    # cut short at every length or odd, must come out as it does in a file's window.
    def outcome(data, in_block):
        reader = reader_for(make_reader, v.compressed(data) if in_block else data, version)
        if in_block:
            Private(reader).set_decompressed_buffer()
        desc = Private(d.InternalSpectrumDescription).create_instance(0)
        try:
            Private(desc).read(reader)
            result = tuple(repr(getattr(Private(desc), f)) for f in SPECTRUM_FIELDS)
        except Exception as e:
            result = (type(e), str(e))
        return result, Private(reader).local_position

    cases = [FULL_SPECTRUM[:n] for n in range(len(FULL_SPECTRUM) + 1)] + ODD_SPECTRA
    for data in cases:
        assert outcome(data, True) == outcome(data, False), data.hex()


def test_spectrum_acquisition_condition_link_is_writable(make_reader):
    first, _ = read_spectrum(make_reader, r.spectrum_description())
    second, _ = read_spectrum(make_reader, r.spectrum_description())
    marker = object()
    Private(first).acquisition_condition = marker
    assert Private(first).acquisition_condition is marker
    assert Private(second).acquisition_condition is None
    assert Private(first).supplemental_properties is not Private(second).supplemental_properties
    with pytest.raises(AttributeError):
        Private(first).retention_time = 1.0
