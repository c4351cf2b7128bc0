"""Every method that takes an index takes what operator.index takes (int, bool, numpy integers
of every width, an object with only __index__) and then checks the bounds as for a plain int;
whatever operator.index refuses is refused with list indexing's TypeError."""

import operator

import numpy as np
import pytest

from vesk_data_access.access import Measurement, VeskFile
from vesk_data_access.exception import VeskException
from vesk_data_access.qual import DADAnalysis, QualAnalysis
from vesk_writer import layout as L


class OnlyIndex:
    """An object with nothing but __index__."""

    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


class IndexGivesText:
    def __index__(self):
        return "0"


def qual(times):
    return L.QualFunction([L.Spectrum(L.plain_spectrum([100.0], [1.0]), retention_time=t,
                                      ms_level=1, polarity=1) for t in times])


def chromatogram():
    return L.plain_chromatogram([0.5, 1.0], [10.0, 20.0])


# Counts chosen so that True (1) is valid for some methods and out of range for others.
MEASUREMENTS = [
    L.Measurement([qual([1.0, 2.0, 3.0]), qual([4.0, 5.0]),
                   L.DadFunction([L.Spectrum(L.dad_spectrum([1.0, 2.0]), retention_time=0.5)],
                                 wavelength_arr=[200.0, 210.0]),
                   L.QuanFunction(chromatogram(), compound_name="A", detector_type=1),
                   L.QuanFunction(chromatogram(), compound_name="B", detector_type=1),
                   L.AnalogFunction(chromatogram(), compound_name="UV")],
                  sample_name="first"),
    L.Measurement([], sample_name="second"),
]


@pytest.fixture(scope="module")
def vesk(tmp_path_factory):
    path = tmp_path_factory.mktemp("indices") / "indices.vesk"
    path.write_bytes(L.build_file(MEASUREMENTS))
    with VeskFile(str(path)) as opened:
        yield opened


def analysis_getter(kind):
    """The getter of one kind of analysis of the first measurement, and its count."""
    return (lambda f: getattr(f.get_measurement(0), f"get_{kind}_analysis"),
            lambda f: getattr(f.get_measurement(0), f"get_{kind}_analysis_count")(), str,
            Exception)


# name -> (the bound method of the file made by `target`, its count, a fingerprint of a result,
# the exception class of an index out of range)
METHODS = {
    "VeskFile.get_measurement": (
        lambda f: f.get_measurement, lambda f: f.get_measurement_count(),
        lambda m: m.sample_name, VeskException),
    **{f"Measurement.get_{kind}_analysis": analysis_getter(kind)
       for kind in ("qual", "dad", "quan", "analog")},
    "QualAnalysis.get_spectrum": (
        lambda f: f.get_measurement(0).get_qual_analysis(0).get_spectrum,
        lambda f: f.get_measurement(0).get_qual_analysis(0).get_spectra_count(),
        lambda s: s.retention_time, Exception),
    "DADAnalysis.get_spectrum": (
        lambda f: f.get_measurement(0).get_dad_analysis(0).get_spectrum,
        lambda f: f.get_measurement(0).get_dad_analysis(0).get_spectra_count(),
        lambda s: s.retention_time, Exception),
}

UNBOUND = {
    "VeskFile.get_measurement": VeskFile.get_measurement,
    "Measurement.get_qual_analysis": Measurement.get_qual_analysis,
    "Measurement.get_dad_analysis": Measurement.get_dad_analysis,
    "Measurement.get_quan_analysis": Measurement.get_quan_analysis,
    "Measurement.get_analog_analysis": Measurement.get_analog_analysis,
    "QualAnalysis.get_spectrum": QualAnalysis.get_spectrum,
    "DADAnalysis.get_spectrum": DADAnalysis.get_spectrum,
}

KINDS = {
    "int": int,
    "bool": bool,
    "int8": np.int8,
    "int32": np.int32,
    "int64": np.int64,
    "uint64": np.uint64,
    "only __index__": OnlyIndex,
}


def representable(kind, value):
    if kind is bool:
        return value in (0, 1)
    if kind in (int, OnlyIndex):
        return True
    info = np.iinfo(kind)
    return info.min <= value <= info.max


def make(kind, value):
    return kind(value) if kind is not bool else bool(value)


@pytest.mark.parametrize("kind", KINDS.values(), ids=KINDS.keys())
@pytest.mark.parametrize("name", METHODS)
def test_every_integer_kind_inside_and_outside(vesk, name, kind):
    target, count_of, fingerprint, out_of_range = METHODS[name]
    method, count = target(vesk), count_of(vesk)
    assert count >= 1
    tried = 0
    for value in sorted({0, count - 1, 1, -1, count, 2**64, 2**64 - 1, -2**64}):
        if not representable(kind, value):
            continue
        tried += 1
        index = make(kind, value)
        if 0 <= value < count:
            got = method(index)
            assert fingerprint(got) == fingerprint(method(value))
            # The object keeps the int that operator.index gave, never the caller's object.
            assert type(got.index) is int and got.index == value
        else:
            with pytest.raises(Exception) as info:
                method(index)
            assert type(info.value) is out_of_range
            assert str(info.value) == "Index out of range"
    assert tried >= 2


@pytest.mark.parametrize("refused, error, message", [
    (1.0, TypeError, "list indices must be integers or slices, not float"),
    (-1.0, TypeError, "list indices must be integers or slices, not float"),
    (1e30, TypeError, "list indices must be integers or slices, not float"),
    ("0", TypeError, "list indices must be integers or slices, not str"),
    (None, TypeError, "list indices must be integers or slices, not NoneType"),
    (np.float64(0.0), TypeError, "list indices must be integers or slices, not numpy.float64"),
    (IndexGivesText(), TypeError, "__index__ returned non-int (type str)"),
], ids=["float", "negative float", "huge float", "str", "None", "numpy float", "bad __index__"])
@pytest.mark.parametrize("name", METHODS)
def test_what_operator_index_refuses_is_refused_as_a_list_refuses_it(vesk, name, refused, error,
                                                                       message):
    method = METHODS[name][0](vesk)
    with pytest.raises(Exception) as info:
        method(refused)
    assert type(info.value) is error and str(info.value) == message
    # the same refusal as a list's, where the list has one
    if not isinstance(refused, IndexGivesText):
        with pytest.raises(error) as from_list:
            [0][refused]
        assert str(from_list.value) == message
    with pytest.raises(TypeError):
        operator.index(refused)


@pytest.mark.parametrize("name", METHODS)
def test_the_index_is_taken_by_keyword_and_reads_as_supports_index(vesk, name):
    method = METHODS[name][0](vesk)
    assert METHODS[name][2](method(index=np.int64(0))) == METHODS[name][2](method(0))
    assert "index: typing.SupportsIndex" in UNBOUND[name].__doc__


def test_argmax_picks_a_spectrum(vesk):
    q = vesk.get_measurement(0).get_qual_analysis(0)
    times = np.array([q.get_spectrum(i).retention_time for i in range(q.get_spectra_count())])
    assert q.get_spectrum(np.argmax(times)).retention_time == times.max()
