"""TIC, BPC and XIC chromatograms and the nearest-spectrum search of a qualitative analysis,
with the condition matching behind them."""

import math
import random
import struct
import sys

import pytest

from analysis_fixtures import open_dad, open_functions, open_qual, qual_analysis
from analysis_fixtures import spectrum as S
from vesk_data_access.common import SpectrumBasedChromatogramPoint, ValueRange
from vesk_data_access.exception import VeskException
from vesk_data_access.qual import ChromatogramFilterOption as Option
from vesk_writer import blocks as b
from vesk_writer import layout as L
from vesk_writer import records as r
from private import Private

MS1 = dict(ms_level=1)
MS2 = dict(ms_level=2, collision_energy=10.0)
BAD = b.spectrum_block(b.segment(b.CHROMATOGRAM_ZSTD_COMPRESSION, b""))


def rows(points):
    assert all(type(p) is SpectrumBasedChromatogramPoint for p in points)
    return [(p.spectrum_index, p.retention_time, p.intensity, p.base_x_value) for p in points]


@pytest.fixture
def run(write_file):
    """Spectra 0..5: MS1 at 1, 2 and 3 minutes with TIC values, an MS2 spectrum at 2, an MS1
    spectrum without a retention time and an MS1 spectrum without stored TIC values."""
    spectra = [
        S([100.0, 200.0], [1.0, 2.0], retention_time=1.0, total_ion_base_peak=(10.0, 200.0, 2.0),
          **MS1),
        S([100.0, 150.0], [5.0, 4.0], retention_time=2.0, total_ion_base_peak=(20.0, 100.0, 5.0),
          **MS1),
        S([300.0], [7.0], retention_time=2.0, total_ion_base_peak=(30.0, 300.0, 7.0), **MS2),
        S([100.0], [9.0], retention_time=3.0, total_ion_base_peak=(40.0, 100.0, 9.0), **MS1),
        S([100.0], [9.0], total_ion_base_peak=(50.0, 100.0, 9.0), **MS1),
        S([120.0], [3.0], retention_time=4.0, **MS1),
    ]
    return open_qual(write_file, spectra)


def ms1(a):
    return a.unique_acquisition_conditions[0]


def ms2(a):
    return a.unique_acquisition_conditions[1]


# ---------------------------------------------------------------- TIC and BPC


def test_tic_and_bpc(run):
    assert rows(run.get_tic(ms1(run))) == [(0, 1.0, 10.0, 200.0), (1, 2.0, 20.0, 100.0),
                                           (3, 3.0, 40.0, 100.0), (5, 4.0, 0.0, 0.0)]
    assert rows(run.get_bpc(ms1(run))) == [(0, 1.0, 2.0, 200.0), (1, 2.0, 5.0, 100.0),
                                           (3, 3.0, 9.0, 100.0), (5, 4.0, 0.0, 0.0)]
    assert rows(run.get_tic(ms2(run))) == [(2, 2.0, 30.0, 300.0)]
    assert run.get_tic(ms1(run)) is not run.get_tic(ms1(run))


def test_tic_range_is_inclusive(run):
    assert [p.spectrum_index for p in run.get_tic(ms1(run), ValueRange(2.0, 3.0))] == [1, 3]
    assert [p.spectrum_index for p in run.get_bpc(
        acquisition_condition=ms1(run), retention_time_range=ValueRange(3.0, 1.0))] == [0, 1, 3]


@pytest.mark.parametrize("condition", [None, 1, "MS1", Option(None, None)])
def test_tic_of_anything_else_is_empty(run, condition):
    assert run.get_tic(condition) == [] and run.get_bpc(condition) == []


def test_tic_of_a_condition_no_spectrum_has(write_file, run):
    other = open_qual(write_file, [S(ms_level=3)]).unique_acquisition_conditions[0]
    assert run.get_tic(other) == []
    twin = open_qual(write_file, [S(**MS2)]).unique_acquisition_conditions[0]
    assert rows(run.get_tic(twin)) == rows(run.get_tic(ms2(run)))


def test_tic_refuses_a_range_that_is_no_value_range(run):
    with pytest.raises(TypeError, match="retention_time_range"):
        run.get_tic(ms1(run), (1.0, 2.0))


# ---------------------------------------------------------------- XIC


@pytest.mark.parametrize("mz, intensities, window, expected", [
    ([100.0, 101.0, 102.0], [1.0, 2.0, 4.0], (100.0, 102.0), (7.0, 102.0)),
    ([100.0, 101.0, 102.0], [1.0, 2.0, 4.0], (100.5, 101.5), (2.0, 101.0)),
    ([100.0, 200.0], [1.0, 2.0], (150.0, 160.0), (0.0, 0.0)),
    ([100.0, 101.0], [0.0, 0.0], (99.0, 102.0), (0.0, 100.0)),
    ([100.0, 101.0, 102.0], [3.0, 1.0, 3.0], (99.0, 103.0), (7.0, 100.0)),
    ([100.0, 105.0, 101.0], [1.0, 1.0, 1.0], (99.0, 102.0), (1.0, 100.0)),  # stops at 105
], ids=["edges", "inside", "none", "zeros", "equal peaks", "unordered"])
def test_xic_window_scan(write_file, mz, intensities, window, expected):
    a = open_qual(write_file, [S(mz, intensities, retention_time=1.5)])
    (c,) = a.unique_acquisition_conditions
    assert rows(a.get_xic(Option(c, ValueRange(*window)))) == [(0, 1.5, *expected)]


def test_multiple_xic_serves_each_option_alone(run):
    options = [Option(ms1(run), ValueRange(99.0, 101.0)),
               Option(ms1(run), ValueRange(140.0, 210.0), ValueRange(2.0, 3.0)),
               Option(ms2(run), ValueRange(0.0, 1000.0), ValueRange(1.0, 5.0)),
               Option(ms1(run), ValueRange(99.0, 101.0), ValueRange(2.5, 2.6))]
    result = run.get_multiple_xic(options)
    assert [rows(x) for x in result] == [
        [(0, 1.0, 1.0, 100.0), (1, 2.0, 5.0, 100.0), (3, 3.0, 9.0, 100.0), (5, 4.0, 0.0, 0.0)],
        [(1, 2.0, 4.0, 150.0), (3, 3.0, 0.0, 0.0)],
        [(2, 2.0, 7.0, 300.0)],
        [],
    ]
    for option, alone in zip(options, result):
        assert rows(run.get_xic(option)) == rows(alone)
    assert rows(run.get_multiple_xic(chromatogram_filter_options=tuple(options))[1]) == rows(
        result[1])
    # Anything with a length and integer indexing from 0 serves.
    assert rows(run.get_multiple_xic({0: options[1]})[0]) == rows(result[1])


def scan(points, window):
    """The XIC value of one decoded spectrum, as the scan over its points in stored order."""
    base_peak, base_x, total = -sys.float_info.max, 0.0, 0.0
    for p in points:
        if p.x < window.min:
            continue
        if p.x > window.max:
            break
        if base_peak < p.intensity:
            base_peak, base_x = p.intensity, p.x
        total += p.intensity
    return total, base_x


def bits(points):
    return [struct.pack("<i3d", *row) for row in rows(points)]


def random_block(rng):
    """A spectrum block of one to three segments: plain, float64, quadratic m/z and efficient
    (which replaces what the segments before it gave), points mostly rising, now and then out
    of order, repeated or at a NaN m/z."""
    segments = []
    for _ in range(rng.randint(1, 3)):
        n = rng.randint(0, 30)
        mz = sorted(rng.choice([rng.uniform(90, 310), rng.randint(90, 310)]) for _ in range(n))
        if n > 2 and rng.random() < 0.2:
            i, j = rng.sample(range(n), 2)
            mz[i], mz[j] = mz[j], mz[i]
        if n and rng.random() < 0.1:
            mz[rng.randrange(n)] = math.nan
        ys = [float(rng.randint(0, 5)) for _ in range(n)]
        kind = rng.randrange(4)
        if kind == 0:
            segments.append(b.segment(b.SPECTRUM_ZSTD_COMPRESSION, b.spectrum_plain_content(mz, ys)))
        elif kind == 1:
            segments.append(b.segment(b.SPECTRUM_ZSTD_COMPRESSION_WITH_DOUBLE,
                                      b.spectrum_plain_content(mz, ys, double=True)))
        elif kind == 2:
            steps = [rng.randint(-1, 40) for _ in range(n)]
            segments.append(b.segment(b.SPECTRUM_MZ_AND_ZSTD_COMPRESSION,
                                      b.spectrum_index_content(0.0, 0.5, 90.0, steps, ys)))
        else:
            finite = [x if x == x else 300.0 for x in mz]
            segments.append(b.segment(b.SPECTRUM_ZSTD_EFFICIENT_COMPRESSION,
                                      b.zstd_efficient_content(2, finite, [int(y) for y in ys])))
    return b.spectrum_block(*segments)


@pytest.mark.parametrize("seed", range(4))
def test_batch_is_the_scan_of_every_option(write_file, seed):
    """Overlapping, nested, equal and empty windows, in any order, NaN bounds, options of both
    conditions with and without retention-time ranges: every list of the batch is the scan of
    the decoded points of its own spectra, and what get_xic gives for the option alone."""
    rng = random.Random(seed)
    spectra = [L.Spectrum(random_block(rng), retention_time=rng.choice([None, 0.5 * k, 2.0]),
                          **rng.choice([MS1, MS2])) for k in range(40)]
    a = open_qual(write_file, spectra)
    conditions = a.unique_acquisition_conditions

    def bound():
        return rng.choice([math.nan, -math.inf, math.inf, float(rng.randint(80, 320)),
                           rng.uniform(80, 320)])

    windows = [ValueRange(bound(), bound()) for _ in range(12)]
    windows += [ValueRange(100.0 + 3 * k, 104.0 + 3 * k) for k in range(30)]  # overlapping
    windows += [ValueRange(200.0 - k, 200.0 + k) for k in range(8)]  # nested
    windows += [windows[3], windows[20], ValueRange(150.0, 150.0)]  # the same twice, empty
    rng.shuffle(windows)
    options = [Option(rng.choice(conditions), w,
                      rng.choice([None, None, ValueRange(0.0, 20.0), ValueRange(5.0, 5.0),
                                  ValueRange(bound() / 10, bound() / 10)]))
               for w in windows]
    result = a.get_multiple_xic(options)
    assert len(result) == len(options)
    decoded = [a.get_spectrum(i) for i in range(len(spectra))]
    for option, trace in zip(options, result):
        expected = []
        for s in decoded:
            rt = s.retention_time
            if rt is None or s.acquisition_condition != option.acquisition_condition:
                continue
            if option.retention_time_range is not None and not (
                    option.retention_time_range.contains_value(rt)):
                continue
            expected.append((s.index, rt, *scan(s.get_spectrum_points(), option.extract_mz_range)))
        assert bits(trace) == [struct.pack("<i3d", *row) for row in expected], option
        assert bits(a.get_xic(option)) == bits(trace)


def test_xic_of_a_condition_no_spectrum_has(write_file, run):
    other = open_qual(write_file, [S(ms_level=3)]).unique_acquisition_conditions[0]
    empty, full = run.get_multiple_xic([Option(other, ValueRange(0, 1000)),
                                        Option(ms2(run), ValueRange(0, 1000))])
    assert empty == [] and len(full) == 1


def test_spectra_no_option_needs_are_not_decoded(write_file):
    a = open_qual(write_file, [S([100.0], retention_time=1.0, **MS1),
                               L.Spectrum(BAD, retention_time=2.0, **MS2),
                               L.Spectrum(BAD, retention_time=9.0, **MS1),
                               L.Spectrum(BAD, **MS1)])
    c = a.unique_acquisition_conditions[0]
    assert rows(a.get_xic(Option(c, ValueRange(0, 200), ValueRange(0, 5)))) == [
        (0, 1.0, 1.0, 100.0)]
    with pytest.raises(VeskException, match="^Unable to read current spectrum$"):
        a.get_xic(Option(c, ValueRange(0, 200)))


OK_OPTION = object()


@pytest.mark.parametrize("options, message", [
    (None, "chromatogram_filter_options is null or empty"),
    ([], "chromatogram_filter_options is null or empty"),
    ([None, OK_OPTION], "element of chromatogram_filter_options should not be null"),
    ([OK_OPTION, Option(None, ValueRange(1, 2))], "acquisition_condition should not be null"),
    ([OK_OPTION, None], "element of chromatogram_filter_options should not be null"),
])
def test_multiple_xic_validation(run, options, message):
    if options is not None:
        options = [Option(ms1(run), "not read yet") if o is OK_OPTION else o for o in options]
    with pytest.raises(Exception) as e:
        run.get_multiple_xic(options)
    assert type(e.value) is Exception and str(e.value) == message


def test_get_xic_of_none(run):
    with pytest.raises(Exception) as e:
        run.get_xic(None)
    assert type(e.value) is Exception and str(e.value) == "chromatogram_filter_option is null"


@pytest.mark.parametrize("option", [
    lambda c: Option(c, None),
    lambda c: Option(c, (1.0, 2.0)),
    lambda c: Option(c, ValueRange(1, 2), "1 to 2"),
    lambda c: Option([c], ValueRange(1, 2)),  # unhashable
], ids=["no window", "tuple window", "text range", "unhashable condition"])
def test_xic_refuses_wrong_option_values(run, option):
    with pytest.raises(TypeError):
        run.get_xic(option(ms1(run)))


def test_xic_options_read_at_each_call(run):
    option = Option(ms1(run), ValueRange(99.0, 101.0), ValueRange(1.0, 1.0))
    assert len(run.get_xic(option)) == 1
    option.retention_time_range = None
    option.acquisition_condition = ms2(run)
    assert len(run.get_xic(option)) == 1 and run.get_xic(option)[0].spectrum_index == 2


# ---------------------------------------------------------------- nearest spectrum


def test_find_nearest_spectrum(run):
    nearest = run.find_nearest_spectrum(ms1(run), 1.5)  # midway between 1.0 and 2.0
    assert nearest.index == 0 and nearest.retention_time == 1.0
    assert nearest is not run.find_nearest_spectrum(ms1(run), 1.5)
    assert run.find_nearest_spectrum(acquisition_condition=ms2(run), retention_time=100).index == 2
    assert Private(nearest).spectrum_index is Private(run.get_spectrum(0)).spectrum_index


@pytest.mark.parametrize("condition, target", [
    (lambda a: ms1(a), math.inf), (lambda a: ms1(a), math.nan), (lambda a: None, 1.0)])
def test_find_nearest_finds_nothing(run, condition, target):
    with pytest.raises(Exception) as e:
        run.find_nearest_spectrum(condition(run), target)
    assert type(e.value) is Exception
    assert str(e.value) == "No spectrum has retention time information."


def test_a_condition_unequal_to_itself_finds_nothing(write_file):
    a = open_qual(write_file, [S(retention_time=1.0, collision_energy=math.nan)])
    (c,) = a.unique_acquisition_conditions  # spectrum 0's own object, NaN != NaN
    assert a.get_tic(c) == []
    with pytest.raises(Exception, match=r"^No spectrum has retention time information\.$"):
        a.find_nearest_spectrum(c, 1.0)


def test_find_nearest_refuses_a_target_that_is_no_number(run):
    with pytest.raises(TypeError):
        run.find_nearest_spectrum(ms1(run), "1.0")


def walked_nearest(a, condition, target):
    """The nearest spectrum found by walking every spectrum through the public API."""
    min_diff, found = sys.float_info.max, -1
    for i in range(a.get_spectra_count()):
        s = a.get_spectrum(i)
        if s.retention_time is not None and s.acquisition_condition == condition:
            diff = abs(s.retention_time - target)
            if diff < min_diff:
                min_diff, found = diff, i
    return found


def searched_nearest(a, condition, target):
    try:
        return a.find_nearest_spectrum(condition, target).index
    except Exception as e:
        assert type(e) is Exception and str(e) == "No spectrum has retention time information."
        return -1


POOL = [0.0, -0.0, 0.5, 1.0, 1.5, 2.0, 2.0, 3.0, 2.0 ** 54, 1e16, sys.float_info.max, math.nan,
        math.inf, -math.inf, None, None]


@pytest.mark.parametrize("seed", range(3))
def test_find_nearest_agrees_with_a_walk(write_file, seed):
    """Stored conditions 1 and 2 are equal (stored ones are never merged); spectra are relinked
    between searches, so the search follows links changed after an earlier search."""
    rng = random.Random(seed)
    fields = dict(core_conditions=[r.core_condition(ms_level=1),
                                   r.core_condition(ms_level=2, collision_energy=10.0)],
                  conditions=[r.condition(core_index=0), r.condition(core_index=1),
                              r.condition(core_index=1)])
    spectra = [S(acquisition_condition_index=rng.randrange(3),
                 **({} if (t := rng.choice(POOL + [rng.uniform(-3, 5)])) is None
                    else {"retention_time": t}))
               for _ in range(40)]
    a = open_qual(write_file, spectra, **fields)
    conditions = a.unique_acquisition_conditions
    targets = [t for t in POOL if t is not None] + [-2.0 ** 54, 0.75, 2.5, -7.0, 1e308]
    targets += [rng.uniform(-4, 6) for _ in range(20)]
    entries = Private(a).spectrum_index_list
    for relinks in range(3):
        for condition in [*conditions, None]:
            for t in targets:
                assert searched_nearest(a, condition, t) == walked_nearest(a, condition, t), (
                    relinks, str(condition), t)
        for entry in rng.sample(entries, 5):
            description = entry._SpectrumIndex__spectrum_description
            description._InternalSpectrumDescription__acquisition_condition = rng.choice(
                [*conditions, None])


def one_class_of_three(write_file):
    """An analysis of three spectra in one derived class (with an additional condition to
    change), the class's object (spectrum 0's own) and spectrum 2's equal object."""
    props = r.supplemental([("ConeVoltage", "")])
    a = open_qual(write_file, [S(retention_time=t, cone_voltage=5.0, supplemental_properties=props)
                               for t in (1.0, 2.0, 3.0)])
    (c,) = a.unique_acquisition_conditions
    return a, c, a.get_spectrum(2).acquisition_condition


def test_find_nearest_follows_the_spectra_own_objects(write_file):
    a, c, twin = one_class_of_three(write_file)
    assert a.find_nearest_spectrum(twin, 1.2).index == 0
    c.additional_conditions.append(c.additional_conditions[0])
    # Spectrum 0 holds `c` itself; the others' own objects no longer equal it.
    assert a.find_nearest_spectrum(twin, 1.2).index == 1
    assert a.find_nearest_spectrum(c, 2.9).index == 0


def test_dad_find_nearest_agrees_with_a_walk(write_file):
    rng = random.Random(7)
    a = open_dad(write_file, [L.Spectrum(L.dad_spectrum([1.0]), **(
        {} if (t := rng.choice(POOL)) is None else {"retention_time": t})) for _ in range(30)],
        [200.0])
    for t in [t for t in POOL if t is not None] + [rng.uniform(-4, 6) for _ in range(20)]:
        expected, min_diff = -1, sys.float_info.max
        for i in range(a.get_spectra_count()):
            rt = a.get_spectrum(i).retention_time
            if rt is not None and abs(rt - t) < min_diff:
                expected, min_diff = i, abs(rt - t)
        try:
            found = a.find_nearest_spectrum(t).index
        except Exception:
            found = -1
        assert found == expected, t


# ---------------------------------------------------------------- matching


def test_derived_class_decided_per_own_object(write_file):
    a, c, twin = one_class_of_three(write_file)
    assert [p.spectrum_index for p in a.get_tic(twin)] == [0, 1, 2]
    c.additional_conditions.append(c.additional_conditions[0])
    # Spectrum 0 holds `c` itself; the others' own objects no longer equal it.
    assert [p.spectrum_index for p in a.get_tic(c)] == [0]
    assert [p.spectrum_index for p in a.get_tic(twin)] == [1, 2]
    assert [p.spectrum_index for p in a.get_xic(Option(twin, ValueRange(0, 1000)))] == [1, 2]


def test_stored_class_decided_on_its_object(write_file):
    fields = dict(core_conditions=[r.core_condition(ms_level=2)], conditions=[r.condition()])
    (function,) = open_functions(write_file, [L.QualFunction(
        [S(retention_time=1.0), S(retention_time=2.0)], **fields)])
    a, other = qual_analysis(function), qual_analysis(function)
    (c,), (twin,) = a.unique_acquisition_conditions, other.unique_acquisition_conditions
    assert len(a.get_tic(twin)) == 2
    c.additional_conditions.append(1)
    assert a.get_tic(twin) == [] and len(a.get_tic(c)) == 2


def test_relinked_spectrum_decided_on_its_new_object(run):
    class Anything:
        def __eq__(self, other):
            return True

        __hash__ = None

    description = Private(Private(run).spectrum_index_list[2]).spectrum_description
    Private(description).acquisition_condition = Anything()
    # linked == C asks the new object; an option's condition is asked `!=` and refuses it.
    assert [p.spectrum_index for p in run.get_tic(ms1(run))] == [0, 1, 2, 3, 5]
    assert [p.spectrum_index for p in run.get_tic(None)] == [2]
    with pytest.raises(TypeError, match="unhashable"):
        run.get_xic(Option(ms1(run), ValueRange(0, 1000)))
    Private(description).acquisition_condition = ms2(run)
    assert [p.spectrum_index for p in run.get_xic(Option(ms2(run), ValueRange(0, 1000)))] == [2]
    Private(description).acquisition_condition = ms1(run)
    assert [p.spectrum_index for p in run.get_tic(ms1(run))] == [0, 1, 2, 3, 5]


# ---------------------------------------------------------------- conditions one field apart

STORED_CORE = dict(ms_level=2, polarity=1, collision_energy=20.0, mass_range=(50.0, 500.0),
                   original_measured_spectrum_type=1)
STORED_OWN = dict(precursor_value=300.5, precursor_range=(300.0, 301.0))
NUMBERED = dict(original_id=1, cone_voltage=30.0)
SCAN = dict(target_mz=98.0, q1_range=(100.0, 800.0), q3_range=(100.0, 800.0))


def vendors(type_a, fields, type_b=None, **change):
    """A and B with a vendor record of `fields`, B's of `type_b` (default A's) and `change`."""
    return ({"vendor": r.vendor_condition(type=type_a, **fields)},
            {"vendor": r.vendor_condition(type=type_a if type_b is None else type_b,
                                          **{**fields, **change})})


def scans(type_a, type_b=None, **change):
    """A and B with a scan record, B's of `type_b` (default A's) and `change`."""
    return ({"triple_q": r.triple_q_condition(type=type_a, **SCAN)},
            {"triple_q": r.triple_q_condition(type=type_a if type_b is None else type_b,
                                              **{**SCAN, **change})})


# (case, fields of A, fields of B): the fields of a stored condition and of its core condition,
# or of a spectrum description (None leaves one out), each changed from the ones of a source.
PLAIN_APART = [
    ("ms level", {}, {"ms_level": 3}),
    ("polarity", {}, {"polarity": 2}),
    ("collision energy", {}, {"collision_energy": 25.0}),
    ("no collision energy", {}, {"collision_energy": None}),
    ("precursor value", {}, {"precursor_value": 300.25}),
    ("no precursor value", {}, {"precursor_value": None}),
    ("precursor range min", {}, {"precursor_range": (299.0, 301.0)}),
    ("precursor range max", {}, {"precursor_range": (300.0, 302.0)}),
    ("no precursor range", {}, {"precursor_range": None}),
    ("mass range min", {}, {"mass_range": (60.0, 500.0)}),
    ("mass range max", {}, {"mass_range": (50.0, 600.0)}),
    ("no mass range", {}, {"mass_range": None}),
]
STORED_APART = PLAIN_APART + [
    ("original type", {}, {"original_measured_spectrum_type": 2}),
    ("vendor or none", {"vendor": r.vendor_condition(type=4, **NUMBERED)}, {}),
    ("vendor kind, one field", *vendors(0, {"cone_voltage": 30.0}, 3)),
    ("vendor kind, two fields", *vendors(1, NUMBERED, 4)),
    ("fragmentor voltage", *vendors(0, {"cone_voltage": 30.0}, cone_voltage=31.0)),
    ("experiment index", *vendors(1, NUMBERED, original_id=2)),
    ("dp", *vendors(1, NUMBERED, cone_voltage=31.0)),
    ("event number", *vendors(2, {"original_id": 1}, original_id=2)),
    ("sid", *vendors(3, {"cone_voltage": 30.0, "scan_info_string": "F"}, cone_voltage=31.0)),
    ("function number", *vendors(4, NUMBERED, original_id=2)),
    ("cone voltage", *vendors(4, NUMBERED, cone_voltage=31.0)),
    ("scan or none", {"triple_q": r.triple_q_condition(type=2, **SCAN)}, {}),
    ("scan kind, two fields", *scans(0, 1)),
    ("scan kind, three fields", *scans(2, 3)),
    ("product ion m/z", *scans(0, target_mz=99.0)),
    ("precursor scan q1", *scans(0, q1_range=(100.0, 900.0))),
    ("precursor ion m/z", *scans(1, target_mz=99.0)),
    ("product scan q3", *scans(1, q3_range=(90.0, 800.0))),
    ("neutral loss m/z", *scans(2, target_mz=99.0)),
    ("neutral loss q1", *scans(2, q1_range=(90.0, 800.0))),
    ("neutral loss q3", *scans(2, q3_range=(100.0, 900.0))),
    ("neutral gain m/z", *scans(3, target_mz=99.0)),
    ("neutral gain q1", *scans(3, q1_range=(100.0, 900.0))),
    ("neutral gain q3", *scans(3, q3_range=(90.0, 800.0))),
]

WATERS = r.supplemental([("ConeVoltage", "30")])
DERIVED = dict(ms_level=2, polarity=1, collision_energy=20.0, precursor_value=300.5,
               precursor_range=(300.0, 301.0), mass_range=(50.0, 500.0),
               is_profile_spectrum_measured=False, cone_voltage=30.0,
               supplemental_properties=WATERS)
# Conditions made from the spectrum descriptions (the function stores none).
DERIVED_APART = PLAIN_APART + [
    ("profile or centroid", {}, {"is_profile_spectrum_measured": True}),
    ("unknown or centroid", {}, {"is_profile_spectrum_measured": None}),
    ("vendor or none", {}, {"supplemental_properties": r.supplemental([("Other", "30")])}),
    ("vendor kind", {"supplemental_properties": r.supplemental([("FragmentorVoltage", "30")])},
     {"supplemental_properties": r.supplemental([("In-SourceCID", "30")])}),
    ("cone voltage", {}, {"cone_voltage": 31.0}),
    ("no cone voltage", {}, {"cone_voltage": None}),
]
# Cases whose two conditions differ in their additional condition's class alone: the classes
# fold the same values, so the two hash alike.
ALIKE_HASHES = {"vendor kind, one field", "vendor kind, two fields", "scan kind, two fields",
                "scan kind, three fields", "vendor kind"}


def two_apart(write_file, source, a, b):
    """An analysis of four spectra, 0 and 2 of condition A, 1 and 3 of condition B."""
    def spectrum(i, **fields):
        return S([100.0 + i, 200.0], [1.0 + i, 0.5], retention_time=1.0 + i,
                 total_ion_base_peak=(10.0 * (i + 1), 100.0 + i, 5.0 + i), **fields)

    if source == "derived":
        return open_qual(write_file, [spectrum(i, **{**DERIVED, **(a, b)[i % 2]})
                                      for i in range(4)])
    own = set(r.CONDITION_FIELDS)
    cores, conditions = [], []
    for k, changes in enumerate((a, b)):
        core = {**STORED_CORE, **{f: x for f, x in changes.items() if f not in own}}
        cores.append(r.core_condition(**core))
        conditions.append(r.condition(core_index=k, **{
            **STORED_OWN, **{f: x for f, x in changes.items() if f in own}}))
    return open_qual(write_file, [spectrum(i, acquisition_condition_index=i % 2)
                                  for i in range(4)],
                     core_conditions=cores, conditions=conditions)


def assert_kept_apart(a, ca, cb, alike_hashes):
    assert ca != cb and cb != ca and not ca == cb
    assert (hash(ca) == hash(cb)) is alike_hashes
    wide = ValueRange(0.0, 1000.0)
    for c, members in ((ca, [0, 2]), (cb, [1, 3])):
        assert rows(a.get_tic(c)) == [(i, 1.0 + i, 10.0 * (i + 1), 100.0 + i) for i in members]
        assert rows(a.get_bpc(c)) == [(i, 1.0 + i, 5.0 + i, 100.0 + i) for i in members]
        assert rows(a.get_xic(Option(c, wide))) == [(i, 1.0 + i, 1.5 + i, 100.0 + i)
                                                    for i in members]
    both = a.get_multiple_xic([Option(ca, wide), Option(cb, wide)])
    assert [[p.spectrum_index for p in x] for x in both] == [[0, 2], [1, 3]]
    assert a.find_nearest_spectrum(ca, 2.0).index == 0  # spectra 0 and 2 are as near
    assert a.find_nearest_spectrum(cb, 1.0).index == 1


@pytest.mark.parametrize("source, case, a, b", [
    *[pytest.param("stored", *case, id="stored " + case[0]) for case in STORED_APART],
    *[pytest.param("derived", *case, id="derived " + case[0]) for case in DERIVED_APART]])
def test_conditions_one_field_apart_stay_apart(write_file, source, case, a, b):
    analysis = two_apart(write_file, source, a, b)
    ca, cb = (analysis.get_spectrum(i).acquisition_condition for i in (0, 1))
    assert len(analysis.unique_acquisition_conditions) == 2
    assert_kept_apart(analysis, ca, cb, case in ALIKE_HASHES)
    # Once their additional lists are made the conditions compare those lists in Python.
    ca.additional_conditions, cb.additional_conditions
    assert_kept_apart(analysis, ca, cb, case in ALIKE_HASHES)


def test_equal_stored_conditions_interleaved_keep_spectrum_order(write_file):
    # Stored conditions are never merged: the spectra of two equal ones, linked 0, 1, 0, are
    # the spectra of either, in spectrum order.
    a = open_qual(write_file, [S([100.0 + i], retention_time=1.0 + i,
                                 total_ion_base_peak=(10.0 + i, 100.0 + i, 1.0 + i),
                                 acquisition_condition_index=k) for i, k in enumerate((0, 1, 0))],
                  core_conditions=[r.core_condition(ms_level=2)],
                  conditions=[r.condition(core_index=0), r.condition(core_index=0)])
    c0, c1 = a.unique_acquisition_conditions
    for c in (c0, c1):
        assert rows(a.get_tic(c)) == [(i, 1.0 + i, 10.0 + i, 100.0 + i) for i in range(3)]
        assert rows(a.get_bpc(c)) == [(i, 1.0 + i, 1.0 + i, 100.0 + i) for i in range(3)]
        assert [p.spectrum_index for p in a.get_tic(c, ValueRange(1.5, 3.0))] == [1, 2]
        assert rows(a.get_xic(Option(c, ValueRange(0.0, 1000.0)))) == [
            (i, 1.0 + i, 1.0, 100.0 + i) for i in range(3)]
    assert [[p.spectrum_index for p in x] for x in a.get_multiple_xic(
        [Option(c0, ValueRange(0.0, 1000.0)),
         Option(c1, ValueRange(0.0, 1000.0), ValueRange(1.5, 3.0))])] == [[0, 1, 2], [1, 2]]
