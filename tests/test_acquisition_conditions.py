"""AcquisitionCondition and its nine additional conditions: what they take from the records and
spectrum descriptions, their text forms, hashes and equality."""

import math

import pytest

from analysis_fixtures import open_qual, qual_description
from analysis_fixtures import spectrum as S
from record_helpers import fold, h, read_description
from vesk_data_access import qual
from vesk_data_access.common import PolarityTypes, SpectrumTypes, ValueRange
from vesk_writer import records as r
from private import Private

VENDORS = [qual.AgilentMassHunterCondition, qual.SCIEXAnalystCondition,
           qual.ShimadzuIoModuleCondition, qual.ThermoFisherRawFileReaderCondition,
           qual.WatersMassLynxCondition]
SCANS = [qual.PrecursorIonScanCondition, qual.ProductIonScanCondition,
         qual.NeutralLossScanCondition, qual.NeutralGainScanCondition]


def create(cls, argument):
    return Private(cls).create_instance(argument)


@pytest.fixture
def record(make_reader):
    """record(kind, **fields): a VendorSpecificAdditionalCondition ("vendor") or
    TripleQScanCondition ("scan") record read from its bytes."""
    def make(kind, **fields):
        name, build = {"vendor": ("VendorSpecificAdditionalCondition", r.vendor_condition),
                       "scan": ("TripleQScanCondition", r.triple_q_condition)}[kind]
        return read_description(make_reader, name, build(**fields))[0]
    return make


@pytest.fixture
def vendor_record(record):
    return lambda **fields: record("vendor", **fields)


@pytest.fixture
def scan_record(record):
    return lambda **fields: record("scan", **fields)


def condition_hash(c):
    fields = [c.ms_level, c.polarity, c.collision_energy, c.precursor_value,
              c.original_measured_spectrum_type, c.precursor_range, c.mass_range]
    return fold(*map(h, fields), hash(tuple(c.additional_conditions)))


def only(write_file, **fields):
    (c,) = open_qual(write_file, [S(**fields)]).unique_acquisition_conditions
    return c


def stored(write_file, core=None, **fields):
    (c,) = open_qual(write_file, [S()], core_conditions=[r.core_condition(**(core or {}))],
                     conditions=[r.condition(**fields)]).unique_acquisition_conditions
    return c


# ---------------------------------------------------------------- AcquisitionCondition


@pytest.mark.parametrize("fields, text", [
    ({}, "MS1"),
    ({"ms_level": 0}, "MS0"),
    ({"mass_range": (50, 1000)}, "MS1, [Mass Range] 50.00000 to 1000.00000"),
    ({"polarity": 2, "collision_energy": 0.0, "precursor_value": 0.0},
     "MS1-, [Collision Energy] 0.0, [Precursor Value] 0.0"),
    ({"polarity": 3, "precursor_range": (2, 1)}, "MS1+/-, [Precursor Range] 1.00000 to 2.00000"),
    ({"is_profile_spectrum_measured": True}, "MS1, [Original Measured Spectrum Type] Profile"),
    ({"is_profile_spectrum_measured": False}, "MS1, [Original Measured Spectrum Type] Centroid"),
    ({"collision_energy": 1e-05, "precursor_value": 1e16}, "MS1, [Collision Energy] 1e-05, "
                                                          "[Precursor Value] 1e+16"),
])
def test_text_from_a_spectrum(write_file, fields, text):
    c = only(write_file, **fields)
    assert str(c) == repr(c) == text


def test_the_full_text(write_file):
    c = stored(write_file, core=dict(ms_level=2, polarity=1, mass_range=(50, 1000),
                                     collision_energy=25.0, original_measured_spectrum_type=1),
               precursor_value=500.25)
    assert str(c) == ("MS2+, [Mass Range] 50.00000 to 1000.00000, [Collision Energy] 25.0, "
                      "[Precursor Value] 500.25, [Original Measured Spectrum Type] Centroid")


@pytest.mark.parametrize("flag, expected", [
    (None, SpectrumTypes.UNKNOWN), (False, SpectrumTypes.CENTROID), (True, SpectrumTypes.PROFILE)])
def test_original_type_from_the_profile_flag(write_file, flag, expected):
    assert only(write_file, is_profile_spectrum_measured=flag).original_measured_spectrum_type \
        is expected


@pytest.mark.parametrize("stored_type", [0, 3, 4])
def test_stored_original_types_without_text(write_file, stored_type):
    c = stored(write_file, core=dict(original_measured_spectrum_type=stored_type))
    assert c.original_measured_spectrum_type is SpectrumTypes(stored_type)
    assert str(c) == "MS1"


def test_fields_from_a_spectrum(write_file):
    a = open_qual(write_file, [S(ms_level=3, polarity=1, collision_energy=5.0,
                                 precursor_value=7.5, precursor_range=(1, 2),
                                 mass_range=(3, 4))])
    c = a.get_spectrum(0).acquisition_condition
    description = Private(Private(a).spectrum_index_list[0]).spectrum_description
    assert (c.ms_level, c.polarity, c.collision_energy, c.precursor_value) == (
        3, PolarityTypes.POSITIVE, 5.0, 7.5)
    assert c.precursor_range is Private(description).precursor_range
    assert c.mass_range is Private(description).mass_range
    assert Private(c).mass_range is c.mass_range
    assert c.additional_conditions is c.additional_conditions == []


@pytest.mark.parametrize("keys, expected", [
    (["FragmentorVoltage", "ConeVoltage"], "Agilent|MassHunter: [Fragmentor Voltage] 12.5"),
    (["ConeVoltage", "In-SourceCID"], "ThermoFisher|RawFileReader: [SID] 12.5"),
    (["ConeVoltage"], "Waters|MassLynx: [Cone Voltage] 12.5"),
    (["Other"], None),
])
def test_vendor_from_a_spectrum(write_file, keys, expected):
    props = r.supplemental([(k, "x") for k in keys])
    c = only(write_file, cone_voltage=12.5, supplemental_properties=props)
    assert [str(x) for x in c.additional_conditions] == ([] if expected is None else [expected])
    assert str(c) == "MS1" + ("" if expected is None else "; " + expected)


def test_vendor_key_without_a_voltage(write_file):
    c = only(write_file, supplemental_properties=r.supplemental([("ConeVoltage", "")]))
    (w,) = c.additional_conditions
    assert type(w) is qual.WatersMassLynxCondition
    assert (w.function_number, w.cone_voltage) == (None, None)
    assert str(c) == "MS1; Waters|MassLynx"
    assert c == only(write_file, supplemental_properties=r.supplemental([("ConeVoltage", "")]))
    assert c.__hash__() == condition_hash(c)


def test_stored_vendor_and_scan(write_file):
    c = stored(write_file, core=dict(
        vendor=r.vendor_condition(type=3, cone_voltage=12.0, scan_info_string="F1"),
        triple_q=r.triple_q_condition(type=1, target_mz=250.5, q3_range=(10, 20))))
    thermo, product = c.additional_conditions
    assert (type(thermo), type(product)) == (qual.ThermoFisherRawFileReaderCondition,
                                             qual.ProductIonScanCondition)
    assert str(c) == ("MS1; ThermoFisher|RawFileReader: [SID] 12, [Scan Filter] F1; "
                      "Product Ion Scan: [Precursor Ion m/z] 250.5, [Q3 Range] 10.00000 to "
                      "20.00000")


def test_stored_scan_ranges_are_the_records(write_file):
    a = open_qual(write_file, [S()], core_conditions=[r.core_condition(
        triple_q=r.triple_q_condition(type=2, target_mz=98.0, q1_range=(1, 2), q3_range=(3, 4)))],
        conditions=[r.condition()])
    (c,) = a.unique_acquisition_conditions
    qd = qual_description(a)
    core = Private(qd).unique_acquisition_core_condition_list[0]
    record = Private(core).triple_q_scan_condition
    (loss,) = c.additional_conditions
    assert loss.q1_range is Private(record).q1_range
    assert loss.q3_range is Private(record).q3_range


def test_vendor_record_without_type(write_file):
    c = stored(write_file, core=dict(vendor=r.vendor_condition(original_id=3),
                                     triple_q=r.triple_q_condition(type=0, target_mz=1.0)))
    assert [type(x) for x in c.additional_conditions] == [qual.PrecursorIonScanCondition]


def test_stored_equality_ignores_product_indices_and_core_index(write_file):
    a = open_qual(write_file, [S()], core_conditions=[r.core_condition(ms_level=2)] * 2,
                  conditions=[r.condition(core_index=0, product_indices=[1]),
                              r.condition(core_index=1, product_indices=[2, 3])])
    c0, c1 = a.unique_acquisition_conditions
    assert c0 == c1 and hash(c0) == hash(c1) and c0 is not c1


@pytest.mark.parametrize("other", [None, 3, "MS1", qual.ChromatogramFilterOption(None, None)])
def test_compared_with_other_objects(write_file, other):
    c = only(write_file)
    assert (c == other) is False and (c != other) is True


def test_hash_is_the_fold_of_its_fields(write_file):
    c = stored(write_file, core=dict(ms_level=2, polarity=2, collision_energy=0.5,
                                     mass_range=(1, 2), vendor=r.vendor_condition(
                                         type=4, original_id=2, cone_voltage=30.0)),
               precursor_value=3.0, precursor_range=(4, 5))
    expected = condition_hash(c)
    assert c.__hash__() == expected and hash(c) == hash(expected)


def test_additional_list_is_the_truth_once_made(write_file):
    props = r.supplemental([("FragmentorVoltage", "")])
    a = open_qual(write_file, [S(cone_voltage=20.0, supplemental_properties=props)] * 2)
    c = a.get_spectrum(0).acquisition_condition
    other = a.get_spectrum(1).acquisition_condition
    assert c == other and hash(c) == hash(other)
    listed = c.additional_conditions
    assert listed is Private(c).additional_conditions
    listed.append(listed[0])
    assert str(c).endswith("; Agilent|MassHunter: [Fragmentor Voltage] 20; "
                           "Agilent|MassHunter: [Fragmentor Voltage] 20")
    assert c != other and other != c
    assert c.__hash__() == condition_hash(c)
    other.additional_conditions.append(other.additional_conditions[0])
    assert c == other
    listed.reverse()  # same elements, but equal ones: still equal
    assert c == other
    listed.append(3)
    assert c != other


def test_list_order_counts(write_file):
    c = stored(write_file, core=dict(vendor=r.vendor_condition(type=2, original_id=1),
                                     triple_q=r.triple_q_condition(type=0)))
    d = stored(write_file, core=dict(vendor=r.vendor_condition(type=2, original_id=1),
                                     triple_q=r.triple_q_condition(type=0)))
    assert c == d
    d.additional_conditions.reverse()
    assert c != d


def test_a_condition_equals_itself_through_its_list(write_file):
    props = r.supplemental([("ConeVoltage", "")])
    c = only(write_file, cone_voltage=float("nan"), supplemental_properties=props)
    twin = only(write_file, cone_voltage=float("nan"), supplemental_properties=props)
    assert c == c and c != twin
    nan_energy = only(write_file, collision_energy=float("nan"))
    assert nan_energy != nan_energy


def test_factory_arguments(write_file):
    a = open_qual(write_file, [S(ms_level=4)])
    description = Private(Private(a).spectrum_index_list[0]).spectrum_description
    create_ = Private(qual.AcquisitionCondition).create_instance
    made = create_(description)
    assert made == a.get_spectrum(0).acquisition_condition
    assert made is not a.get_spectrum(0).acquisition_condition
    empty = create_(3)
    assert [empty.ms_level, empty.polarity, empty.collision_energy, empty.precursor_value,
            empty.original_measured_spectrum_type, empty.precursor_range, empty.mass_range,
            empty.additional_conditions] == [None] * 7 + [[]]
    assert str(empty) == "MSNone" and empty.__hash__() == condition_hash(empty)


# ---------------------------------------------------------------- vendor conditions


def test_empty_vendor_records(vendor_record):
    record = vendor_record()
    made = [create(cls, record) for cls in VENDORS]
    assert [str(m) for m in made] == ["Agilent|MassHunter", "SCIEX|Analyst", "Shimadzu|IoModule",
                                      "ThermoFisher|RawFileReader", "Waters|MassLynx"]
    assert [m.__hash__() for m in made] == [31, 961, 31, 31, 961]
    assert [repr(m) for m in made] == [str(m) for m in made]


@pytest.mark.parametrize("cls, fields, text, hashed", [
    (qual.WatersMassLynxCondition, dict(original_id=2, cone_voltage=30.0),
     "Waters|MassLynx: [Function Number] 2, [Cone Voltage] 30", 31 * (31 + 2) + 30),
    (qual.WatersMassLynxCondition, dict(original_id=2),
     "Waters|MassLynx: [Function Number] 2", 31 * (31 + 2)),
    (qual.SCIEXAnalystCondition, dict(original_id=0), "SCIEX|Analyst: [Experiment Index] 0", 961),
    (qual.SCIEXAnalystCondition, dict(cone_voltage=40.5), "SCIEX|Analyst: [DP] 40.5", None),
    (qual.SCIEXAnalystCondition, dict(original_id=3, cone_voltage=-0.0),
     "SCIEX|Analyst: [Experiment Index] 3, [DP] -0", None),
    (qual.ShimadzuIoModuleCondition, dict(original_id=7), "Shimadzu|IoModule: [Event Number] 7",
     38),
    (qual.ThermoFisherRawFileReaderCondition, dict(scan_info_string=""),
     "ThermoFisher|RawFileReader", 31),
    (qual.ThermoFisherRawFileReaderCondition, dict(cone_voltage=12.0, scan_info_string=""),
     "ThermoFisher|RawFileReader: [SID] 12", 43),
    (qual.ThermoFisherRawFileReaderCondition, dict(scan_info_string="F1"),
     "ThermoFisher|RawFileReader: [Scan Filter] F1", 31),
    (qual.AgilentMassHunterCondition, dict(cone_voltage=1e-05, original_id=9),
     "Agilent|MassHunter: [Fragmentor Voltage] 1e-05", None),
    (qual.AgilentMassHunterCondition, dict(cone_voltage=1e16),
     "Agilent|MassHunter: [Fragmentor Voltage] 1e+16", None),
])
def test_vendor_from_records(vendor_record, cls, fields, text, hashed):
    c = create(cls, vendor_record(**fields))
    assert str(c) == text
    if hashed is not None:
        assert c.__hash__() == hashed


@pytest.mark.parametrize("cls, text, hashed", [
    (qual.AgilentMassHunterCondition, "Agilent|MassHunter: [Fragmentor Voltage] 20", 51),
    (qual.ThermoFisherRawFileReaderCondition, "ThermoFisher|RawFileReader: [SID] 20", 51),
    (qual.WatersMassLynxCondition, "Waters|MassLynx: [Cone Voltage] 20", 981),
])
def test_vendor_from_a_float(cls, text, hashed):
    c = create(cls, 20.0)
    assert str(c) == text and c.__hash__() == hashed
    assert create(cls, 100.25).__hash__() == fold(*(([0] if hashed > 900 else []) +
                                                    [hash(100.25)]))


def test_vendor_float_fields_and_subclass(vendor_record):
    class Volts(float):
        pass

    thermo = create(qual.ThermoFisherRawFileReaderCondition, 12.5)
    assert (thermo.sid, thermo.scan_filter, str(thermo)) == (
        12.5, None, "ThermoFisher|RawFileReader: [SID] 12.5")
    waters = create(qual.WatersMassLynxCondition, Volts(30.0))
    assert waters.function_number is None and type(waters.cone_voltage) is Volts
    assert waters != create(qual.WatersMassLynxCondition, vendor_record(original_id=2,
                                                                        cone_voltage=30.0))


@pytest.mark.parametrize("argument", [0, True, "20.0", None])
@pytest.mark.parametrize("cls", [qual.AgilentMassHunterCondition,
                                 qual.ThermoFisherRawFileReaderCondition,
                                 qual.WatersMassLynxCondition])
def test_vendor_from_anything_else(cls, argument):
    c = create(cls, argument)
    assert str(c) == {qual.AgilentMassHunterCondition: "Agilent|MassHunter",
                      qual.ThermoFisherRawFileReaderCondition: "ThermoFisher|RawFileReader",
                      qual.WatersMassLynxCondition: "Waters|MassLynx"}[cls]


def test_record_only_vendor_factories_refuse_other_arguments():
    with pytest.raises(AttributeError, match="_VendorSpecificAdditionalCondition__original_id"):
        create(qual.SCIEXAnalystCondition, 1.0)


def test_vendor_equality(vendor_record):
    f1 = create(qual.ThermoFisherRawFileReaderCondition,
                vendor_record(cone_voltage=12.0, scan_info_string="F1"))
    f2 = create(qual.ThermoFisherRawFileReaderCondition,
                vendor_record(cone_voltage=12.0, scan_info_string="F2"))
    assert f1 == f2 and hash(f1) == hash(f2)
    assert create(qual.WatersMassLynxCondition, vendor_record(original_id=1)) != create(
        qual.WatersMassLynxCondition, vendor_record(original_id=2))
    agilent, waters = create(qual.AgilentMassHunterCondition, 1.0), create(
        qual.WatersMassLynxCondition, 1.0)
    assert agilent != waters and waters != agilent and agilent == create(
        qual.AgilentMassHunterCondition, 1.0)
    assert (agilent == None) is False  # noqa: E711
    sciex = create(qual.SCIEXAnalystCondition, vendor_record(original_id=5, cone_voltage=3.0))
    assert (sciex.experiment_index, sciex.dp) == (5, 3.0)
    assert create(qual.ShimadzuIoModuleCondition, vendor_record(original_id=4)).event_no == 4


# ---------------------------------------------------------------- scan conditions


def test_scan_records_with_type_only(scan_record):
    record = scan_record(type=2)
    made = [create(cls, record) for cls in SCANS]
    assert [str(m) for m in made] == [
        "Precursor Ion Scan: [Product Ion m/z] None, [Q1 Range] None",
        "Product Ion Scan: [Precursor Ion m/z] None, [Q3 Range] None",
        "Neutral Loss Scan: [Neutral Loss m/z] None, [Q1 Range] None, [Q3 Range] None",
        "Neutral Gain Scan: [Neutral Gain m/z] None, [Q1 Range] None, [Q3 Range] None"]
    assert [m.__hash__() for m in made] == [31**2, 31**2, 31**3, 31**3]


def test_scan_fields_are_the_records(scan_record):
    record = scan_record(type=2, target_mz=98.0, q1_range=(100, 800), q3_range=(702, 2))
    loss = create(qual.NeutralLossScanCondition, record)
    assert str(loss) == repr(loss) == ("Neutral Loss Scan: [Neutral Loss m/z] 98.0, [Q1 Range] "
                                       "100.00000 to 800.00000, [Q3 Range] 2.00000 to 702.00000")
    assert loss.q1_range is Private(record).q1_range
    assert Private(loss).q3_range is Private(record).q3_range
    gain = create(qual.NeutralGainScanCondition, record)
    assert (gain.neutral_gain_mz, gain.q1_range, gain.q3_range) == (
        98.0, ValueRange(100, 800), ValueRange(2, 702))
    assert hash(loss) == hash(gain) and loss != gain and gain != loss
    assert loss == create(qual.NeutralLossScanCondition, scan_record(
        target_mz=98.0, q1_range=(800, 100), q3_range=(2, 702)))


def test_scan_hashes_beyond_64_bits(scan_record):
    hundred = create(qual.PrecursorIonScanCondition, scan_record(target_mz=100.0))
    assert hundred.__hash__() == 31 * (31 + 100)
    half = create(qual.PrecursorIonScanCondition, scan_record(target_mz=0.5))
    assert half.__hash__() == 31 * (31 + 2**60)
    assert hash(half) == hash(31 * (31 + 2**60))
    product = create(qual.ProductIonScanCondition, scan_record(target_mz=0.5))
    assert product.__hash__() == half.__hash__() and product != half
    assert (product.precursor_ion_mz, product.q3_range) == (0.5, None)


def test_scan_nan_is_unequal_to_itself(scan_record):
    c = create(qual.PrecursorIonScanCondition, scan_record(target_mz=math.nan))
    assert c != c and c in [c]


def test_scan_factory_refuses_other_arguments():
    with pytest.raises(AttributeError, match="_TripleQScanCondition__target_mz"):
        create(qual.NeutralGainScanCondition, 1.0)
