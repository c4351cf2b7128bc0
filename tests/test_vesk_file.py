"""VeskFile, the public entry point: construction and its failures, versions, measurements by
index, closing (explicitly, by a with block, by the finalizer) and what a closed file still
answers."""

import gc
import os
import pathlib
import sys

import pytest

from vesk_data_access.access import VeskFile
from vesk_data_access.common import ValueRange
from vesk_data_access.exception import VeskException, VeskVersionException
from vesk_data_access.qual import ChromatogramFilterOption
from vesk_writer import blocks as b
from vesk_writer import files as f
from vesk_writer import layout as L
from vesk_writer import values as v
from private import Private

CHROMATOGRAM = L.plain_chromatogram([0.5, 1.0], [10.0, 20.0])
ONE_QUAN = [L.Measurement([L.QuanFunction(CHROMATOGRAM, detector_type=1)], sample_name="S1")]


def open_fds():
    gc.collect()  # files that earlier tests left to their finalizers
    return len(os.listdir("/proc/self/fd"))


def is_closed(vesk_file):
    return Private(Private(vesk_file).reader).stream.closed


@pytest.fixture
def unraisable(monkeypatch):
    """The exceptions that finalizers report instead of raising."""
    reported = []
    monkeypatch.setattr(sys, "unraisablehook", reported.append)
    return reported


def test_opening_reads_versions_and_counts(write_file):
    path = str(write_file(L.build_file(ONE_QUAN * 2)))
    vesk = VeskFile(file_path=path)
    assert vesk.file_path is path and str(vesk) is path and repr(vesk) is path
    assert vesk.get_file_format_version() == "3.6.0"
    assert vesk.get_converter_version() == "1.2.3"
    assert vesk.get_measurement_count() == 2
    assert not is_closed(vesk)


def test_a_format_without_converter_version(open_vesk):
    vesk = open_vesk(ONE_QUAN, version=(3, 2, 7))
    assert vesk.get_file_format_version() == "3.2.7"
    assert vesk.get_converter_version() == "0.0.0"
    assert vesk.get_measurement(0).get_quan_analysis(0).chromatogram_points[1].intensity == 20.0


def test_the_text_form_is_the_path_as_given(tmp_path, monkeypatch):
    (tmp_path / "run.vesk").write_bytes(L.build_file([]))
    monkeypatch.chdir(tmp_path)
    vesk = VeskFile("./run.vesk")
    assert str(vesk) == repr(vesk) == vesk.file_path == "./run.vesk"
    assert str(VeskFile(tmp_path / "run.vesk")) == str(tmp_path / "run.vesk")


@pytest.mark.parametrize("index", [-1, 2, 3])
def test_indices_outside_the_measurements(open_vesk, index):
    vesk = open_vesk(ONE_QUAN * 2)
    with pytest.raises(VeskException) as info:
        vesk.get_measurement(index=index)
    assert type(info.value) is VeskException and str(info.value) == "Index out of range"


def test_a_file_without_measurements(open_vesk):
    vesk = open_vesk([])
    assert vesk.get_measurement_count() == 0
    with pytest.raises(VeskException, match="^Index out of range$"):
        vesk.get_measurement(0)


def test_every_call_makes_a_new_measurement(open_vesk):
    vesk = open_vesk(ONE_QUAN)
    first, second = vesk.get_measurement(0), vesk.get_measurement(0)
    assert first is not second and first != second
    assert first.supplemental_properties is second.supplemental_properties


def test_a_file_beyond_one_window(open_vesk):
    n = 40_000  # 320 kB of uncompressed points before the function index block
    times = [i * 0.001 for i in range(n)]
    content = b.chromatogram_plain_content(times, [float(i % 97) for i in range(n)])
    big = b.chromatogram_block(b.segment(b.CHROMATOGRAM_NO_COMPRESSION, content, compressed=False))
    vesk = open_vesk([L.Measurement([L.AnalogFunction(big)]), *ONE_QUAN])
    trace = vesk.get_measurement(0).get_analog_analysis(0).chromatogram_points
    assert len(trace) == n and trace[-1].intensity == float((n - 1) % 97)
    assert vesk.get_measurement(1).get_quan_analysis(0).chromatogram_points[0].intensity == 10.0
    vesk.close()
    with pytest.raises(ValueError, match="closed file"):
        vesk.get_measurement(1)


def test_failed_construction(tmp_path, unraisable):
    missing = str(tmp_path / "missing.vesk")
    text = tmp_path / "notes.txt"
    text.write_text("plain text, not a Vesk file\n")
    newer = tmp_path / "newer.vesk"
    newer.write_bytes(f.vesk_file((3, 6, 0)).replace(v.mini(3) + v.mini(6) + v.uint16(0),
                                                     v.mini(3) + v.mini(7) + v.uint16(0), 1))
    with pytest.raises(OSError) as opened:
        open(tmp_path, "rb")
    cases = [
        (missing, VeskException, "File not found: " + missing),
        (str(text), VeskException, "Vesk symbol could not be read"),
        (str(newer), VeskVersionException,
         "Unsupported Version: 3.7.0. Please update Vesk API."),
        (str(tmp_path), type(opened.value), str(opened.value)),
    ]
    before = open_fds()
    for path, error, message in cases:
        with pytest.raises(Exception) as info:
            VeskFile(path)
        assert type(info.value) is error and str(info.value) == message
        del info
        # a file opened before the failure is closed with the discarded object
        assert open_fds() == before
    assert unraisable == []


class PathLike:
    """An os.PathLike of the caller's, giving str or bytes."""

    def __init__(self, path):
        self.path = path

    def __fspath__(self):
        return self.path


PATH_KINDS = {
    "str": str,
    "bytes": os.fsencode,
    "Path": pathlib.Path,
    "PathLike of str": PathLike,
    "PathLike of bytes": lambda p: PathLike(os.fsencode(p)),
}


@pytest.mark.parametrize("kind", PATH_KINDS.values(), ids=PATH_KINDS.keys())
@pytest.mark.parametrize("name", ["run.vesk", "r\xfcn.vesk"])
def test_every_kind_of_path_opens_or_is_not_found(tmp_path, kind, name):
    existing = tmp_path / name
    existing.write_bytes(L.build_file(ONE_QUAN))
    path = kind(str(existing))
    vesk = VeskFile(path)
    assert vesk.file_path is path and vesk.get_measurement_count() == 1
    vesk.close()
    missing = kind(str(tmp_path / ("missing " + name)))
    with pytest.raises(VeskException) as info:
        VeskFile(missing)
    assert type(info.value) is VeskException
    assert str(info.value) == "File not found: " + os.fsdecode(missing)


def test_the_path_parameter_reads_as_the_path_types():
    assert ("file_path: str | bytes | os.PathLike[str] | os.PathLike[bytes]"
            in VeskFile.__init__.__doc__)


def test_a_bytes_path_that_is_no_utf8_names_itself_as_the_system_decodes_it(tmp_path):
    missing = os.fsencode(str(tmp_path)) + b"/\xff.vesk"
    with pytest.raises(VeskException) as info:
        VeskFile(missing)
    assert str(info.value) == "File not found: " + os.fsdecode(missing)


@pytest.mark.parametrize("path, probe", [(None, os.stat), (PathLike(3), os.fspath)],
                         ids=["None", "PathLike of int"])
def test_what_is_no_path_is_refused_as_the_system_refuses_it(path, probe):
    with pytest.raises(TypeError) as expected:
        probe(path)
    with pytest.raises(TypeError) as info:
        VeskFile(path)
    assert str(info.value) == str(expected.value)


def test_with_block_closes_and_lets_the_exception_through(open_vesk):
    outer = open_vesk(ONE_QUAN)
    with pytest.raises(KeyError):
        with outer as vesk:
            assert vesk is outer
            raise KeyError("inside")
    assert is_closed(vesk)
    vesk.close()
    assert vesk.__exit__(None, None, None) is None and vesk.__enter__() is vesk


def test_closing_is_idempotent_and_memory_keeps_answering(open_vesk):
    vesk = open_vesk(ONE_QUAN)
    m = vesk.get_measurement(0)
    a = m.get_quan_analysis(0)
    assert vesk.close() is None
    vesk.close()
    vesk.__del__()
    assert is_closed(vesk)
    assert (str(vesk), vesk.get_file_format_version(), vesk.get_converter_version(),
            vesk.get_measurement_count()) == (vesk.file_path, "3.6.0", "1.2.3", 1)
    assert str(m) == "[Sample Name] S1, [#Qual] 0, [#Quan] 1, [#DAD] 0, [#Analog] 0"
    assert m.sample_name == "S1" and m.supplemental_properties == {}
    assert str(a) == "[0] SIM, None" and len(a.chromatogram_points) == 2
    with pytest.raises(ValueError, match="closed file"):
        vesk.get_measurement(0)
    with pytest.raises(VeskException, match="^Index out of range$"):
        vesk.get_measurement(1)  # the bounds come first


def test_the_finalizer_closes_the_file(write_file, unraisable):
    path = str(write_file(L.build_file(ONE_QUAN)))
    before = open_fds()
    vesk = VeskFile(path)
    m = vesk.get_measurement(0)
    assert open_fds() == before + 1
    del vesk
    # only the VeskFile closes its file, even while a measurement still shares the reader
    assert open_fds() == before
    with pytest.raises(ValueError, match="closed file"):
        m.get_quan_analysis(0)
    assert unraisable == []


def closed_file_calls(open_vesk):
    """(calls that answer from what their objects read, calls that must read the file) on a
    file of every kind of analysis, closed after some spectra had their points read."""
    spectrum = L.Spectrum(L.double_spectrum([100.0, 101.0], [1.0, 2.0]),
                          profile=L.double_spectrum([100.0], [1.0]), retention_time=1.0)
    dad = L.Spectrum(L.dad_spectrum([1.0, 2.0]), retention_time=1.0)
    vesk = open_vesk([L.Measurement([L.QualFunction([spectrum, spectrum]),
                                     L.DadFunction([dad, dad], [250.0, 260.0]),
                                     *ONE_QUAN[0].functions,
                                     L.AnalogFunction(CHROMATOGRAM)])])
    m = vesk.get_measurement(0)
    q, d = m.get_qual_analysis(0), m.get_dad_analysis(0)
    quan, analog = m.get_quan_analysis(0), m.get_analog_analysis(0)
    c = q.unique_acquisition_conditions[0]
    read, dad_read = q.get_spectrum(1), d.get_spectrum(1)
    read.get_spectrum_points(), dad_read.get_spectrum_points()
    unread, dad_unread = q.get_spectrum(0), d.get_spectrum(0)
    vesk.close()
    window = ValueRange(250.0, 260.0)
    answers = {
        "VeskFile versions, count and text": lambda: (
            vesk.get_file_format_version(), vesk.get_converter_version(),
            vesk.get_measurement_count(), str(vesk), vesk.file_path),
        "Measurement metadata, counts and text": lambda: (
            m.sample_name, m.supplemental_properties, m.get_qual_analysis_count(),
            m.get_dad_analysis_count(), m.get_quan_analysis_count(),
            m.get_analog_analysis_count(), str(m)),
        "QualAnalysis counts, conditions and text": lambda: (
            q.get_spectra_count(), q.unique_acquisition_conditions, str(q)),
        "get_tic": lambda: q.get_tic(c),
        "get_bpc": lambda: q.get_bpc(c, ValueRange(0.0, 5.0)),
        "QualAnalysis.get_spectrum": lambda: q.get_spectrum(0),
        "QualAnalysis.find_nearest_spectrum": lambda: q.find_nearest_spectrum(c, 1.0),
        "Spectrum properties": lambda: (unread.retention_time, unread.acquisition_condition,
                                        unread.spectrum_type, unread.supplemental_properties),
        "points read before closing": lambda: (read.get_spectrum_points(), str(read),
                                               dad_read.get_spectrum_points(), str(dad_read)),
        "DADAnalysis counts and text": lambda: (d.get_spectra_count(), str(d)),
        "DADAnalysis.get_spectrum": lambda: d.get_spectrum(0),
        "DADAnalysis.find_nearest_spectrum": lambda: d.find_nearest_spectrum(1.0),
        "quantitative and analog points": lambda: (quan.chromatogram_points, str(quan),
                                                   analog.chromatogram_points, str(analog)),
    }
    reads = {
        "get_measurement": lambda: vesk.get_measurement(0),
        "get_qual_analysis": lambda: m.get_qual_analysis(0),
        "get_dad_analysis": lambda: m.get_dad_analysis(0),
        "get_quan_analysis": lambda: m.get_quan_analysis(0),
        "get_analog_analysis": lambda: m.get_analog_analysis(0),
        "get_xic": lambda: q.get_xic(ChromatogramFilterOption(c, ValueRange(99.0, 102.0))),
        "get_multiple_xic": lambda: q.get_multiple_xic(
            [ChromatogramFilterOption(c, ValueRange(99.0, 102.0))]),
        "get_chromatogram": lambda: d.get_chromatogram(window),
        "get_max_plot": lambda: d.get_max_plot(window, 1.0),
        "Spectrum.get_spectrum_points, first call": unread.get_spectrum_points,
        "Spectrum text, points not read": lambda: str(unread),
        "get_profile_spectrum_points": read.get_profile_spectrum_points,
        "DADSpectrum.get_spectrum_points, first call": dad_unread.get_spectrum_points,
    }
    return answers, reads


def test_after_closing_what_was_read_answers_and_what_must_read_raises(open_vesk):
    def outcome(call):
        try:
            call()
        except ValueError as e:
            return str(e)
        return "answers"

    answers, reads = closed_file_calls(open_vesk)
    assert {name: outcome(call) for name, call in answers.items()} == dict.fromkeys(
        answers, "answers")
    assert {name: outcome(call) for name, call in reads.items()} == dict.fromkeys(
        reads, "seek of closed file")


def test_an_object_never_initialised_refuses_calls_without_crashing():
    class Lazy(VeskFile):
        def __init__(self):
            pass

    for vesk in (Lazy(), VeskFile.__new__(VeskFile)):
        vesk.close()
        vesk.__del__()
        with pytest.raises(AttributeError, match="_VeskFile__file_path"):
            str(vesk)
        with pytest.raises(AttributeError, match="_VeskFile__jump_table"):
            vesk.get_measurement(0)


def test_module_names_in_load_order():
    from vesk_data_access import access, exception, qual, quan
    from vesk_data_access._internal import _description, _enum, _index, _reader

    names = [k for k in vars(access) if not k.startswith("__")]
    assert names == ["VeskSymbols", "FunctionIndex", "JumpTable", "DetectorTypes",
                     "QepFileReader", "VeskException", "QualAnalysis", "DADAnalysis",
                     "QuanAnalysis", "AnalogAnalysis", "VeskFile", "Measurement"]
    assert access.VeskSymbols is _enum.VeskSymbols
    assert (access.FunctionIndex, access.JumpTable) == (_index.FunctionIndex, _index.JumpTable)
    assert access.DetectorTypes is _description.DetectorTypes is _enum.DetectorTypes
    assert access.QepFileReader is _reader.QepFileReader
    assert access.VeskException is exception.VeskException
    assert (access.QualAnalysis, access.DADAnalysis) == (qual.QualAnalysis, qual.DADAnalysis)
    assert (access.QuanAnalysis, access.AnalogAnalysis) == (quan.QuanAnalysis,
                                                            quan.AnalogAnalysis)
    assert [k for k in vars(quan) if not k.startswith("__")] == [
        "QuanAnalysisTypes", "QuanAnalysis", "AnalogAnalysis"]
