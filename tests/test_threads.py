"""Several threads on one file: every call that reads the file holds the file's reader for the
whole call, so calls running at the same time give what they give one after another."""

import contextlib
import threading

import pytest

from private import Private
from vesk_data_access._internal._description import MeasurementDescription
from vesk_data_access.common import ValueRange
from vesk_data_access.qual import ChromatogramFilterOption as Option
from vesk_writer import layout as L

SPECTRA = 300
POINTS = 300
THREADS = 6
ROUNDS = 8
HAMMERED_ROUNDS = 16


def qual_spectrum(i):
    # Every spectrum its own values, so a point read from another spectrum changes a result.
    mz = [100.0 + 0.5 * k + 1e-3 * i for k in range(POINTS)]
    return L.Spectrum(L.double_spectrum(mz, [float((7 * i + k) % 97) for k in range(POINTS)]),
                      retention_time=0.01 * i, ms_level=1)


def dad_spectrum(i):
    return L.Spectrum(L.dad_spectrum([float((3 * i + k) % 50) for k in range(POINTS)]),
                      retention_time=0.01 * i)


def rows(points):
    return [(p.spectrum_index, p.retention_time, p.intensity, p.base_x_value) for p in points]


def test_calls_on_one_file_from_several_threads(open_vesk):
    """Each call reads hundreds of spectra with the interpreter lock released, long enough for
    the other threads, released together by a barrier, to enter their own calls meanwhile;
    they all move the one reader of the file."""
    f = open_vesk([L.Measurement([
        L.QualFunction([qual_spectrum(i) for i in range(SPECTRA)]),
        L.DadFunction([dad_spectrum(i) for i in range(SPECTRA)],
                      [190.0 + k for k in range(POINTS)]),
    ])])
    m = f.get_measurement(0)
    q, dad = m.get_qual_analysis(0), m.get_dad_analysis(0)
    (c,) = q.unique_acquisition_conditions
    options = [Option(c, ValueRange(120.0, 130.0)), Option(c, ValueRange(150.0, 190.0)),
               Option(c, ValueRange(200.0, 240.0), ValueRange(0.5, 2.5))]
    tasks = [
        lambda: [rows(x) for x in q.get_multiple_xic(options)],
        lambda: [[(p.x, p.intensity) for p in q.get_spectrum(i).get_spectrum_points()]
                 for i in range(0, SPECTRA, 3)],
        lambda: rows(dad.get_chromatogram(ValueRange(250.0, 400.0))),
        lambda: rows(dad.get_max_plot(ValueRange(200.0, 300.0), 5.0)),
        lambda: str(f.get_measurement(0).get_qual_analysis(0)),
    ]
    expected = [task() for task in tasks]
    assert len(expected[0][0]) == SPECTRA and len(expected[2]) == SPECTRA

    barrier = threading.Barrier(THREADS)
    failures = []
    got = [[] for _ in range(THREADS)]

    def work(t):
        try:
            for _ in range(ROUNDS):
                barrier.wait()
                # The threads start each round on different calls.
                order = [(t + j) % len(tasks) for j in range(len(tasks))]
                got[t].append({k: tasks[k]() for k in order})
        except BaseException as error:  # noqa: B902 - reported below
            failures.append(error)
            barrier.abort()

    threads = [threading.Thread(target=work, args=(t,)) for t in range(THREADS)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert failures == []
    for t in range(THREADS):
        for result in got[t]:
            assert [result[k] for k in range(len(tasks))] == expected


def hammered_file(open_vesk):
    return open_vesk([L.Measurement([
        L.QualFunction([qual_spectrum(i) for i in range(SPECTRA)]),
        L.DadFunction([dad_spectrum(i) for i in range(SPECTRA)],
                      [190.0 + k for k in range(POINTS)]),
    ])])


PUBLIC_CALLS = {
    "get_multiple_xic": lambda q, dad, c: [rows(x) for x in q.get_multiple_xic(
        [Option(c, ValueRange(100.0 + 15.0 * k, 103.0 + 15.0 * k)) for k in range(10)])],
    "DAD get_chromatogram": lambda q, dad, c: rows(dad.get_chromatogram(ValueRange(250.0, 400.0))),
    "get_spectrum_points": lambda q, dad, c: [
        [(p.x, p.intensity) for p in q.get_spectrum(i).get_spectrum_points()]
        for i in range(SPECTRA)],
}


@pytest.mark.parametrize("call", PUBLIC_CALLS.values(), ids=PUBLIC_CALLS.keys())
def test_private_members_wait_for_the_call_that_reads(open_vesk, call):
    """A second thread moves the file's reader through its private members, as fast as it can,
    while the first runs a public call that decodes with the interpreter lock released: each
    member takes the file's lock, and the public call positions the reader itself whenever it
    holds it, so its results are those of a run alone."""
    f = hammered_file(open_vesk)
    m = f.get_measurement(0)
    q, dad = m.get_qual_analysis(0), m.get_dad_analysis(0)
    (c,) = q.unique_acquisition_conditions
    expected = call(q, dad, c)
    reader = Private(f, "VeskFile").reader
    r = Private(reader)
    size = r.stream_length
    record = Private(MeasurementDescription).create_instance()
    started, done = threading.Event(), threading.Event()
    moves = [0]
    failures = []

    def hammer():
        try:
            while not done.is_set():
                r.set_buffer(0, size, True)
                r.get_bytes(8)
                # No description is where the reader stands (the header, or wherever the public
                # call left it): the record's read fails after moving the reader, with whatever
                # the bytes there give.
                with contextlib.suppress(Exception):
                    Private(record).read(reader)
                moves[0] += 1
                started.set()
        except BaseException as error:  # noqa: B902 - reported below
            failures.append(error)

    thread = threading.Thread(target=hammer)
    thread.start()
    try:
        started.wait()
        got = [call(q, dad, c) for _ in range(HAMMERED_ROUNDS)]
    finally:
        done.set()
        thread.join()
    assert failures == [] and moves[0] > 0
    assert got == [expected] * HAMMERED_ROUNDS
