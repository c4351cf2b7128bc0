"""Chromatogram blocks: plain, compressed and efficient segments (options 0 to 9)."""

import struct

import pytest

from vesk_data_access.common import ChromatogramPoint
from vesk_data_access.exception import VeskException
from vesk_writer import blocks as b
from vesk_writer import values as v
from private import Private

TRAILER = b"\x2a"


def decode(make_reader, data):
    """Points of the block, checking the cursor ends right after it."""
    reader = make_reader(data + TRAILER)
    points = Private(reader).read_chromatogram()
    assert Private(reader).get_absolute_position() == len(data)
    assert all(type(p) is ChromatogramPoint for p in points)
    return [(p.retention_time, p.intensity) for p in points]


def efficient(*args, **kwargs):
    return b.segment(b.CHROMATOGRAM_ZSTD_EFFICIENT_COMPRESSION,
                     b.chromatogram_efficient_content(*args, **kwargs))


def test_empty_block():
    assert b.chromatogram_block() == bytes.fromhex("800F00 8010")


def test_empty_block_decodes(make_reader):
    assert decode(make_reader, bytes.fromhex("800F00 8010")) == []


def test_plain_and_compressed_segments_extend_in_order(make_reader):
    content = b.chromatogram_plain_content([0.5, 1.25], [10.0, -3.5])
    block = b.chromatogram_block(
        b.segment(b.CHROMATOGRAM_NO_COMPRESSION, content, compressed=False),
        b.segment(b.CHROMATOGRAM_ZSTD_COMPRESSION, b.chromatogram_plain_content([2.0], [7.0]),
                  extra=b"junk"),
        b.segment(b.CHROMATOGRAM_NO_COMPRESSION, b.chromatogram_plain_content([], []),
                  compressed=False),
    )
    assert decode(make_reader, block) == [(0.5, 10.0), (1.25, -3.5), (2.0, 7.0)]


def test_option_0_byte_layout(make_reader):
    # Byte for byte: the option, the time power as a uint16, the count, the retention-time steps
    # 1000, 500, 500 in int32 byte planes (the high plane first), then the intensities the same
    # way. Every other test writes its blocks with the same writer.
    content = b.chromatogram_efficient_content(0, [1000, 1500, 2000], [7, 8, 9], time_power=3)
    assert content == bytes.fromhex(
        "00 C10300 C203000000 000000000000030101E8F4F4 000000000000000000070809")
    block = b.chromatogram_block(b.segment(b.CHROMATOGRAM_ZSTD_EFFICIENT_COMPRESSION, content))
    assert decode(make_reader, block) == [(1.0, 7.0), (1.5, 8.0), (2.0, 9.0)]


@pytest.mark.parametrize(
    "option, times, intensities, powers, expected",
    [
        (0, [1000, 1500], [7, -8], (3, 0), [(1.0, 7.0), (1.5, -8.0)]),
        (1, [25, 50], [2**40, -1], (1, 0), [(2.5, 2.0**40), (5.0, -1.0)]),
        (1, [1], [2**53 + 1], (0, 0), [(1.0, 2.0**53)]),  # int64 to the nearest double
        (2, [0.5, 445.12], [3, 4], (0, 0), [(0.5, 3.0), (445.1199951171875, 4.0)]),
        (3, [1.5], [-(2**62)], (0, 0), [(1.5, -(2.0**62))]),
        (4, [15, 30], [125, -5], (1, 2), [(1.5, 1.25), (3.0, -0.05)]),
        (5, [15, 30], [125, 7], (1, 0), [(1.5, 125.0), (3.0, 7.0)]),
        (6, [7, 14], [2**50, 3], (0, 1), [(7.0, 2.0**50 / 10), (14.0, 0.3)]),
        (7, [2**40, 2**40 + 10], [1, 2], (2, 0), [(2**40 / 100, 1.0), ((2**40 + 10) / 100, 2.0)]),
        (8, [-5, 5], [10, 20], (1, 1), [(-0.5, 1.0), (0.5, 2.0)]),
        (9, [10, 20, 30], [2, 1, 2], (1, 0), [(1.0, 2.0), (2.0, 1.0), (3.0, 2.0)]),
        (9, [1, 2], [3, -7], (0, 1), [(1.0, 0.3), (2.0, -0.7)]),
    ],
)
def test_efficient_options(make_reader, option, times, intensities, powers, expected):
    block = b.chromatogram_block(efficient(option, times, intensities, *powers))
    assert decode(make_reader, block) == expected


def test_option_9_codes_stand_for_steps(make_reader):
    # Codes 3, 2, 1 are the zig-zag codes of the steps 2, -1, 1, whose running sums 2, 1, 2 are
    # the intensities.
    content = (v.tiny(9) + v.tiny(1) + v.tiny(0) + v.int32(3) + v.planar_int32([10, 10, 10])
               + v.planar_int32([3, 2, 1]))
    block = b.chromatogram_block(b.segment(b.CHROMATOGRAM_ZSTD_EFFICIENT_COMPRESSION, content))
    assert decode(make_reader, block) == [(1.0, 2.0), (2.0, 1.0), (3.0, 2.0)]


def test_running_sums_are_exact_and_restart_per_segment(make_reader):
    # int64 steps whose sum leaves 64 bits, scaled once: the exact quotient, rounded once.
    big = [2**62, 2**62, 2**62]
    seg = efficient(8, big, [1, 1, 1], 20, 0, stored_steps=True)
    points = decode(make_reader, b.chromatogram_block(seg, seg))
    expected = [2**62 * k / 10**20 for k in (1, 2, 3)]
    assert [p[0] for p in points] == expected * 2


def test_large_powers_give_tiny_values(make_reader):
    block = b.chromatogram_block(efficient(0, [5, 10], [1, 2], 400),
                                 efficient(4, [25, 50], [1, 2], 310, 330))
    points = decode(make_reader, block)
    assert points[:2] == [(0.0, 1.0), (0.0, 2.0)]
    assert points[2:] == [(25 / 10**310, 1 / 10**330), (50 / 10**310, 2 / 10**330)]


@pytest.mark.parametrize(
    "block, message",
    [
        (b.chromatogram_block(b.segment(b.SPECTRUM_NO_COMPRESSION, b"", compressed=False)),
         "ChromatogramPointCollection could not be read"),
        (b.chromatogram_block(count=1), "ChromatogramPointCollection could not be read"),
        (b.chromatogram_block(efficient(0, [], []), count=2),
         "ChromatogramPointCollection could not be read"),
        (b.chromatogram_block(b.segment(b.CHROMATOGRAM_ZSTD_EFFICIENT_COMPRESSION, v.tiny(10))),
         "Chromatogram compression option is not correct. Value = 10"),
        (b.chromatogram_block(b.segment(b.CHROMATOGRAM_ZSTD_EFFICIENT_COMPRESSION, b"\x3f")),
         "Chromatogram compression option is not correct. Value = 63"),
        (b.chromatogram_block(b.segment(b.CHROMATOGRAM_NO_COMPRESSION,
                                        b.chromatogram_plain_content([], [], count=-2),
                                        compressed=False)),
         "Number of points is not correct. Value = -2"),
        (b.chromatogram_block(efficient(5, [1], [1], count=-1)),
         "Number of points is not correct. Value = -1"),
        (b.spectrum_block(), "Vesk symbol error"),
        (b.chromatogram_block(efficient(0, [], []), count=0), "Vesk symbol error"),
        (b.chromatogram_block(b.segment(b.CHROMATOGRAM_ZSTD_EFFICIENT_COMPRESSION,
                                        v.tiny(4) + v.uint16(1) + v.tiny(1))),
         "UInt16 could not be read"),
    ],
)
def test_refusals(make_reader, block, message):
    with pytest.raises(VeskException) as info:
        Private(make_reader(block)).read_chromatogram()
    assert str(info.value) == message


def test_option_error_comes_right_after_the_option(make_reader):
    # Nothing after the option byte is read: even a garbage rest does not change the error.
    content = v.tiny(12) + b"\xff" * 3
    segment = b.segment(b.CHROMATOGRAM_ZSTD_EFFICIENT_COMPRESSION, content)
    reader = make_reader(b.chromatogram_block(segment))
    with pytest.raises(VeskException, match="Value = 12$"):
        Private(reader).read_chromatogram()
    assert Private(reader).local_position == 1


def test_short_arrays_fail(make_reader):
    plain = b.segment(b.CHROMATOGRAM_NO_COMPRESSION, v.int32(2) + v.float32_raw([1.0, 2.0, 3.0]),
                      compressed=False)
    with pytest.raises(struct.error):
        Private(make_reader(b.chromatogram_block(plain))).read_chromatogram()
    short = b.segment(b.CHROMATOGRAM_ZSTD_EFFICIENT_COMPRESSION,
                      v.tiny(5) + v.tiny(0) + v.tiny(0) + v.int32(3) + bytes(13))
    with pytest.raises(IndexError):
        Private(make_reader(b.chromatogram_block(short))).read_chromatogram()
