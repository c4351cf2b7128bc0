"""Spectrum blocks: segments of the nine encodings and how their points are joined."""

import struct

import pytest

from vesk_data_access.common import SpectrumPoint
from vesk_data_access.exception import VeskException
from vesk_writer import blocks as b
from vesk_writer import records as r
from vesk_writer import values as v
from private import Private

TRAILER = b"\x2a"


def points_of(reader):
    points = Private(reader).read_spectrum()
    assert all(type(p) is SpectrumPoint for p in points)
    return [(p.x, p.intensity) for p in points]


def decode(make_reader, data):
    """Points of the block, checking the cursor ends right after it."""
    reader = make_reader(data + TRAILER)
    points = points_of(reader)
    assert Private(reader).get_absolute_position() == len(data)
    return points


def plain(mz, intensities, symbol=b.SPECTRUM_NO_COMPRESSION, **kwargs):
    double = symbol == b.SPECTRUM_ZSTD_COMPRESSION_WITH_DOUBLE
    return b.segment(symbol, b.spectrum_plain_content(mz, intensities, double=double, **kwargs),
                     compressed=symbol != b.SPECTRUM_NO_COMPRESSION)


def indexed(symbol, coefficients, steps, intensities):
    return b.segment(symbol, b.spectrum_index_content(*coefficients, steps, intensities))


def efficient52(mz, intensities, power=2):
    return b.segment(b.SPECTRUM_ZSTD_EFFICIENT_COMPRESSION,
                     b.zstd_efficient_content(0, mz, intensities, power))


def test_float32_segment_byte_layout(make_reader):
    # Byte for byte: begin symbol, one segment, symbol 40, the point count, the m/z array, the
    # intensity array, end symbol. Every other test writes its blocks with the same writer.
    block = bytes.fromhex("800D 01 8028 C202000000 0000C842 00407A43 00007A44 00004841 800E")
    assert b.spectrum_block(plain([100.0, 250.25], [1000.0, 12.5])) == block
    assert decode(make_reader, block) == [(100.0, 1000.0), (250.25, 12.5)]


@pytest.mark.parametrize("symbol", [b.SPECTRUM_NO_COMPRESSION, b.SPECTRUM_ZSTD_COMPRESSION,
                                    b.SPECTRUM_ZSTD_COMPRESSION_WITH_DOUBLE])
def test_point_array_encodings(make_reader, symbol):
    mz = [100.5, 445.12, -1.0]
    block = b.spectrum_block(plain(mz, [1.0, 2.5, 0.0], symbol))
    widened = mz if symbol == 50 else [struct.unpack("<f", struct.pack("<f", x))[0] for x in mz]
    assert decode(make_reader, block) == list(zip(widened, [1.0, 2.5, 0.0]))


def test_quadratic_index_segment(make_reader):
    block = b.spectrum_block(
        indexed(b.SPECTRUM_MZ_AND_ZSTD_COMPRESSION, (0.0, 0.5, 100.0), [1, 2], [3.0, 4.0]))
    assert decode(make_reader, block) == [(100.5, 3.0), (101.5, 4.0)]


def test_quadratic_order_of_operations(make_reader):
    a, bb, c = 1e-7, 0.1, 1e-3
    steps = [123457, -7, 2**31 - 1]
    block = b.spectrum_block(
        indexed(b.SPECTRUM_MZ_AND_ZSTD_COMPRESSION, (a, bb, c), steps, [1.0] * 3))
    k, expected = 0, []
    for s in steps:
        k += s
        expected.append((a * k * k + bb * k) + c)
    assert [p[0] for p in decode(make_reader, block)] == expected


def test_sciex_index_segments_restart_the_index(make_reader):
    seg = indexed(b.SPECTRUM_BY_SCIEX_FORMAT, (0.5, 10.0, 0.25), [100, -60], [1.0, 2.0])
    points = decode(make_reader, b.spectrum_block(seg, seg))
    mass = [(0.5 * (k * 0.25 - 10.0)) ** 2 for k in (100, 40)]
    assert points == list(zip(mass, [1.0, 2.0])) * 2
    assert points[0][0] == 56.25


def test_segments_join(make_reader):
    first = plain([1.0], [1.0])
    second = plain([2.0], [2.0], b.SPECTRUM_ZSTD_COMPRESSION)
    eff = efficient52([500], [7])
    assert decode(make_reader, b.spectrum_block(first, second)) == [(1.0, 1.0), (2.0, 2.0)]
    # An efficient segment replaces what came before; later segments extend its list.
    assert decode(make_reader, b.spectrum_block(first, eff)) == [(5.0, 7.0)]
    assert decode(make_reader, b.spectrum_block(eff, first, second)) == [
        (5.0, 7.0), (1.0, 1.0), (2.0, 2.0)]


def test_empty_block_and_empty_segments(make_reader):
    assert decode(make_reader, b.spectrum_block()) == []
    block = b.spectrum_block(plain([], []), plain([], [], b.SPECTRUM_ZSTD_COMPRESSION),
                             indexed(b.SPECTRUM_MZ_AND_ZSTD_COMPRESSION, (1.0, 1.0, 1.0), [], []))
    assert decode(make_reader, block) == []


def test_extra_bytes_in_a_block_are_skipped(make_reader):
    seg = b.segment(b.SPECTRUM_ZSTD_COMPRESSION, b.spectrum_plain_content([3.0], [4.0]),
                    extra=b"\x80\x0e" * 3)
    assert decode(make_reader, b.spectrum_block(seg, plain([5.0], [6.0]))) == [(3.0, 4.0), (5.0, 6.0)]


def test_reader_is_back_in_the_file_after_each_segment(make_reader):
    block = b.spectrum_block(plain([1.0], [1.0], 41))
    reader = make_reader(block + v.int32(77))
    points_of(reader)
    assert Private(reader).read_int32() == 77


@pytest.mark.parametrize(
    "block, message",
    [
        (b"\x05" + b.spectrum_block(), "Vesk symbol could not be read"),
        (b.chromatogram_block(), "Vesk symbol error"),
        (b.spectrum_block(plain([1.0], [1.0]), plain([1.0], [1.0]), count=1), "Vesk symbol error"),
        (b.spectrum_block(count=1), "Unable to read current spectrum"),
        (b.spectrum_block(b.segment(b.CHROMATOGRAM_NO_COMPRESSION, b"", compressed=False)),
         "Unable to read current spectrum"),
        (b.spectrum_block(b.segment(b.DAD_INTENSITIES_INSTEAD_OF_SPECTRUM, b"")),
         "Unable to read current spectrum"),
        (v.symbol(b.BEGIN_OF_SPECTRUM) + v.symbol(r.START_OF_VESK), "TinyUInt could not be read"),
        (b.spectrum_block(b.segment(b.SPECTRUM_NO_COMPRESSION, v.tiny(1), compressed=False)),
         "Int32 could not be read"),
        (b.spectrum_block(b.segment(b.SPECTRUM_MZ_AND_ZSTD_COMPRESSION, v.single(1.0))),
         "Double could not be read"),
        (b.spectrum_block(plain([], [], count=-1)), "Number of points is not correct. Value = -1"),
        (b.spectrum_block(plain([], [], b.SPECTRUM_ZSTD_COMPRESSION, count=-2147483648)),
         "Number of points is not correct. Value = -2147483648"),
    ],
)
def test_refusals(make_reader, block, message):
    with pytest.raises(VeskException) as info:
        Private(make_reader(block)).read_spectrum()
    assert str(info.value) == message


def test_unknown_symbol_value_is_a_value_error(make_reader):
    with pytest.raises(ValueError):
        # 44 lies between the encodings and is none of them
        Private(make_reader(b.spectrum_block(b.segment(44, b"")))).read_spectrum()


@pytest.mark.parametrize("content", [
    v.int32(2) + v.float32_raw([1.0, 2.0, 3.0]),  # intensity array short
    v.int32(1000000) + bytes(8),                  # count far beyond the bytes
    v.int32(2**31 - 1),
])
def test_short_arrays_raise_struct_error(make_reader, content):
    for seg in (b.segment(b.SPECTRUM_NO_COMPRESSION, content, compressed=False),
                b.segment(b.SPECTRUM_ZSTD_COMPRESSION, content),
                b.segment(b.SPECTRUM_ZSTD_COMPRESSION_WITH_DOUBLE, content),
                b.segment(b.SPECTRUM_MZ_AND_ZSTD_COMPRESSION, v.double(0) * 3 + content)):
        with pytest.raises(struct.error):
            Private(make_reader(b.spectrum_block(seg))).read_spectrum()
