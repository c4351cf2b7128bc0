import pytest

from record_helpers import enum_error, fold, h, position, read_description, reader_for
from vesk_data_access._internal import _description as d
from vesk_data_access._internal._enum import (TripleQScanTypes,
                                              VendorSpecificAdditionalConditionTypes)
from vesk_data_access.common import PolarityTypes, SpectrumTypes, ValueRange
from vesk_data_access.exception import VeskException
from vesk_writer import records as r
from vesk_writer import values as v
from private import Private

NAN = float("nan")


def read_condition(make_reader, class_name, data):
    """One condition record; the two outer kinds are read by their creation."""
    cls = getattr(d, class_name)
    reader = reader_for(make_reader, data)
    if class_name in ("InternalAcquisitionCondition", "InternalAcquisitionCoreCondition"):
        record = Private(cls).create_instance(reader)
    else:
        record = Private(cls).create_instance()
        Private(record).read(reader)
    assert position(reader) == len(data)
    return record


def vendor(make_reader, **fields):
    return read_condition(make_reader, "VendorSpecificAdditionalCondition",
                          r.vendor_condition(**fields))


def triple_q(make_reader, **fields):
    return read_condition(make_reader, "TripleQScanCondition", r.triple_q_condition(**fields))


def core(make_reader, **fields):
    return read_condition(make_reader, "InternalAcquisitionCoreCondition",
                          r.core_condition(**fields))


def condition(make_reader, **fields):
    return read_condition(make_reader, "InternalAcquisitionCondition", r.condition(**fields))


# ---------------------------------------------------------------- reading


def test_condition_records_read_their_fields(make_reader):
    nested_vendor = r.vendor_condition(type=4, original_id=-7, cone_voltage=35.0,
                                       scan_info_string="MS1", extra=r.prop(55, v.string("x")))
    nested_q = r.triple_q_condition(type=2, target_mz=100.5, q1_range=(200.0, 100.0),
                                    q3_range=(1.0, 2.0))
    c = core(make_reader, ms_level=2, collision_energy=20.0, polarity=2, mass_range=(900.0, 50.0),
             original_measured_spectrum_type=1, vendor=nested_vendor, triple_q=nested_q)
    assert Private(c).ms_level == 2
    assert Private(c).collision_energy == 20.0
    assert Private(c).polarity is PolarityTypes(2)
    assert Private(c).mass_range == ValueRange(50.0, 900.0)
    assert Private(c).original_measured_spectrum_type is SpectrumTypes(1)
    vend = Private(c).vendor_specific_additional_condition
    assert Private(c).vendor_specific_additional_condition is vend
    assert type(vend) is d.VendorSpecificAdditionalCondition
    assert Private(vend).type is VendorSpecificAdditionalConditionTypes(4)
    assert (Private(vend).original_id, Private(vend).cone_voltage,
            Private(vend).scan_info_string) == (-7, 35.0, "MS1")
    q = Private(c).triple_q_scan_condition
    assert Private(q).type is TripleQScanTypes.NEUTRAL_LOSS
    assert Private(q).target_mz == 100.5
    assert (Private(q).q1_range.min, Private(q).q1_range.max) == (100.0, 200.0)
    assert Private(q).q3_range == ValueRange(1.0, 2.0)

    a = condition(make_reader, core_index=3, precursor_value=445.0, precursor_range=(445.5, 444.5),
                  product_indices=[1, 2], extra=r.prop(9, v.double(1.0)))
    assert Private(a).internal_acquisition_core_condition_index == 3
    assert Private(a).precursor_value == 445.0
    assert Private(a).precursor_range == ValueRange(444.5, 445.5)
    assert Private(a).product_indices == [1, 2]
    assert Private(a).internal_acquisition_core_condition is None


def test_condition_records_defaults(make_reader):
    c = core(make_reader)
    assert [getattr(Private(c), n) for n in ("ms_level", "collision_energy", "mass_range",
                                  "vendor_specific_additional_condition",
                                  "triple_q_scan_condition")] == [None] * 5
    assert Private(c).polarity is PolarityTypes.NA
    assert Private(c).original_measured_spectrum_type is SpectrumTypes.NA
    a = condition(make_reader)
    assert Private(a).internal_acquisition_core_condition_index == 0
    assert type(Private(a).internal_acquisition_core_condition_index) is int
    for name in ("type", "original_id", "cone_voltage", "scan_info_string"):
        assert getattr(Private(vendor(make_reader)), name) is None
    for name in ("type", "target_mz", "q1_range", "q3_range"):
        assert getattr(Private(triple_q(make_reader)), name) is None


def test_repeated_nested_condition_keeps_the_second(make_reader):
    c = core(make_reader, vendor=r.vendor_condition(original_id=1),
             extra=r.prop(6, r.vendor_condition(original_id=2)))
    assert Private(Private(c).vendor_specific_additional_condition).original_id == 2


@pytest.mark.parametrize("class_name, data, error, message", [
    ("VendorSpecificAdditionalCondition", r.vendor_condition(type=5), ValueError,
     enum_error(VendorSpecificAdditionalConditionTypes, 5)),
    ("TripleQScanCondition", r.triple_q_condition(extra=r.prop(2, v.single(1.0))), VeskException,
     "Double could not be read"),
    ("InternalAcquisitionCoreCondition", r.core_condition(extra=r.prop(1, v.int32(1))),
     VeskException, "UInt16 could not be read"),
    ("InternalAcquisitionCoreCondition", r.core_condition(vendor=r.core_condition()),
     VeskException, "Vesk symbol error"),
    ("InternalAcquisitionCondition", r.condition(extra=r.prop(4, v.int64_array([1]))),
     VeskException, "Collection could not be read"),
    ("InternalAcquisitionCondition", r.vendor_condition(), VeskException, "Vesk symbol error"),
])
def test_condition_record_failures(make_reader, class_name, data, error, message):
    with pytest.raises(error) as info:
        read_condition(make_reader, class_name, data)
    assert str(info.value) == message


# ---------------------------------------------------------------- hash and equality


def test_hash_of_records_holding_only_defaults(make_reader):
    assert vendor(make_reader).__hash__() == 31 ** 3
    assert triple_q(make_reader).__hash__() == 31 ** 4
    assert condition(make_reader).__hash__() == 31 ** 5
    assert condition(make_reader, core_index=2).__hash__() == 31 ** 5 + 2 * 31 ** 4
    assert hash(condition(make_reader, core_index=2)) == 31 ** 5 + 2 * 31 ** 4
    assert core(make_reader).__hash__() == fold(0, hash(PolarityTypes.NA), 0, 0,
                                                 hash(SpectrumTypes.NA), 0, 0)


def test_hash_folds_every_field_in_class_order(make_reader):
    vend = vendor(make_reader, type=1, original_id=9, cone_voltage=0.5, scan_info_string="s")
    assert vend.__hash__() == fold(hash(VendorSpecificAdditionalConditionTypes(1)), 9, hash(0.5))
    q = triple_q(make_reader, type=0, target_mz=1.5, q1_range=(2.0, 1.0), q3_range=(3.0, 4.0))
    assert q.__hash__() == fold(hash(TripleQScanTypes(0)), hash(1.5), hash(ValueRange(1.0, 2.0)),
                                hash(ValueRange(3.0, 4.0)))
    c = core(make_reader, ms_level=2, collision_energy=0.25, polarity=1, mass_range=(1.0, 2.0),
             original_measured_spectrum_type=2, vendor=r.vendor_condition(original_id=3),
             triple_q=r.triple_q_condition(target_mz=7.0))
    expected = fold(2, hash(PolarityTypes(1)), hash(0.25), hash(ValueRange(1.0, 2.0)),
                    hash(SpectrumTypes(2)), hash(Private(c).vendor_specific_additional_condition),
                    hash(Private(c).triple_q_scan_condition))
    assert c.__hash__() == expected
    assert hash(c) == hash(expected)  # beyond the 64-bit range: reduced as any int
    a = condition(make_reader, core_index=-1, precursor_value=2.5, precursor_range=(1.0, 3.0),
                  product_indices=[5, 6])
    assert a.__hash__() == fold(-1, hash(2.5), hash(ValueRange(1.0, 3.0)), hash((5, 6)), 0)


def test_vendor_conditions_ignore_the_scan_info_string(make_reader):
    a = vendor(make_reader, type=0, scan_info_string="one")
    b = vendor(make_reader, type=0, scan_info_string="two")
    assert a == b and not a != b
    assert hash(a) == hash(b)
    assert a != vendor(make_reader, type=0, original_id=1)


def test_equality_with_other_classes_is_false(make_reader):
    a, c = condition(make_reader), core(make_reader)
    assert (a == c) is False and (c == a) is False
    assert (a == None) is False  # noqa: E711
    assert (vendor(make_reader) == triple_q(make_reader)) is False
    assert a.__eq__(1) is False


def test_default_core_conditions_are_equal(make_reader):
    first, second = core(make_reader), core(make_reader)
    assert first == second and hash(first) == hash(second)
    assert first != core(make_reader, polarity=1)
    assert first != core(make_reader, vendor=r.vendor_condition())


@pytest.mark.parametrize("make", [
    lambda mr: vendor(mr, cone_voltage=NAN),
    lambda mr: triple_q(mr, q1_range=(NAN, 1.0)),
    lambda mr: core(mr, collision_energy=NAN),
    lambda mr: core(mr, vendor=r.vendor_condition(cone_voltage=NAN)),
    lambda mr: condition(mr, precursor_value=NAN),
])
def test_nan_makes_a_record_unequal_to_itself(make_reader, make):
    record = make(make_reader)
    assert record != record
    assert not record == record


# ---------------------------------------------------------------- the link step


def read_qual(make_reader, **fields):
    data = r.qual_function(**fields)
    func, reader = read_description(make_reader, "FunctionDescription", data)
    assert position(reader) == len(data)
    return Private(func).qual_description


def test_conditions_link_to_their_core_conditions(make_reader):
    qual = read_qual(make_reader,
                     core_conditions=[r.core_condition(ms_level=1), r.core_condition(ms_level=2)],
                     conditions=[r.condition(core_index=1), r.condition(core_index=0),
                                 r.condition(core_index=-1)])
    cores = Private(qual).unique_acquisition_core_condition_list
    conds = Private(qual).unique_acquisition_condition_list
    assert Private(qual).unique_acquisition_core_condition_list is cores
    linked = [Private(c).internal_acquisition_core_condition for c in conds]
    assert linked[0] is cores[1] and linked[1] is cores[0] and linked[2] is cores[1]
    assert conds[0].__hash__() == fold(1, 0, 0, 0, hash(cores[1]))
    assert conds[0] != conds[2]  # the stored indices differ, though both link cores[1]


def test_link_at_minus_the_list_length(make_reader):
    qual = read_qual(make_reader, core_conditions=[r.core_condition(ms_level=1),
                                                   r.core_condition(ms_level=2)],
                     conditions=[r.condition(core_index=-2)])
    cores = Private(qual).unique_acquisition_core_condition_list
    (cond,) = Private(qual).unique_acquisition_condition_list
    assert Private(cond).internal_acquisition_core_condition is cores[0]


@pytest.mark.parametrize("cores, indices", [
    (2, [0, 2]),
    (2, [-3]),
    (0, [0]),
])
def test_link_step_with_an_index_out_of_range(make_reader, cores, indices):
    with pytest.raises(IndexError):
        read_qual(make_reader, core_conditions=[r.core_condition()] * cores,
                  conditions=[r.condition(core_index=k) for k in indices])


def test_link_step_needs_both_lists(make_reader):
    qual = read_qual(make_reader, conditions=[r.condition(core_index=5)])
    condition = Private(qual).unique_acquisition_condition_list[0]
    assert Private(condition).internal_acquisition_core_condition is None
    assert Private(qual).unique_acquisition_core_condition_list is None
    qual = read_qual(make_reader, core_conditions=[r.core_condition()])
    assert len(Private(qual).unique_acquisition_core_condition_list) == 1
    assert Private(qual).unique_acquisition_condition_list is None


def test_negative_counts_give_empty_lists(make_reader):
    qual = read_qual(make_reader, extra=r.prop(3, v.int32(-1)) + r.prop(4, v.int32(-1)))
    assert Private(qual).unique_acquisition_core_condition_list == []
    assert Private(qual).unique_acquisition_condition_list == []


def test_a_hostile_count_ends_at_the_missing_record(make_reader):
    # the second "record" is the function's end marker
    with pytest.raises(VeskException, match="^Vesk symbol error$"):
        read_qual(make_reader, extra=r.prop(3, v.int32(2**31 - 1)) + r.core_condition())
