import pytest

from record_helpers import open_jump_table, position, reader_for
from vesk_data_access._internal._index import VeskInternalConversionOptions
from vesk_data_access.exception import VeskException
from vesk_writer import files as f
from vesk_writer import records as r
from vesk_writer import values as v
from private import Private

DEFAULTS = {
    "desired_analysis_type_id": None, "keep_only_ms1": False, "keep_profile_spectra": False,
    "desired_quan_analysis_type_id": None, "keep_last_ms_function_in_mse": False,
    "mz_accuracy_power": 5, "rt_accuracy_power": 5, "ms_intensity_accuracy_power": 0,
    "dad_intensity_accuracy_power": 0, "analog_intensity_accuracy_power": 0,
    "use_specified_chromatogram_intensity_precision": False,
}


def read_options(make_reader, data, version=(3, 6, 0)):
    reader = reader_for(make_reader, data, version)
    options = Private(VeskInternalConversionOptions).create_instance()
    Private(options).read(reader)
    assert position(reader) == len(data)
    return options


def test_created_options_show_the_class_defaults():
    options = Private(VeskInternalConversionOptions).create_instance()
    for name, default in DEFAULTS.items():
        value = getattr(Private(options), name)
        assert value is default or value == default, name


@pytest.mark.parametrize("version, expected", [
    ((3, 3, 0), True), ((3, 4, 0), True), ((3, 5, 9), True), ((3, 6, 0), False),
])
def test_empty_block_and_the_precision_rule(make_reader, version, expected):
    options = read_options(make_reader, r.conversion_options(), version)
    assert Private(options).use_specified_chromatogram_intensity_precision is expected
    for name, default in DEFAULTS.items():
        if name != "use_specified_chromatogram_intensity_precision":
            assert getattr(Private(options), name) == default


@pytest.mark.parametrize("version, flag", [((3, 4, 0), False), ((3, 6, 0), True)])
def test_stored_precision_flag_overrides_the_rule(make_reader, version, flag):
    options = read_options(make_reader, r.conversion_options(
        use_specified_chromatogram_intensity_precision=flag), version)
    assert Private(options).use_specified_chromatogram_intensity_precision is flag


def test_every_option_and_skipped_ids(make_reader):
    extra = (r.prop(0, v.double(1.0)) + r.prop(12, v.string("x")) + r.prop(55, v.string("a"))
             + r.prop(6, v.tiny(4)))
    options = read_options(make_reader, r.conversion_options(
        desired_analysis_type_id=3, keep_only_ms1=True, keep_profile_spectra=True,
        desired_quan_analysis_type_id=4095, keep_last_ms_function_in_mse=True,
        mz_accuracy_power=7, rt_accuracy_power=6, ms_intensity_accuracy_power=2,
        dad_intensity_accuracy_power=3, analog_intensity_accuracy_power=55, extra=extra))
    p = Private(options)
    assert [getattr(p, n) for n in DEFAULTS] == [3, True, True, 4095, True, 4, 6, 2, 3, 55,
                                                 False]


@pytest.mark.parametrize("body, message", [
    (r.prop(2) + v.boolean(True), "Vesk symbol could not be read"),  # flag ids carry no value
    (r.prop(1, v.mini(1)), "TinyUInt could not be read"),
    (r.prop(4, v.tiny(1)), "MiniUInt could not be read"),
    (r.prop(5, v.tiny(1)), "Boolean could not be read"),
    (r.prop(20, b"\xd0"), "UnpackData: Unknown data type"),
    (v.symbol(r.END_OF_MEASUREMENT_DESCRIPTION), "Vesk symbol error"),
])
def test_option_block_failures(make_reader, body, message):
    data = v.symbol(r.BEGIN_OF_CONVERSION_OPTION) + body + v.symbol(r.END_OF_CONVERSION_OPTION)
    with pytest.raises(VeskException) as info:
        read_options(make_reader, data)
    assert str(info.value) == message


def test_jump_table_keeps_the_options_of_its_file(make_reader):
    table, _ = open_jump_table(make_reader, f.vesk_file(
        (3, 5, 0), options=r.conversion_options(mz_accuracy_power=9)))
    options = table.conversion_options
    assert type(options) is VeskInternalConversionOptions
    assert table.conversion_options is options
    assert Private(options).mz_accuracy_power == 9
    assert Private(options).use_specified_chromatogram_intensity_precision is True
