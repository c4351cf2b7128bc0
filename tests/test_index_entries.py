import random
import struct

import pytest

from record_helpers import position, reader_for
from vesk_data_access._internal import _description, _index
from vesk_data_access.exception import VeskException
from vesk_writer import records as r
from vesk_writer import values as v
from private import Private


def test_measurement_entries_consume_exactly_their_own_bytes(make_reader):
    first = r.measurement_index_entry(-5, r.measurement_description("a", sample_name="one"))
    second = r.measurement_index_entry(2**62, r.measurement_description("b"))
    reader = reader_for(make_reader, first + second)
    a = Private(_index.MeasurementIndex).create_instance(reader)
    assert position(reader) == len(first)
    b = Private(_index.MeasurementIndex).create_instance(reader)
    assert position(reader) == len(first) + len(second)
    assert (Private(a).position, Private(b).position) == (-5, 2**62)
    assert Private(a).reader is reader and Private(b).reader is reader
    desc = Private(a).measurement_description
    assert type(desc) is _description.MeasurementDescription
    assert Private(desc).sample_name == "one"
    assert Private(a).measurement_description is desc


def test_measurement_entry_reads_again_from_its_own_reader(make_reader):
    entry_bytes = r.measurement_index_entry(1, r.measurement_description("a"))
    data = entry_bytes + r.measurement_index_entry(2, r.measurement_description("b"))
    reader = reader_for(make_reader, data)
    entry = Private(_index.MeasurementIndex).create_instance(reader)
    Private(entry).read()  # no reader argument: the stored one
    assert Private(entry).position == 2
    assert Private(Private(entry).measurement_description).hash == "b"


def test_measurement_entry_needs_an_int64(make_reader):
    reader = reader_for(make_reader, v.int32(1) + r.measurement_description())
    with pytest.raises(VeskException, match="^Int64 could not be read$"):
        Private(_index.MeasurementIndex).create_instance(reader)


@pytest.mark.parametrize("stored", [0, -1, 10**15])
def test_function_entry_only_stores_its_position(make_reader, stored):
    data = r.qual_function(detector_type=1)
    reader = reader_for(make_reader, data)
    entry = Private(_index.FunctionIndex).create_instance(reader, stored)
    assert Private(entry).position == stored
    assert Private(entry).reader is reader
    desc = Private(entry).function_description
    assert type(desc) is _description.FunctionDescription
    assert Private(desc).is_qual is True
    assert position(reader) == len(data)


def test_spectrum_entry_and_its_profile_position(make_reader):
    data = r.spectrum_description(retention_time=2.0) + r.spectrum_description(retention_time=3.0)
    reader = reader_for(make_reader, data)
    entries = [Private(_index.SpectrumIndex).create_instance(reader, 100 * i, i)
               for i in range(2)]
    assert position(reader) == len(data)
    descs = [Private(e).spectrum_description for e in entries]
    assert [Private(d).index for d in descs] == [0, 1]
    assert [Private(d).retention_time for d in descs] == [2.0, 3.0]
    assert [Private(e).position for e in entries] == [0, 100]
    assert [Private(e).profile_position for e in entries] == [0, 0]
    Private(entries[1]).set_profile_position(4242)
    assert Private(entries[1]).profile_position == 4242
    assert Private(entries[0]).profile_position == 0


def test_a_failed_description_fails_the_entry(make_reader):
    reader = reader_for(make_reader,
                        r.spectrum_description()[:-2] + v.symbol(r.BEGIN_OF_SPECTRUM_DESCRIPTION))
    with pytest.raises(VeskException, match="^Vesk symbol error$"):
        Private(_index.SpectrumIndex).create_instance(reader, 0, 0)


_RECORDS = [
    r.qual_function(wavelength_arr=[1.0, 2.0], detector_type=1,
                    core_conditions=[r.core_condition(ms_level=1, vendor=r.vendor_condition(
                        type=1, scan_info_string="x"), triple_q=r.triple_q_condition(
                        q1_range=(1.0, 2.0)))],
                    conditions=[r.condition(core_index=0, product_indices=[1, 2]),
                                r.condition(core_index=-1)],
                    supplemental_properties=r.supplemental([("k", "v")])),
    r.quan_function((3, 4), compound_name="c", q1=1.0, is_quan_transition=True),
    r.spectrum_description((1.0, 2.0, 3.0), ms_level=2, product_indices=[3],
                           mass_range=(1.0, 2.0), supplemental_properties="a\u241fb"),
]
_EXPECTED_ERRORS = (VeskException, ValueError, IndexError, UnicodeDecodeError, struct.error)


@pytest.mark.parametrize("which", range(len(_RECORDS)))
def test_damaged_records_raise_exceptions(make_reader, which):
    """Random byte changes and cuts of valid records end in an exception, never a crash."""
    rng = random.Random(which)
    for _ in range(300):
        data = bytearray(_RECORDS[which])
        for _ in range(rng.randint(1, 3)):
            at = rng.randrange(len(data))
            if rng.random() < 0.7:
                data[at] = rng.randrange(256)
            else:
                del data[at:at + rng.randint(1, 6)]
        reader = reader_for(make_reader, bytes(data), (3, 4, 0))
        try:
            if which < 2:
                entry = Private(_index.FunctionIndex).create_instance(reader, 0)
                desc = Private(entry).function_description
                if Private(desc).is_qual:
                    qual = Private(desc).qual_description
                    for name in ("unique_acquisition_core_condition_list",
                                 "unique_acquisition_condition_list"):
                        records = getattr(Private(qual), name) or []
                        for x in records:
                            hash(x)
                            assert x != records[0] or x == records[0]
            else:
                Private(_index.SpectrumIndex).create_instance(reader, 0, 0)
        except _EXPECTED_ERRORS:
            pass
