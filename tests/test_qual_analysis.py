"""QualAnalysis: reading the spectrum index block, the acquisition conditions of the function,
the entries' objects and their identity, the text form and get_spectrum."""

import threading

import pytest

from analysis_fixtures import open_functions, open_qual, qual_analysis, rebuilt_index
from analysis_fixtures import spectrum as S
from vesk_data_access.common import PolarityTypes, SpectrumTypes, ValueRange
from vesk_data_access.exception import VeskException
from vesk_data_access.qual import ChromatogramFilterOption
from vesk_writer import layout as L
from vesk_writer import records as r
from vesk_writer import values as v
from private import Private


def conditions_text(analysis):
    return [str(c) for c in analysis.unique_acquisition_conditions]


def linked(analysis, i):
    return analysis.get_spectrum(i).acquisition_condition


# ---------------------------------------------------------------- the block


def test_empty_block(write_file):
    a = open_qual(write_file, [], index=3)
    assert a.get_spectra_count() == 0
    assert a.unique_acquisition_conditions == []
    assert str(a) == repr(a) == "[3] 0 spectra, 0 spectrum conditions"
    with pytest.raises(Exception, match="^Index out of range$"):
        a.get_spectrum(0)


def test_entries_positions_and_profiles(write_file):
    spectra = [S([100.0, 101.0], retention_time=1.0),
               L.Spectrum(L.double_spectrum([200.0], [2.0]), L.double_spectrum([5.0], [6.0])),
               S([300.0])]
    a = open_qual(write_file, spectra)
    assert a.get_spectra_count() == 3
    first = a.get_spectrum(0)
    assert [(p.x, p.intensity) for p in first.get_spectrum_points()] == [(100.0, 1.0), (101.0, 1.0)]
    assert [(p.x, p.intensity) for p in a.get_spectrum(1).get_profile_spectrum_points()] == [
        (5.0, 6.0)]
    # With profile offsets stored, an entry without a profile block points at its own block.
    assert [p.x for p in a.get_spectrum(2).get_profile_spectrum_points()] == [300.0]
    entries = Private(a).spectrum_index_list
    assert [Private(Private(e).spectrum_description).index
            for e in entries] == [0, 1, 2]
    assert Private(entries[1]).profile_position != Private(entries[1]).position


def test_no_profile_offsets(write_file):
    a = open_qual(write_file, [S([100.0]), S([200.0])])
    for i in range(2):
        assert Private(Private(a).spectrum_index_list[i]).profile_position == 0
        with pytest.raises(Exception, match="^No profile spectrum$"):
            a.get_spectrum(i).get_profile_spectrum_points()


@pytest.mark.parametrize("changes", [
    {"positions": lambda p: p + [123456, 7]},  # values beyond the count are ignored
    {"position_segments": [1, 2]},
], ids=["longer arrays", "segmented arrays"])
def test_position_array_forms(write_file, changes):
    spectra = [S([100.0]), S([200.0]), S([300.0])]
    (function,) = open_functions(write_file, [
        L.QualFunction(spectra, index_override=rebuilt_index(spectra, **changes))])
    a = qual_analysis(function)
    assert [a.get_spectrum(i).get_spectrum_points()[0].x for i in range(3)] == [
        100.0, 200.0, 300.0]


@pytest.mark.parametrize("far", [10**12, -10**12], ids=["beyond the end", "before the start"])
def test_a_spectrum_position_outside_the_file_is_refused(write_file, far):
    # The reader would stay where it is, and the block there would be taken for the spectrum.
    from analysis_fixtures import dad_analysis

    def damaged(function, blocks):
        spectra = [L.Spectrum(block, retention_time=t) for t, block in enumerate(blocks)]
        index = rebuilt_index(spectra, positions=lambda p: [p[0], p[1] + far])
        (entry,) = open_functions(write_file, [function(spectra, index_override=index)])
        return entry

    a = qual_analysis(damaged(L.QualFunction, [L.plain_spectrum([100.0], [1.0])] * 2))
    dad = dad_analysis(damaged(lambda s, **k: L.DadFunction(s, [250.0], **k),
                               [L.dad_spectrum([1.0])] * 2))
    assert a.get_spectrum(0).get_spectrum_points()[0].x == 100.0
    assert dad.get_spectrum(0).get_spectrum_points()[0].x == 250.0
    option = ChromatogramFilterOption(a.unique_acquisition_conditions[0], ValueRange(0, 1000))
    for analysis, call in [(a, lambda: a.get_spectrum(1).get_spectrum_points()),
                           (a, lambda: a.get_xic(option)),
                           (dad, lambda: dad.get_spectrum(1).get_spectrum_points()),
                           (dad, lambda: dad.get_chromatogram(ValueRange(200, 300)))]:
        position = Private(Private(analysis).spectrum_index_list[1]).position
        with pytest.raises(VeskException) as e:
            call()
        assert e.value.args == (f"Spectrum position is outside the file. Value = {position}",)


def test_a_spectrum_index_block_position_outside_the_file_is_refused(write_file):
    from analysis_fixtures import function_indices
    from private import open_reader

    block = L.function_index_block([10**9], [r.qual_function(detector_type=1)])
    path = write_file(L.build_file([L.Measurement(index_override=block)]))
    (function,) = function_indices(open_reader(path))
    with pytest.raises(VeskException) as e:
        qual_analysis(function)
    assert e.value.args[0].startswith("Spectrum index block position is outside the file. Value = ")


BEGIN = v.symbol(L.BEGIN_OF_SPECTRUM_INDEX_BLOCK)
HEAD = BEGIN + v.uint32(1) + v.boolean(False)


@pytest.mark.parametrize("block, message", [
    (v.symbol(L.END_OF_SPECTRUM_INDEX_BLOCK) + v.uint32(0), "Vesk symbol error"),
    (b"\x00\x00\x00", "Vesk symbol could not be read"),
    (BEGIN + v.int32(1), "UInt32 could not be read"),
    (BEGIN + v.uint32(1) + b"\x00", "Boolean could not be read"),
    (HEAD + v.int32(0), "Collection could not be read"),
    (HEAD + b"\xe4\x40", "TinyUInt could not be read"),
    (HEAD + b"\xe4\x01" + v.uint32(8), "Int32 could not be read"),
    (HEAD + v.int64_array([0]) + v.uint32(0), "Int32 could not be read"),
    (L.spectrum_index_block([0], [r.spectrum_description()], end=BEGIN), "Vesk symbol error"),
    (L.spectrum_index_block([0], [r.spectrum_description()] * 2),
     "Spectrum position array is shorter than the spectrum count. Value = 1"),
], ids=["begin marker", "no marker", "count", "profile flag", "array", "segment count",
        "segment size", "sub-buffer size", "end marker", "short array"])
def test_damaged_block(write_file, block, message):
    (function,) = open_functions(write_file, [L.QualFunction(index_override=block)])
    with pytest.raises(VeskException) as e:
        qual_analysis(function)
    assert e.value.args == (message,)


def test_every_creation_reads_anew(write_file):
    (function,) = open_functions(write_file, [L.QualFunction([S(ms_level=2)])])
    a, b = qual_analysis(function, 0), qual_analysis(function, 1)
    assert (a.index, b.index) == (0, 1)
    ea, eb = Private(a).spectrum_index_list[0], Private(b).spectrum_index_list[0]
    assert ea is not eb
    assert linked(a, 0) is not linked(b, 0) and linked(a, 0) == linked(b, 0)
    assert Private(a).function_index is function
    assert Private(a).reader is Private(function).reader


# ---------------------------------------------------------------- conditions from the spectra


def test_derived_conditions_deduplicated_and_sorted(write_file):
    ms2 = dict(ms_level=2, polarity=1, collision_energy=25.0)
    a = open_qual(write_file, [S(**ms2), S(ms_level=1, polarity=1), S(**ms2)])
    assert conditions_text(a) == ["MS1+", "MS2+, [Collision Energy] 25.0"]
    first, third = linked(a, 0), linked(a, 2)
    assert first == third and first is not third
    assert a.unique_acquisition_conditions[1] is first
    assert str(a) == "[0] 3 spectra, 2 spectrum conditions"


def test_derived_sort_key(write_file):
    a = open_qual(write_file, [S(ms_level=2, polarity=2), S(ms_level=2, polarity=1,
                                                            collision_energy=10.0),
                               S(ms_level=2, polarity=1), S(ms_level=1)])
    assert conditions_text(a) == ["MS1", "MS2+", "MS2+, [Collision Energy] 10.0", "MS2-"]


def test_derived_sort_by_ms_level_first(write_file):
    # Equal in polarity and collision energy: the MS level alone orders them, against the order
    # in which the spectra bring them.
    a = open_qual(write_file, [S(ms_level=k, polarity=1, collision_energy=10.0) for k in (3, 1, 2)])
    assert conditions_text(a) == [f"MS{k}+, [Collision Energy] 10.0" for k in (1, 2, 3)]


def test_derived_equal_keys_keep_first_appearance(write_file):
    a = open_qual(write_file, [S(mass_range=(300, 400)), S(mass_range=(100, 200)),
                               S(mass_range=(300, 400))])
    assert conditions_text(a) == ["MS1, [Mass Range] 300.00000 to 400.00000",
                                  "MS1, [Mass Range] 100.00000 to 200.00000"]


def test_derived_conditions_are_each_spectrums_own(write_file):
    # 0.0 and -0.0 are equal, so one class; the second spectrum's object still shows its own.
    a = open_qual(write_file, [S(collision_energy=0.0, mass_range=(50, 60)),
                               S(collision_energy=-0.0, mass_range=(50, 60))])
    assert conditions_text(a) == ["MS1, [Mass Range] 50.00000 to 60.00000, "
                                  "[Collision Energy] 0.0"]
    second = linked(a, 1)
    assert str(second) == ("MS1, [Mass Range] 50.00000 to 60.00000, [Collision Energy] -0.0")
    entry = Private(a).spectrum_index_list[1]
    description = Private(entry).spectrum_description
    assert Private(description).acquisition_condition is second
    assert second.mass_range is Private(description).mass_range


def test_nan_conditions_stay_apart(write_file):
    nan = float("nan")
    a = open_qual(write_file, [S(collision_energy=nan), S(collision_energy=nan), S()])
    assert conditions_text(a) == ["MS1", "MS1, [Collision Energy] nan",
                                  "MS1, [Collision Energy] nan"]


def test_nan_energy_sorts_after_every_number(write_file):
    # A NaN orders against no number; the list puts it after them all, first spectrum first.
    nan = float("nan")
    a = open_qual(write_file, [S(collision_energy=e) for e in (nan, 10.0, None, 5.0, nan)])
    assert conditions_text(a) == ["MS1", "MS1, [Collision Energy] 5.0",
                                  "MS1, [Collision Energy] 10.0", "MS1, [Collision Energy] nan",
                                  "MS1, [Collision Energy] nan"]


# ---------------------------------------------------------------- stored conditions


def stored_function(spectra, **fields):
    fields.setdefault("core_conditions", [r.core_condition(ms_level=2, polarity=1,
                                                           mass_range=(50, 500)),
                                          r.core_condition(ms_level=1)])
    fields.setdefault("conditions", [r.condition(core_index=1, precursor_range=(1, 2)),
                                     r.condition(core_index=0, precursor_value=300.5)])
    return L.QualFunction(spectra, **fields)


def test_stored_conditions_shared_by_index(write_file):
    (function,) = open_functions(write_file, [stored_function(
        [S(acquisition_condition_index=1), S(acquisition_condition_index=0),
         S(acquisition_condition_index=1), S(), S(acquisition_condition_index=-1)])])
    a = qual_analysis(function)
    unique = a.unique_acquisition_conditions
    assert conditions_text(a) == [
        "MS1, [Precursor Range] 1.00000 to 2.00000",
        "MS2+, [Mass Range] 50.00000 to 500.00000, [Precursor Value] 300.5"]
    assert [linked(a, i) is unique[k] for i, k in enumerate([1, 0, 1, 0, 1])] == [True] * 5
    assert Private(a).unique_acquisition_conditions is unique
    # The condition's ranges are the records' own objects.
    qd = Private(Private(function).function_description).qual_description
    stored = Private(qd).unique_acquisition_condition_list
    assert unique[0].precursor_range is Private(stored[0]).precursor_range
    core = Private(stored[1]).internal_acquisition_core_condition
    assert unique[1].mass_range is Private(core).mass_range
    assert a.supplemental_properties is Private(qd).supplemental_properties


def test_stored_conditions_without_core_conditions(write_file):
    a = open_qual(write_file, [S()], core_conditions=None,
                  conditions=[r.condition(precursor_value=2.5, precursor_range=(3, 4))])
    (c,) = a.unique_acquisition_conditions
    assert (c.ms_level, c.polarity, c.original_measured_spectrum_type, c.mass_range) == (
        1, PolarityTypes.NA, SpectrumTypes.NA, None)
    assert c.additional_conditions == []
    assert str(c) == "MS1, [Precursor Value] 2.5, [Precursor Range] 3.00000 to 4.00000"


def test_empty_stored_list_keeps_no_conditions(write_file):
    a = open_qual(write_file, [], core_conditions=[], conditions=[])
    assert a.unique_acquisition_conditions == []


@pytest.mark.parametrize("spectra, value", [
    ([S(acquisition_condition_index=2)], 2),
    ([S(acquisition_condition_index=-3)], -3),
], ids=["beyond", "before"])
def test_stored_index_out_of_range(write_file, spectra, value):
    (function,) = open_functions(write_file, [stored_function(spectra)])
    with pytest.raises(VeskException) as e:
        qual_analysis(function)
    assert e.value.args == (f"Acquisition condition index is out of range. Value = {value}",)


def test_stored_list_empty_with_spectra(write_file):
    (function,) = open_functions(write_file, [L.QualFunction([S()], conditions=[])])
    with pytest.raises(VeskException, match="Value = 0$"):
        qual_analysis(function)


def test_function_without_qual_description_fails_on_its_block_first(write_file):
    # A quantitative function's block is no spectrum index block: that error comes before the
    # missing description's.
    (function,) = open_functions(write_file, [L.QuanFunction(L.plain_chromatogram([1.0], [2.0]))])
    with pytest.raises(VeskException) as e:
        qual_analysis(function)
    assert e.value.args == ("Vesk symbol error",)


# ---------------------------------------------------------------- entries, identity, laziness


def test_entry_objects_made_once(write_file):
    a = open_qual(write_file, [S([100.0]), S([200.0])])
    s1, s2 = a.get_spectrum(1), a.get_spectrum(1)
    assert s1 is not s2
    assert Private(s1).spectrum_index is Private(s2).spectrum_index
    assert s1.acquisition_condition is s2.acquisition_condition
    assert s1.supplemental_properties is s2.supplemental_properties
    entries = Private(a).spectrum_index_list
    assert entries is Private(a).spectrum_index_list
    assert entries[1] is Private(s1).spectrum_index
    assert Private(a.get_spectrum(0)).spectrum_index is entries[0]


# Ways to a spectrum's condition: (analysis, another analysis of its function, spectrum).
ROUTES = {
    "spectrum": lambda a, other, i: linked(a, i),
    "entry list": lambda a, other, i: Private(Private(
        Private(a).spectrum_index_list[i]).spectrum_description).acquisition_condition,
    "nearest": lambda a, other, i: a.find_nearest_spectrum(linked(other, i),
                                                           float(i)).acquisition_condition,
}


@pytest.mark.parametrize("route", ROUTES)
@pytest.mark.parametrize("stored", [False, True], ids=["derived", "stored"])
def test_conditions_read_before_the_list_are_its_entries(write_file, stored, route):
    # Spectra 0 and 2 are MS2, 1 and 3 MS1; their conditions are read last spectrum first,
    # before the analysis is asked for its list.
    if stored:
        spectra = [S(retention_time=float(i), acquisition_condition_index=1 - i % 2)
                   for i in range(4)]
        fields = dict(core_conditions=[r.core_condition(ms_level=1), r.core_condition(ms_level=2)],
                      conditions=[r.condition(core_index=0), r.condition(core_index=1)])
    else:
        spectra = [S(retention_time=float(i), ms_level=2 - i % 2) for i in range(4)]
        fields = {}
    (function,) = open_functions(write_file, [L.QualFunction(spectra, **fields)])
    a, other = qual_analysis(function), qual_analysis(function)
    read = {i: ROUTES[route](a, other, i) for i in (3, 2, 1, 0)}
    ms1, ms2 = a.unique_acquisition_conditions
    assert (ms1, ms2) == (read[1], read[0])
    assert ms1 is read[1] and ms2 is read[0]
    # A stored condition is shared by its spectra; a derived one is each spectrum's own.
    assert (read[3] is ms1 and read[2] is ms2) is stored
    assert [linked(a, i) is read[i] for i in range(4)] == [True] * 4


def test_read_again_replaces_everything(write_file):
    a = open_qual(write_file, [S(ms_level=2)])
    before = (Private(a).spectrum_index_list, a.unique_acquisition_conditions)
    Private(a).read()
    after = (Private(a).spectrum_index_list, a.unique_acquisition_conditions)
    assert after[0] is not before[0] and after[1] is not before[1]
    assert conditions_text(a) == ["MS2"]


def test_read_again_while_another_thread_computes(write_file):
    a = open_qual(write_file, [S([100.0 + i], retention_time=float(i), ms_level=1 + i % 2)
                               for i in range(200)])
    option = ChromatogramFilterOption(a.unique_acquisition_conditions[0], ValueRange(0, 1000))
    failures = []

    def compute():
        try:
            for _ in range(30):
                condition = a.unique_acquisition_conditions[0]
                assert len(a.get_xic(option)) == 100
                assert len(a.get_tic(condition)) == 100
                a.find_nearest_spectrum(condition, 50.0)
        except BaseException as error:  # noqa: B902 - reported below
            failures.append(error)

    threads = [threading.Thread(target=compute) for _ in range(2)]
    for t in threads:
        t.start()
    for _ in range(30):
        Private(a).read()
    for t in threads:
        t.join()
    assert failures == []


@pytest.mark.parametrize("index", [-1, 2, 2**70])
def test_get_spectrum_out_of_range(write_file, index):
    a = open_qual(write_file, [S(), S()])
    with pytest.raises(Exception) as e:
        a.get_spectrum(index)
    assert type(e.value) is Exception and str(e.value) == "Index out of range"


def test_get_spectrum_refuses_a_non_integer(write_file):
    a = open_qual(write_file, [S()])
    with pytest.raises(TypeError):
        a.get_spectrum(0.0)
    assert a.get_spectrum(index=0).index == 0
