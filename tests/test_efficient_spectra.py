"""Efficient spectrum encodings 52, 53, 54 and 56, the SCIEX mass and the zero-point rebuild."""

import struct

import pytest

from vesk_data_access.exception import VeskException
from vesk_writer import blocks as b
from vesk_writer import values as v
from private import Private


# The encodings of this file, by the writer's names.
ZSTD_EFFICIENT = b.SPECTRUM_ZSTD_EFFICIENT_COMPRESSION
MZ_EFFICIENT = b.SPECTRUM_MZ_AND_ZSTD_EFFICIENT_COMPRESSION
SCIEX_EFFICIENT = b.SPECTRUM_BY_SCIEX_FORMAT_EFFICIENT_COMPRESSION
AGILENT_EFFICIENT = b.SPECTRUM_BY_AGILENT_FORMAT_EFFICIENT_COMPRESSION


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def decode(make_reader, symbol, content, method=None):
    """Points of a one-segment block; with `method`, also through the decoder called directly
    inside the opened sub-buffer (both must agree)."""
    block = b.spectrum_block(b.segment(symbol, content))
    reader = make_reader(block)
    points = [(p.x, p.intensity) for p in Private(reader).read_spectrum()]
    assert Private(reader).get_absolute_position() == len(block)
    if method is not None:
        direct = make_reader(v.compressed(content))
        Private(direct).set_decompressed_buffer()
        got = getattr(Private(direct), method)()
        assert [(p.x, p.intensity) for p in got] == points
    return points


def refusal(make_reader, symbol, content):
    with pytest.raises(VeskException) as info:
        Private(make_reader(b.spectrum_block(b.segment(symbol, content)))).read_spectrum()
    return str(info.value)


# ---------------------------------------------------------------- 52


@pytest.mark.parametrize(
    "option, mz, intensities, powers, expected",
    [
        (0, [500, 525, 550], [7, 0, 12], (2, 0), [(5.0, 7.0), (5.25, 0.0), (5.5, 12.0)]),
        (1, [500], [2**60], (2, 0), [(5.0, 2.0**60)]),
        (2, [445.12, 1.0], [1, 2], (0, 0), [(445.1199951171875, 1.0), (1.0, 2.0)]),
        (3, [f32(0.1)], [-(2**63)], (0, 0), [(f32(0.1), -(2.0**63))]),
        (4, [10, 30], [5, -6], (0, 0), [(10.0, 5.0), (30.0, -6.0)]),
        (4, [1000001, 1000002], [15, 25], (4, 1), [(100.0001, 1.5), (100.0002, 2.5)]),
        (5, [3, 4], [2**55 + 1, 3], (1, 3), [(0.3, (2**55 + 1) / 1000), (0.4, 0.003)]),
        (5, [-15, 3, 4], [-(2**51), 2**51, -7], (1, 1),
         [(-1.5, -(2**51) / 10), (0.3, 2**51 / 10), (0.4, -0.7)]),
        (5, [1, 2], [2**51 + 1, -(2**53) - 1], (0, 2), [(1.0, (2**51 + 1) / 100), (2.0, (-(2**53) - 1) / 100)]),
        (6, [2**62, 2**62 + 7], [1, 2], (5, 0), [(2**62 / 10**5, 1.0), ((2**62 + 7) / 10**5, 2.0)]),
        (7, [-(2**63), -(2**63) + 1], [10, 20], (2, 1), [(-(2**63) / 100, 1.0), ((1 - 2**63) / 100, 2.0)]),
        # Whole chunks beyond 2^51 but within 2^53: still one exact division each, but no
        # longer through the shortcut that holds only up to 2^51.
        (5, [1, 2, 3], [2**51 + 1, -(2**52), 2**52], (0, 1),
         [(1.0, (2**51 + 1) / 10), (2.0, -(2**52) / 10), (3.0, 2**52 / 10)]),
        (5, [1, 2], [2**52 + 3, -(2**53)], (0, 1), [(1.0, (2**52 + 3) / 10), (2.0, -(2**53) / 10)]),
        # The sum 2^64 + 2^11 + 1 lies just above a midpoint of doubles: rounding it through a
        # wider type first would land on the midpoint and then on the even neighbour below.
        (6, [2**63 - 1, 2**64 - 2, 2**64 + 2**11 + 1], [1, 2, 3], (0, 0),
         [(float(2**63 - 1), 1.0), (2.0**64, 2.0), (2.0**64 + 2**12, 3.0)]),
    ],
)
def test_zstd_efficient_options(make_reader, option, mz, intensities, powers, expected):
    content = b.zstd_efficient_content(option, mz, intensities, *powers)
    assert decode(make_reader, ZSTD_EFFICIENT, content, "read_zstd_efficient_spectrum") == expected


def test_zstd_efficient_sums_beyond_64_bits(make_reader):
    steps = [2**63 - 1] * 4
    content = b.zstd_efficient_content(7, steps, [1] * 4, 3, 0, stored_steps=True)
    mz = [p[0] for p in decode(make_reader, ZSTD_EFFICIENT, content)]
    assert mz == [k * (2**63 - 1) / 1000 for k in range(1, 5)]


def test_zstd_efficient_large_power_and_empty(make_reader):
    content = b.zstd_efficient_content(0, [500, 600], [1, 2], 400)
    assert decode(make_reader, ZSTD_EFFICIENT, content) == [
        (0.0, 1.0), (0.0, 2.0)]
    for option in range(8):
        content = b.zstd_efficient_content(option, [], [], 1, 1)
        assert decode(make_reader, ZSTD_EFFICIENT, content) == []


@pytest.mark.parametrize("option_byte, value", [(8, 8), (0x38, 56), (0x3F, 63)])
def test_zstd_efficient_option_refused_at_once(make_reader, option_byte, value):
    # Nothing follows the option: the error comes before any other field is read.
    assert refusal(make_reader, ZSTD_EFFICIENT, bytes([option_byte])) == (
        "Spectrum compression option is not correct. Value = %d" % value)


# ---------------------------------------------------------------- 53


@pytest.mark.parametrize(
    "option, intensities, power, expected_intensities",
    [(0, [7, -8, 9], 0, [7.0, -8.0, 9.0]), (1, [2**53 + 1, 0, 1], 0, [2.0**53, 0.0, 1.0]),
     (2, [150, -5, 1], 2, [1.5, -0.05, 0.01]), (3, [2**40, 1, 2], 1, [2**40 / 10, 0.1, 0.2])],
)
def test_mz_compressed_options(make_reader, option, intensities, power, expected_intensities):
    content = b.mz_compressed_content(option, 0.0, 0.5, 100.0, [10, 1, 1], intensities, power)
    points = decode(make_reader, MZ_EFFICIENT, content, "read_efficient_mz_compressed_spectrum")
    assert points == list(zip([105.0, 105.5, 106.0], expected_intensities))


def test_mz_compressed_order_of_operations(make_reader):
    a, bb, c = 3.3e-9, 0.7, 1e-5
    steps = [2**31 - 1, 2**31 - 1, -5]
    content = b.mz_compressed_content(0, a, bb, c, steps, [1, 1, 1])
    k, expected = 0, []
    for s in steps:
        k += s
        expected.append((a * k * k + bb * k) + c)
    assert [p[0] for p in decode(make_reader, MZ_EFFICIENT, content)] == expected


def test_mz_compressed_option_refused_after_the_steps(make_reader):
    # Everything up to the index steps is read first: a malformed coefficient fails first,
    # and with complete steps the option error comes (no intensity power is read).
    content = v.tiny(4) + v.double(0) * 3 + v.int32(2) + v.planar_int32([1, 2])
    assert refusal(make_reader, MZ_EFFICIENT, content) == (
        "Spectrum compression option is not correct. Value = 4")
    assert refusal(make_reader, MZ_EFFICIENT, v.tiny(9) + v.single(0)) == "Double could not be read"
    with pytest.raises(IndexError):
        block = b.spectrum_block(b.segment(MZ_EFFICIENT, content[:-1]))
        Private(make_reader(block)).read_spectrum()


# ---------------------------------------------------------------- SCIEX mass and zero points


@pytest.mark.parametrize("args, expected", [((100, 0.5, 10.0, 0.25), 56.25),
                                            ((0, 2.0, 3.0, 1.0), 36.0),
                                            ((7, 1e-3, 0.1, 3.3), (1e-3 * (7 * 3.3 - 0.1)) ** 2)])
def test_sciex_mass(make_reader, args, expected):
    reader = make_reader(b"\x00")
    assert Private(reader).get_sciex_mass(*args) == expected
    assert Private(reader).get_sciex_mass(bin_index=args[0], ca=args[1], t0=args[2],
                                                 resolution=args[3]) == expected


@pytest.mark.parametrize(
    "d, steps, intensities, total, expected_steps, expected_intensities",
    [
        (2, [100, 2, 10], [5, 6, 7], 7, [98, 2, 2, 2, 6, 2, 2], [0, 5, 6, 0, 0, 7, 0]),
        (2, [100, 2, 10], [5, 6, 7], 8, [98, 2, 2, 2, 6, 2, 2, 0], [0, 5, 6, 0, 0, 7, 0, 0]),
        (4, [50, 6], [9, 8], 6, [46, 4, 4, -2, 4, 4], [0, 9, 0, 0, 8, 0]),
        (1, [5], [3], 3, [4, 1, 1], [0, 3, 0]),
    ],
)
def test_add_zero_in_place(make_reader, d, steps, intensities, total, expected_steps,
                           expected_intensities):
    reader = make_reader(b"\x00")
    x, y = [0] * total, [0] * total
    ids = (id(x), id(y))
    assert Private(reader).add_zero(d, steps, intensities, x, y) is None
    assert (x, y) == (expected_steps, expected_intensities)
    assert (id(x), id(y)) == ids and len(x) == total


def test_add_zero_failures(make_reader):
    add_zero = Private(make_reader(b"\x00")).add_zero
    with pytest.raises(IndexError, match="^list index out of range$"):
        add_zero(2, [], [], [0] * 4, [0] * 4)
    x, y = [0] * 4, [0] * 4
    with pytest.raises(IndexError, match="^list assignment index out of range$"):
        add_zero(2, [100, 10], [5, 7], x, y)
    assert (x, y) == ([98, 2, 2, 6], [0, 5, 0, 0])  # what was written before stays
    with pytest.raises((TypeError, OverflowError)):
        add_zero(2**31, [1], [1], [0] * 3, [0] * 3)
    for bad in ("2", 2.0, None):
        with pytest.raises(TypeError):
            add_zero(bad, [1], [1], [0] * 3, [0] * 3)


# ---------------------------------------------------------------- 54


def sciex_content(option, steps, intensities, power=0, total=None, d=None):
    return b.sciex_efficient_content(option, 0.5, 10.0, 0.25, steps, intensities, power,
                                     total, d)


def sciex_mass(bins):
    return [(0.5 * (k * 0.25 - 10.0)) ** 2 for k in bins]


@pytest.mark.parametrize(
    "option, power, expected_intensities",
    [(0, 0, [0.0, 5.0, 6.0, 0.0, 0.0, 7.0, 0.0]), (1, 0, [0.0, 5.0, 6.0, 0.0, 0.0, 7.0, 0.0]),
     (4, 1, [0.0, 0.5, 0.6, 0.0, 0.0, 0.7, 0.0]), (5, 2, [0.0, 0.05, 0.06, 0.0, 0.0, 0.07, 0.0])],
)
def test_sciex_rebuilt_options(make_reader, option, power, expected_intensities):
    content = sciex_content(option, [100, 2, 10], [5, 6, 7], power, 7, 2)
    points = decode(make_reader, SCIEX_EFFICIENT, content, "read_efficient_sciex_spectrum")
    assert points == list(zip(sciex_mass([98, 100, 102, 104, 110, 112, 114]), expected_intensities))


def test_sciex_rebuilt_with_spare_slot_and_negative_middle_step(make_reader):
    spare = decode(make_reader, SCIEX_EFFICIENT, sciex_content(0, [100, 2, 10], [5, 6, 7], 0, 8, 2))
    assert spare[-1] == (sciex_mass([114])[0], 0.0) and len(spare) == 8
    content = sciex_content(1, [50, 6], [9, 8], 0, 6, 4)
    bins = [p[0] for p in decode(make_reader, SCIEX_EFFICIENT, content)]
    assert bins == sciex_mass([46, 50, 54, 52, 56, 60])


@pytest.mark.parametrize("option, power", [(2, 0), (3, 0), (6, 1), (7, 3)])
def test_sciex_filtered_options(make_reader, option, power):
    content = sciex_content(option, [100, 2, 10], [5, 6, 2**40 if option % 2 else 7], power)
    points = decode(make_reader, SCIEX_EFFICIENT, content, "read_efficient_sciex_spectrum")
    stored = [5, 6, 2**40 if option % 2 else 7]
    assert points == list(zip(sciex_mass([100, 102, 112]), [s / 10**power for s in stored]))
    assert decode(make_reader, SCIEX_EFFICIENT, sciex_content(option, [], [], power)) == []


@pytest.mark.parametrize("option, total", [(0, 4), (4, 0), (1, -3)])
def test_sciex_rebuild_without_room_or_points(make_reader, option, total):
    with pytest.raises(IndexError):
        decode(make_reader, SCIEX_EFFICIENT,
               sciex_content(option, [100, 2, 10], [5, 6, 7], 0, total, 2))
    with pytest.raises(IndexError):
        decode(make_reader, SCIEX_EFFICIENT, sciex_content(option, [], [], 0, 10, 2))


def test_sciex_refusals(make_reader):
    content = v.tiny(8) + v.double(1) * 3 + v.int32(0)
    assert refusal(make_reader, SCIEX_EFFICIENT, content) == (
        "Spectrum compression option is not correct. Value = 8")
    assert refusal(make_reader, SCIEX_EFFICIENT, content[:-5] + v.single(0)) == (
        "Int32 could not be read")
    huge = sciex_content(0, [1], [1], 0, 2**24 + 1, 1)
    assert refusal(make_reader, SCIEX_EFFICIENT, huge) == (
        "Number of points is not correct. Value = 16777217")


# ---------------------------------------------------------------- 56

IDENTITY = [1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1000.0]


def agilent(option=0, pt=1, pi=0, t0=20, min_diff=1, coefficients=IDENTITY, steps=(0,),
            intensities=(1,)):
    return b.agilent_efficient_content(option, pt, pi, t0, min_diff, coefficients, list(steps),
                                       list(intensities))


def test_agilent_time_axis_ignores_the_first_step(make_reader):
    points = decode(make_reader, AGILENT_EFFICIENT, agilent(t0=1000, min_diff=2, steps=[7, 3, 5],
                                             intensities=[1, 2, 3]),
                    "read_efficient_agilent_spectrum")
    assert [p[0] for p in points] == [t * t for t in (100.0, 100.6, 101.6)]


@pytest.mark.parametrize(
    "changes, expected",
    [({}, 4.0), ({2: 1.0}, 2.0), ({3: 0.5}, 0.0), ({5: 1.0}, -124.0),
     ({2: 1.0, 9: 1.5}, 2.5), ({2: 1.0, 8: 3.0, 9: 1.5}, 2.5), ({2: 1.0, 8: 3.0}, 1.0),
     ({2: 1.0, 8: float("nan"), 9: float("nan")}, 2.0)],
)
def test_agilent_correction_and_clamp(make_reader, changes, expected):
    coefficients = list(IDENTITY)
    for k, value in changes.items():
        coefficients[k] = value
    assert decode(make_reader, AGILENT_EFFICIENT, agilent(coefficients=coefficients))[0][0] == (
        expected)


def test_agilent_polynomial_order(make_reader):
    c = [1.3, 0.2, 0.11, -0.07, 0.013, 1e-3, -2e-5, 3e-7, -10.0, 10.0]
    points = decode(make_reader, AGILENT_EFFICIENT,
                    agilent(pt=2, t0=345, coefficients=c, intensities=[5], pi=1))
    time = 345 / 100
    val1 = c[0] * (time - c[1])
    val1 = val1 * val1
    val = 0.0
    for j in (7, 6, 5, 4, 3, 2):
        val = val * time + c[j]
        val = val * time
    assert points == [(val1 - val, 0.5)]


def test_agilent_options_and_empty(make_reader):
    wide = decode(make_reader, AGILENT_EFFICIENT, agilent(option=1, pi=2, intensities=[2**60]))
    assert wide[0][1] == 2**60 / 100
    assert decode(make_reader, AGILENT_EFFICIENT, agilent(steps=[], intensities=[])) == []
    assert decode(make_reader, AGILENT_EFFICIENT, agilent(option=1, steps=[], intensities=[])) == []


def test_agilent_refusals(make_reader):
    # The option is refused only after the coefficients and steps were read.
    body = agilent(option=2, steps=[0, 1, 2], intensities=[])
    assert refusal(make_reader, AGILENT_EFFICIENT, body) == (
        "Spectrum compression option is not correct. Value = 2")
    with pytest.raises(IndexError):
        decode(make_reader, AGILENT_EFFICIENT, body[:-1])
    with pytest.raises(struct.error):
        # nine and a half coefficients
        decode(make_reader, AGILENT_EFFICIENT, agilent()[:3 + 15 + 79])


def test_decoder_called_in_the_file_window_across_a_reload(make_reader):
    # Called without an open block, the decoder reads its arrays from the file window; the
    # second array crosses the end of the first window, which makes the reader reload.
    mz = list(range(1000, 1000 + 300 * 7, 7))
    content = b.zstd_efficient_content(4, mz, list(range(300)), 1, 0)
    head = len(content) - 4 * 300 - 10  # the intensity planes start 10 bytes before the end
    start = 262144 - head - 10
    reader = make_reader(bytes(start) + content + bytes(64))
    Private(reader).set_buffer(start)
    points = Private(reader).read_zstd_efficient_spectrum()
    assert [(p.x, p.intensity) for p in points] == [(m / 10, float(i)) for i, m in enumerate(mz)]
