"""Spectrum and DADSpectrum: header values from the description, points decoded once and kept,
profile points decoded on every call, the DAD decoder over the function's wavelengths."""

import pytest

from analysis_fixtures import open_dad, open_qual, qual_description
from analysis_fixtures import spectrum as S
from vesk_data_access.common import SpectrumTypes
from vesk_data_access.exception import VeskException
from vesk_writer import blocks as b
from vesk_writer import layout as L
from vesk_writer import records as r
from private import Private

BAD_SEGMENT = b.spectrum_block(b.segment(b.CHROMATOGRAM_ZSTD_COMPRESSION, b""))
DAD_SEGMENT = L.dad_spectrum([1.0, 2.0])


def xy(points):
    return [(p.x, p.intensity) for p in points]


def position(s):
    reader = Private(Private(s).spectrum_index).reader
    return Private(reader).get_absolute_position()


# ---------------------------------------------------------------- Spectrum


def test_points_decoded_once_and_kept(write_file):
    a = open_qual(write_file, [S([100.0, 200.0], [1.0, 2.0]), S([300.0])])
    s = a.get_spectrum(0)
    assert Private(s).spectrum_points is None
    points = s.get_spectrum_points()
    assert xy(points) == [(100.0, 1.0), (200.0, 2.0)]
    a.get_spectrum(1).get_spectrum_points()  # the reader moves elsewhere
    at = position(s)
    assert s.get_spectrum_points() is points and Private(s).spectrum_points is points
    assert position(s) == at
    # Another Spectrum of the same entry decodes on its own.
    other = a.get_spectrum(0).get_spectrum_points()
    assert other is not points and xy(other) == xy(points)


def test_text_decodes_and_counts_the_kept_list(write_file):
    a = open_qual(write_file, [S()] * 5 + [S([1.0, 2.0])])
    s = a.get_spectrum(5)
    assert str(s) == repr(s) == "[5] 2 points"
    points = Private(s).spectrum_points
    assert s.get_spectrum_points() is points
    points.append(points[0])
    assert str(s) == "[5] 3 points"


def test_zero_segments(write_file):
    a = open_qual(write_file, [L.Spectrum(b.spectrum_block())])
    s = a.get_spectrum(0)
    assert s.get_spectrum_points() == []
    assert s.get_spectrum_points() is s.get_spectrum_points()


def test_profile_points_every_call(write_file):
    a = open_qual(write_file, [L.Spectrum(L.double_spectrum([1.0], [2.0]),
                                          L.double_spectrum([3.0, 4.0], [5.0, 6.0]))])
    s = a.get_spectrum(0)
    first, second = s.get_profile_spectrum_points(), s.get_profile_spectrum_points()
    assert first is not second and xy(first) == xy(second) == [(3.0, 5.0), (4.0, 6.0)]
    assert Private(s).spectrum_points is None
    assert xy(s.get_spectrum_points()) == [(1.0, 2.0)]


def test_no_profile_spectrum(write_file):
    s = open_qual(write_file, [S([7.0])]).get_spectrum(0)
    for _ in range(2):
        with pytest.raises(Exception) as e:
            s.get_profile_spectrum_points()
        assert type(e.value) is Exception and str(e.value) == "No profile spectrum"
    assert xy(s.get_spectrum_points()) == [(7.0, 1.0)]


def test_failed_decoding_keeps_nothing(write_file):
    s = open_qual(write_file, [L.Spectrum(BAD_SEGMENT)]).get_spectrum(0)
    for _ in range(2):
        with pytest.raises(VeskException, match="^Unable to read current spectrum$"):
            s.get_spectrum_points()
        assert Private(s).spectrum_points is None
    with pytest.raises(VeskException, match="^Unable to read current spectrum$"):
        str(s)


def test_header_values(write_file):
    props = r.supplemental([("a", "1"), ("b", "2")])
    a = open_qual(write_file, [S(), S(retention_time=1.5, precursor_index=3, product_indices=[4, 5],
                                     spectrum_type=2, supplemental_properties=props)])
    bare, full = a.get_spectrum(0), a.get_spectrum(1)
    assert (bare.index, bare.precursor_index, bare.retention_time, bare.product_indices,
            bare.spectrum_type, bare.supplemental_properties) == (
        0, None, None, None, SpectrumTypes.NA, {})
    assert bare.supplemental_properties is bare.supplemental_properties
    assert (full.index, full.precursor_index, full.retention_time, full.product_indices,
            full.spectrum_type, full.supplemental_properties) == (
        1, 3, 1.5, [4, 5], SpectrumTypes.PROFILE, {"a": "1", "b": "2"})
    description = Private(Private(full).spectrum_index).spectrum_description
    assert full.product_indices is Private(description).product_indices
    assert full.supplemental_properties is (
        Private(description).supplemental_properties)


def test_factory_takes_any_entry_and_index(write_file):
    a = open_qual(write_file, [S([9.0])])
    from vesk_data_access.qual import Spectrum

    entry = Private(a).spectrum_index_list[0]
    s = Private(Spectrum).create_instance(entry, 42)
    assert (s.index, Private(s).index, Private(s).spectrum_index) == (42, 42, entry)
    assert str(s) == "[42] 1 points"
    stray = Private(Spectrum).create_instance(3.5, 0)
    with pytest.raises(AttributeError, match="_SpectrumIndex__spectrum_description"):
        stray.retention_time


# ---------------------------------------------------------------- DADSpectrum

WAVELENGTHS = [200.0, 210.0, 220.0]


@pytest.mark.parametrize("block, expected", [
    (L.dad_spectrum([1.0, 2.0, 3.0]), [(200.0, 1.0), (210.0, 2.0), (220.0, 3.0)]),
    (L.dad_efficient_spectrum([4, 5]), [(200.0, 4.0), (210.0, 5.0), (220.0, 0.0)]),
    (L.dad_spectrum([1.0, 2.0, 3.0, 4.0]), [(200.0, 1.0), (210.0, 2.0), (220.0, 3.0)]),
    (b.dad_block(), [(200.0, 0.0), (210.0, 0.0), (220.0, 0.0)]),
], ids=["equal", "fewer", "more", "no segment"])
def test_dad_points_one_per_wavelength(write_file, block, expected):
    d = open_dad(write_file, [L.Spectrum(block)], WAVELENGTHS).get_spectrum(0)
    assert xy(d.get_spectrum_points()) == expected
    assert d.get_spectrum_points() is d.get_spectrum_points()
    assert str(d) == repr(d) == "[0] 3 points"


def test_dad_wavelength_list_shared(write_file):
    a = open_dad(write_file, [L.Spectrum(DAD_SEGMENT, retention_time=2.0,
                                         supplemental_properties=r.supplemental([("k", "v")]))],
                 WAVELENGTHS)
    d1, d2 = a.get_spectrum(0), a.get_spectrum(0)
    qd = qual_description(a)
    wavelengths = Private(qd).wavelength_arr
    assert Private(d1).wavelength_arr is wavelengths and Private(d2).wavelength_arr is wavelengths
    assert (d1.index, d1.retention_time, d1.supplemental_properties) == (0, 2.0, {"k": "v"})
    # The list is read when the points are decoded.
    wavelengths[0] = 199.5
    assert xy(d1.get_spectrum_points()) == [(199.5, 1.0), (210.0, 2.0), (220.0, 0.0)]
    assert d2.get_spectrum_points() is not d1.get_spectrum_points()


def test_dad_empty_wavelength_list(write_file):
    assert open_dad(write_file, [L.Spectrum(DAD_SEGMENT)], []).get_spectrum(0).get_spectrum_points() == []


def test_dad_without_wavelengths(write_file):
    a = open_dad(write_file, [S([5.0, 6.0], [7.0, 8.0]), L.Spectrum(DAD_SEGMENT)])
    plain, dad = a.get_spectrum(0), a.get_spectrum(1)
    assert Private(plain).wavelength_arr is None
    assert xy(plain.get_spectrum_points()) == [(5.0, 7.0), (6.0, 8.0)]
    with pytest.raises(VeskException, match="^Unable to read current spectrum$"):
        dad.get_spectrum_points()
    assert Private(dad).spectrum_points is None
