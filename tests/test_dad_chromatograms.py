"""The DAD chromatogram (trapezoid mean over a wavelength window) and the DAD max plot (mean
around the largest point of the window)."""

import pytest

from analysis_fixtures import open_dad, qual_description
from analysis_fixtures import spectrum as S
from vesk_data_access.common import ValueRange
from vesk_data_access.exception import VeskException
from vesk_writer import blocks as b
from vesk_writer import layout as L
from vesk_writer import values as v
from private import Private

AXIS = [200.0, 210.0, 220.0, 230.0]
# Rises, dips and rises again: the largest value of the spectrum is the last, inside most
# windows the one at 210.
RISE_DIP_RISE = [1.0, 3.0, 2.0, 4.0]
BAD = b.spectrum_block(b.segment(b.CHROMATOGRAM_ZSTD_COMPRESSION, b""))


def rows(points):
    return [(p.spectrum_index, p.retention_time, p.intensity, p.base_x_value) for p in points]


def values(points):
    return [(p.intensity, p.base_x_value) for p in points]


def one(write_file, intensities=RISE_DIP_RISE, axis=AXIS):
    return open_dad(write_file, [L.Spectrum(L.dad_spectrum(intensities), retention_time=1.0)],
                    axis)


# ---------------------------------------------------------------- chromatogram


@pytest.mark.parametrize("window, expected", [
    ((205, 225), (2.5, 210.0)),
    ((212, 218), (2.5, 212.0)),
    ((100, 199), (0.0, -1.0)),
    ((231, 300), (0.0, -1.0)),
    ((150, 200), (1.0, 200.0)),
    ((230, 240), (4.0, 230.0)),
    ((0, 1000), ((20.0 + 25.0 + 30.0) / 30, 230.0)),
    ((215, 215), (2.5, 215.0)),
    ((205, 220), ((12.5 + 25.0) / 15, 210.0)),
    ((195, 215), ((20.0 + 13.75) / 15, 210.0)),
], ids=["over three segments", "inside one segment", "below", "above", "meets first", "meets last",
        "whole", "point window", "ends on a point", "starts before"])
def test_chromatogram_window(write_file, window, expected):
    a = one(write_file)
    assert values(a.get_chromatogram(ValueRange(*window))) == [expected]


def test_chromatogram_equal_values(write_file):
    flat = one(write_file, [2.0, 2.0, 2.0, 1.0])
    assert values(flat.get_chromatogram(ValueRange(212, 218))) == [(2.0, 215.0)]
    assert values(flat.get_chromatogram(ValueRange(195, 235))) == [((20.0 + 20.0 + 15.0) / 30,
                                                                    200.0)]


def test_chromatogram_one_point_and_empty(write_file):
    assert values(one(write_file, [5.0], [300.0]).get_chromatogram(ValueRange(200, 400))) == [
        (5.0, 300.0)]
    assert values(one(write_file, [5.0], []).get_chromatogram(ValueRange(200, 400))) == [
        (0.0, -1.0)]


def test_chromatogram_over_the_spectra(write_file):
    a = open_dad(write_file, [L.Spectrum(L.dad_spectrum(RISE_DIP_RISE), retention_time=1.0),
                              L.Spectrum(BAD),
                              L.Spectrum(L.dad_efficient_spectrum([2, 2, 2, 2]),
                                         retention_time=2.0)], AXIS)
    result = a.get_chromatogram(extract_wavelength_range=ValueRange(205, 225))
    assert rows(result) == [(0, 1.0, 2.5, 210.0), (2, 2.0, 2.0, 205.0)]
    assert result is not a.get_chromatogram(ValueRange(205, 225))
    assert Private(a.get_spectrum(0)).spectrum_points is None


def test_chromatogram_without_spectra(write_file):
    assert open_dad(write_file, [], AXIS).get_chromatogram(ValueRange(0, 1)) == []
    assert open_dad(write_file, [L.Spectrum(BAD)], AXIS).get_chromatogram(ValueRange(0, 1)) == []


def test_chromatogram_follows_the_wavelength_list(write_file):
    a = one(write_file)
    qd = qual_description(a)
    Private(qd).wavelength_arr[:] = [200.0, 205.0, 210.0, 215.0]
    assert values(a.get_chromatogram(ValueRange(205, 210))) == [(2.5, 205.0)]


def test_chromatogram_without_wavelength_axis(write_file):
    a = open_dad(write_file, [S([200.0, 210.0], [1.0, 3.0], retention_time=1.0)])
    assert values(a.get_chromatogram(ValueRange(200, 210))) == [(2.0, 210.0)]


# The one input that divides by zero: x that come back to the first x, strictly inside the
# window, with no x below the window's min or at or above its max to end the walk early.
@pytest.mark.parametrize("axis, window, raises", [
    ([254.0, 254.0], (250, 258), True),
    ([254.0, 250.0, 254.0], (250, 258), True),
    ([254.0, 256.0, 254.0], (250, 258), True),
    ([254.0, 258.0, 254.0], (250, 258), False),
    ([254.0, 249.0, 254.0], (250, 258), False),
    ([254.0, 254.0], (254, 258), False),
    ([254.0, 254.0], (254, 254), False),
    ([250.0, 254.0, 258.0], (254, 254), False),
], ids=["two equal", "down to min", "up and back", "up to max", "below min", "window meets it",
        "zero-length window", "rising x, zero-length window"])
def test_chromatogram_division_by_zero(write_file, axis, window, raises):
    a = one(write_file, [1.0] * len(axis), axis)
    if raises:
        with pytest.raises(ZeroDivisionError, match="^float division by zero$"):
            a.get_chromatogram(ValueRange(*window))
    else:
        assert len(a.get_chromatogram(ValueRange(*window))) == 1


@pytest.mark.parametrize("window", [None, (205, 225)])
def test_chromatogram_refuses_a_window_that_is_no_range(write_file, window):
    with pytest.raises(TypeError, match="extract_wavelength_range"):
        one(write_file).get_chromatogram(window)


def test_decoding_errors_propagate(write_file):
    a = open_dad(write_file, [L.Spectrum(BAD, retention_time=1.0)], AXIS)
    with pytest.raises(VeskException, match="^Unable to read current spectrum$"):
        a.get_chromatogram(ValueRange(0, 1))
    with pytest.raises(VeskException, match="^Unable to read current spectrum$"):
        a.get_max_plot(ValueRange(0, 1), 1.0)


@pytest.mark.parametrize("block, axis", [
    (L.dad_spectrum(RISE_DIP_RISE), AXIS),
    (L.double_spectrum(AXIS, RISE_DIP_RISE), None),
], ids=["DAD block", "spectrum block"])
def test_a_block_without_its_end_symbol_is_refused(write_file, block, axis):
    # Another symbol where END_OF_SPECTRUM belongs. Each call decodes the whole block (the
    # window takes in every wavelength), so each reaches the end and must find it missing, as
    # the spectrum's own points do.
    end = v.symbol(b.END_OF_SPECTRUM)
    assert block.endswith(end)
    unended = block[:-len(end)] + v.symbol(b.BEGIN_OF_SPECTRUM)
    a = open_dad(write_file, [L.Spectrum(unended, retention_time=1.0)], axis)
    for call in (lambda: a.get_chromatogram(ValueRange(0, 1000)),
                 lambda: a.get_max_plot(ValueRange(0, 1000), 1.0),
                 lambda: a.get_spectrum(0).get_spectrum_points()):
        with pytest.raises(VeskException, match="^Vesk symbol error$"):
            call()


# ---------------------------------------------------------------- max plot


@pytest.mark.parametrize("intensities, window, tolerance, expected", [
    (RISE_DIP_RISE, (205, 225), 10, (2.0, 210.0)),
    (RISE_DIP_RISE, (205, 225), 5.0, (3.0, 210.0)),
    (RISE_DIP_RISE, (205, 225), -5.0, (0.0, 210.0)),
    (RISE_DIP_RISE, (205, 225), 0.0, (3.0, 210.0)),
    (RISE_DIP_RISE, (211, 219), 5.0, (0.0, -1.0)),
    (RISE_DIP_RISE, (220, 230), 10.0, (3.0, 230.0)),
    ([1.0, 5.0, 5.0, 4.0], (200, 230), 0.0, (5.0, 210.0)),
    ([9.0, 5.0, 1.0, 1.0], (210, 225), 10.0, (5.0, 210.0)),
    ([1.0, 2.0, 3.0, 9.0], (200, 220), 10.0, (14.0 / 3, 220.0)),
], ids=["around the peak", "narrow", "negative", "zero", "no point", "window ends", "equal peaks",
        "peak at min", "beyond the end"])
def test_max_plot(write_file, intensities, window, tolerance, expected):
    a = one(write_file, intensities)
    assert values(a.get_max_plot(ValueRange(*window), tolerance)) == [expected]


def test_max_plot_over_the_spectra(write_file):
    a = open_dad(write_file, [L.Spectrum(L.dad_spectrum(RISE_DIP_RISE), retention_time=1.0),
                              L.Spectrum(BAD),
                              L.Spectrum(L.dad_spectrum([0.0, 0.0, 7.0]), retention_time=2.0)],
                 AXIS)
    result = a.get_max_plot(extract_wavelength_range=ValueRange(205, 225), wavelength_tolerance=1)
    assert rows(result) == [(0, 1.0, 3.0, 210.0), (2, 2.0, 7.0, 220.0)]
    assert result is not a.get_max_plot(ValueRange(205, 225), 1)
    assert open_dad(write_file, [], AXIS).get_max_plot(ValueRange(0, 1), 1.0) == []


def test_max_plot_without_wavelength_axis(write_file):
    a = open_dad(write_file, [S([200.0, 201.0, 230.0], [1.0, 3.0, 9.0], retention_time=1.0)])
    assert values(a.get_max_plot(ValueRange(199, 220), 1.0)) == [(2.0, 201.0)]


@pytest.mark.parametrize("window, tolerance", [(ValueRange(0, 1), "1"), (ValueRange(0, 1), None),
                                               ((0, 1), 1.0)])
def test_max_plot_refuses_wrong_arguments(write_file, window, tolerance):
    a = open_dad(write_file, [L.Spectrum(BAD, retention_time=1.0)], AXIS)
    with pytest.raises(TypeError):
        a.get_max_plot(window, tolerance)
