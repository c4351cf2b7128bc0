"""DAD spectrum blocks: intensity segments paired with the function's wavelengths."""

import struct

import pytest

from vesk_data_access.common import SpectrumPoint
from vesk_data_access.exception import VeskException
from vesk_writer import blocks as b
from vesk_writer import values as v
from private import Private

WAVELENGTHS = [200.0, 210.0, 220.0]


def plain(intensities):
    return b.segment(b.DAD_INTENSITIES_INSTEAD_OF_SPECTRUM, b.dad_plain_content(intensities))


def efficient(option, intensities, power=0, **kwargs):
    return b.segment(b.DAD_INTENSITIES_ZSTD_EFFICIENT_COMPRESSION,
                     b.dad_efficient_content(option, intensities, power, **kwargs))


def decode(make_reader, block, wavelengths=WAVELENGTHS):
    reader = make_reader(block + b"\x2a")
    points = Private(reader).read_dad_spectrum(wavelengths)
    assert Private(reader).get_absolute_position() == len(block)
    assert all(type(p) is SpectrumPoint for p in points)
    return [(p.x, p.intensity) for p in points]


def test_no_segments_gives_zero_points(make_reader):
    block = bytes.fromhex("800D00800E")
    assert b.dad_block() == block
    assert decode(make_reader, block) == [(200.0, 0.0), (210.0, 0.0), (220.0, 0.0)]
    assert v.symbol(b.DAD_INTENSITIES_INSTEAD_OF_SPECTRUM) == b"\x80\x33"
    assert v.symbol(b.DAD_INTENSITIES_ZSTD_EFFICIENT_COMPRESSION) == b"\x80\x37"


@pytest.mark.parametrize(
    "segments, expected",
    [
        ([plain([1.5, 2.5, 3.5, 4.5, 5.5])], [1.5, 2.5, 3.5]),  # extra intensities dropped
        ([plain([1.0, 2.0]), efficient(0, [3, 4])], [1.0, 2.0, 3.0]),
        ([efficient(2, [150, -5], 2)], [1.5, -0.05, 0.0]),  # missing intensity: 0
        ([efficient(1, [2**53 + 1])], [2.0**53, 0.0, 0.0]),
        ([efficient(3, [7, 2**60], 1)], [0.7, 2**60 / 10, 0.0]),
    ],
)
def test_pairing(make_reader, segments, expected):
    assert decode(make_reader, b.dad_block(*segments)) == list(zip(WAVELENGTHS, expected))


def test_two_segments_five_wavelengths(make_reader):
    block = b.dad_block(plain([1.0, 2.0]), plain([3.0, 4.0]))
    wl = [1.0, 2.0, 3.0, 4.0, 5.0]
    assert decode(make_reader, block, wl) == list(zip(wl, [1.0, 2.0, 3.0, 4.0, 0.0]))


def test_empty_wavelengths_still_read_the_block(make_reader):
    assert decode(make_reader, b.dad_block(plain([1.0]), efficient(0, [2])), []) == []
    with pytest.raises(VeskException, match="^Vesk symbol error$"):
        Private(make_reader(b.dad_block(plain([1.0]), plain([1.0]), count=1))).read_dad_spectrum([])


def test_wavelength_sequences(make_reader):
    block = b.dad_block(plain([1.0]))
    assert decode(make_reader, block, (5, 6.5)) == [(5.0, 1.0), (6.5, 0.0)]
    reader = make_reader(block)
    points = Private(reader).read_dad_spectrum(wavelength_arr=[300.0])
    assert (points[0].x, points[0].intensity) == (300.0, 1.0)
    with pytest.raises(TypeError):
        Private(make_reader(block)).read_dad_spectrum(None)


@pytest.mark.parametrize(
    "segment, expected",
    [
        (efficient(0, [150, -5]), [150, -5]),
        (efficient(2, [150, -5], 2), [1.5, -0.05]),
        (efficient(1, [3]), [3.0]),
        (plain([0.5]), [0.5]),
        (efficient(0, []), []),
    ],
)
def test_get_dad_intensities_types(make_reader, segment, expected):
    reader = make_reader(segment + b"\x2a")
    got = Private(reader).get_dad_intensities()
    assert got == expected
    assert [type(x) for x in got] == [type(x) for x in expected]
    assert Private(reader).get_absolute_position() == len(segment)


@pytest.mark.parametrize(
    "segment, message",
    [
        (efficient(4, [], count=0), "Spectrum Intensity option is not correct. Value = 4"),
        (b.segment(b.DAD_INTENSITIES_ZSTD_EFFICIENT_COMPRESSION, v.tiny(63) + v.int32(5)),
         "Spectrum Intensity option is not correct. Value = 63"),
        (b.segment(b.DAD_INTENSITIES_ZSTD_EFFICIENT_COMPRESSION, v.tiny(5) + v.single(0)),
         "Int32 could not be read"),  # n is read before the option test
        (b.segment(b.SPECTRUM_ZSTD_COMPRESSION, b.spectrum_plain_content([], [])),
         "Unable to read current spectrum"),
        (v.symbol(b.END_OF_SPECTRUM), "Unable to read current spectrum"),
        (efficient(0, [1], count=-1), "Number of points is not correct. Value = -1"),
        (b.segment(b.DAD_INTENSITIES_INSTEAD_OF_SPECTRUM, b.dad_plain_content([], count=-7)),
         "Number of points is not correct. Value = -7"),
    ],
)
def test_refusals(make_reader, segment, message):
    with pytest.raises(VeskException) as info:
        Private(make_reader(segment + b"\x00")).get_dad_intensities()
    assert str(info.value) == message


def test_short_arrays(make_reader):
    with pytest.raises(struct.error):
        segment = b.segment(b.DAD_INTENSITIES_INSTEAD_OF_SPECTRUM, v.int32(2) + bytes(7))
        Private(make_reader(segment)).get_dad_intensities()
    segment = b.segment(b.DAD_INTENSITIES_ZSTD_EFFICIENT_COMPRESSION,
                        v.tiny(1) + v.int32(2) + bytes(15))
    with pytest.raises(IndexError):
        Private(make_reader(segment)).get_dad_intensities()
