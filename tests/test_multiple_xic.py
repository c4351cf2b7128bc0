"""Multiple-range gathering: XicInfo and the multiple-XIC spectrum readers."""

import math
from types import SimpleNamespace

import pytest

from vesk_data_access._internal._reader import XicInfo
from vesk_data_access.common import SpectrumPoint, ValueRange
from vesk_data_access.exception import VeskException
from vesk_writer import blocks as b
from vesk_writer import values as v
from private import Private


def xic(lo, hi):
    return Private(XicInfo).create_instance(ValueRange(lo, hi))


def collected(info):
    return [(p.x, p.intensity) for p in Private(info).spectrum_point]


def plain(mz, intensities=None, symbol=b.SPECTRUM_NO_COMPRESSION):
    intensities = [float(i + 1) for i in range(len(mz))] if intensities is None else intensities
    return b.segment(symbol, b.spectrum_plain_content(mz, intensities),
                     compressed=symbol != b.SPECTRUM_NO_COMPRESSION)


def gather(make_reader, block, infos, tail=v.int32(99)):
    """Runs the reader over `block` + `tail`; returns the position where it stopped."""
    reader = make_reader(block + tail)
    assert Private(reader).read_spectrum_for_multiple_xic(infos) is None
    return Private(reader).get_absolute_position()


# ---------------------------------------------------------------- XicInfo


def test_xic_info_class_and_factory():
    with pytest.raises(Exception) as info:
        XicInfo()
    assert type(info.value) is Exception and str(info.value) == "Inaccessible due to protection level"
    with pytest.raises(TypeError):
        XicInfo(1)
    assert Private(XicInfo).is_break_to_read is False and Private(XicInfo).mz_range is None
    r = ValueRange(1.0, 2.0)
    x = Private(XicInfo).create_instance(r)
    assert type(x) is XicInfo and Private(x).mz_range is r
    assert Private(x).minimum_intensity == -1.7976931348623157e308
    assert Private(x).spectrum_point == [] and Private(x).xic == []
    assert Private(x).spectrum_point is not Private(x).xic
    assert "_XicInfo__is_break_to_read" not in vars(x) and Private(x).is_break_to_read is False
    assert XicInfo.__module__ == "vesk_data_access._internal._reader"


def test_static_list_helpers():
    ranges = [ValueRange(1, 2), ValueRange(3, 4)]
    infos = Private(XicInfo).get_xic_list(ranges)
    assert [Private(i).mz_range for i in infos] == ranges
    assert Private(XicInfo).get_spectrum_list(infos)[1] is Private(infos[1]).xic
    assert Private(XicInfo).get_xic_list([]) == [] and Private(XicInfo).get_spectrum_list([]) == []


# ---------------------------------------------------------------- __set_xic_info


def test_set_xic_info_rules(make_reader):
    reader = make_reader(b"\x00")
    put = Private(reader).set_xic_info
    a, wide = xic(100.0, 110.0), xic(0.0, 1000.0)
    results = [put([a, wide], mz, 1.0) for mz in (100, 105, 111, 104)]
    assert results == [False, False, False, False]
    assert collected(a) == [(100.0, 1.0), (105.0, 1.0)]
    assert Private(a).is_break_to_read is True
    assert [p[0] for p in collected(wide)] == [100.0, 105.0, 111.0, 104.0]
    assert type(Private(a).spectrum_point[0]) is SpectrumPoint
    assert put([a], 50.0, 1.0) is True  # closed on entry: counts, takes nothing
    assert put([], 1.0, 1.0) is True
    assert put(xic_arr=[wide], mz=2000, intensity=1) is True


@pytest.mark.parametrize("mz, intensity, taken", [
    (100.0, 1.0, True), (110.0, 1.0, True),  # both ends inclusive
    (105.0, -math.inf, False), (105.0, math.inf, True), (105.0, math.nan, True),
    (math.nan, 1.0, True),
])
def test_set_xic_info_edges(make_reader, mz, intensity, taken):
    info = xic(100.0, 110.0)
    assert Private(make_reader(b"\x00")).set_xic_info([info], mz, intensity) is False
    assert len(Private(info).spectrum_point) == int(taken)


def test_set_xic_info_errors(make_reader):
    put = Private(make_reader(b"\x00")).set_xic_info
    with pytest.raises(TypeError):
        put([xic(0, 1)], "1", 1.0)
    no_range = Private(XicInfo).create_instance(None)
    first = xic(0, 10)
    with pytest.raises(AttributeError):
        put([first, no_range], 5.0, 1.0)
    assert collected(first) == [(5.0, 1.0)]  # filed before the failing element
    closed = Private(XicInfo).create_instance(None)
    Private(closed).is_break_to_read = True
    assert put([closed], 5.0, 1.0) is True


# ---------------------------------------------------------------- spectrum readers


def test_early_stop_after_the_segment(make_reader):
    block = b.spectrum_block(plain([100, 105, 111, 104]), plain([106]))
    one = xic(100, 110)
    stop = gather(make_reader, block, [one])
    assert collected(one) == [(100.0, 1.0), (105.0, 2.0)]
    assert stop == len(b.spectrum_block(plain([100, 105, 111, 104]), count=2)) - 2  # no end marker

    one, wide = xic(100, 110), xic(0, 1000)
    assert gather(make_reader, block, [one, wide]) == len(block)
    assert collected(one) == [(100.0, 1.0), (105.0, 2.0)]
    assert [p[0] for p in collected(wide)] == [100.0, 105.0, 111.0, 104.0, 106.0]


def test_two_windows_continue_past_the_first(make_reader):
    block = b.spectrum_block(plain([100, 105, 150, 205, 215, 220],
                                   symbol=b.SPECTRUM_ZSTD_COMPRESSION))
    low, high = xic(100, 110), xic(200, 210)
    reader = make_reader(block + b"\x2a")
    Private(reader).read_spectrum_for_multiple_xic([low, high])
    assert [p[0] for p in collected(low)] == [100.0, 105.0]
    assert [p[0] for p in collected(high)] == [205.0]
    # Stopped inside the segment, but its block was closed: the reader is back in the file.
    assert Private(reader).get_absolute_position() == len(block) - 2
    assert Private(reader).read_vesk_symbol().value == b.END_OF_SPECTRUM


def test_empty_list_stops_at_the_first_point(make_reader):
    block = b.spectrum_block(plain([]), plain([1.0, 2.0]), plain([3.0]))
    assert gather(make_reader, block, []) == len(b.spectrum_block(plain([]), plain([1.0, 2.0]))) - 2
    assert gather(make_reader, b.spectrum_block(plain([])), []) == len(b.spectrum_block(plain([])))


def test_all_encodings_are_fed_in_segment_order(make_reader):
    segments = [
        plain([10.0]),
        b.segment(b.SPECTRUM_ZSTD_EFFICIENT_COMPRESSION,
                  b.zstd_efficient_content(0, [2000], [5], 2)),
        b.segment(b.SPECTRUM_MZ_AND_ZSTD_COMPRESSION,
                  b.spectrum_index_content(0.0, 1.0, 20.0, [1], [6.0])),
        b.segment(b.SPECTRUM_BY_SCIEX_FORMAT,
                  b.spectrum_index_content(1.0, 0.0, 1.0, [22], [7.0])),
        b.segment(b.SPECTRUM_ZSTD_COMPRESSION_WITH_DOUBLE,
                  b.spectrum_plain_content([23.0], [8.0], double=True)),
        b.segment(b.SPECTRUM_MZ_AND_ZSTD_EFFICIENT_COMPRESSION,
                  b.mz_compressed_content(0, 0.0, 1.0, 0.0, [24], [9])),
        b.segment(b.SPECTRUM_BY_SCIEX_FORMAT_EFFICIENT_COMPRESSION,
                  b.sciex_efficient_content(2, 1.0, 0.0, 1.0, [5], [10])),
        b.segment(b.SPECTRUM_BY_AGILENT_FORMAT_EFFICIENT_COMPRESSION,
                  b.agilent_efficient_content(0, 0, 0, 26, 1, [1.0] + [0.0] * 9, [0], [11])),
    ]
    wide = xic(0, 1000)
    gather(make_reader, b.spectrum_block(*segments), [wide])
    assert collected(wide) == [(10.0, 1.0), (20.0, 5.0), (21.0, 6.0), (484.0, 7.0), (23.0, 8.0),
                               (24.0, 9.0), (25.0, 10.0), (676.0, 11.0)]


def test_closed_on_entry_and_state_left_to_the_caller(make_reader):
    info = xic(0, 1000)
    Private(info).is_break_to_read = True
    gather(make_reader, b.spectrum_block(plain([1.0, 2.0])), [info, xic(0, 1)])
    assert collected(info) == []


def test_failure_keeps_what_was_filed(make_reader):
    block = b.spectrum_block(plain([1.0, 2.0]), b.segment(b.CHROMATOGRAM_NO_COMPRESSION, b""))
    info = xic(0, 10)
    with pytest.raises(VeskException, match="^Unable to read current spectrum$"):
        Private(make_reader(block)).read_spectrum_for_multiple_xic([info])
    assert len(collected(info)) == 2


# ---------------------------------------------------------------- DAD reader


def dad_gather(make_reader, block, infos, wavelengths):
    reader = make_reader(block + b"\x2a")
    assert Private(reader).read_dad_spectrum_for_multiple_xic(infos, wavelengths) is None
    return Private(reader).get_absolute_position()


def dad(intensities):
    return b.segment(b.DAD_INTENSITIES_INSTEAD_OF_SPECTRUM, b.dad_plain_content(intensities))


def test_dad_no_segments(make_reader):
    info = xic(205.0, 230.0)
    block = b.dad_block()
    assert dad_gather(make_reader, block, [info], [200.0, 210.0, 220.0]) == len(block)
    assert collected(info) == [(210.0, 0.0), (220.0, 0.0)]


@pytest.mark.parametrize("intensities, expected", [
    ([1.0, 2.0, 3.0, 4.0, 5.0], [1.0, 2.0, 3.0]), ([1.0, 2.0], [1.0, 2.0, 0.0])])
def test_dad_pairing(make_reader, intensities, expected):
    info = xic(0, 1000)
    dad_gather(make_reader, b.dad_block(dad(intensities)), [info], [200.0, 210.0, 220.0])
    assert [p[1] for p in collected(info)] == expected


def test_dad_segments_concatenate_and_stop_early(make_reader):
    efficient = b.segment(b.DAD_INTENSITIES_ZSTD_EFFICIENT_COMPRESSION,
                          b.dad_efficient_content(0, [2, 3]))
    block = b.dad_block(dad([1.0]), efficient)
    info = xic(0, 210)
    assert dad_gather(make_reader, block, [info], [200.0, 210.0, 220.0]) == len(block) - 2
    assert collected(info) == [(200.0, 1.0), (210.0, 2.0)]


def test_dad_errors(make_reader):
    with pytest.raises(VeskException, match="^Unable to read current spectrum$"):
        block = b.dad_block(plain([1.0], symbol=b.SPECTRUM_ZSTD_COMPRESSION))
        dad_gather(make_reader, block, [xic(0, 1)], [1.0])


@pytest.mark.parametrize("first", [
    b.segment(b.SPECTRUM_ZSTD_EFFICIENT_COMPRESSION,
              b.zstd_efficient_content(0, [100, 200, 300], [1, 2, 3], 0)),
    b.segment(b.SPECTRUM_MZ_AND_ZSTD_EFFICIENT_COMPRESSION,
              b.mz_compressed_content(0, 0.0, 1.0, 0.0, [100, 100, 100], [1, 2, 3])),
    b.segment(b.SPECTRUM_BY_SCIEX_FORMAT_EFFICIENT_COMPRESSION,
              b.sciex_efficient_content(2, 1.0, 0.0, 1.0, [10, 4, 3], [1, 2, 3])),
    b.segment(b.SPECTRUM_BY_AGILENT_FORMAT_EFFICIENT_COMPRESSION,
              b.agilent_efficient_content(0, 0, 0, 10, 1, [1.0] + [0.0] * 9, [0, 4, 3], [1, 2, 3])),
    b.segment(b.SPECTRUM_ZSTD_COMPRESSION,
              b.spectrum_plain_content([100.0, 200.0, 300.0], [1.0, 2.0, 3.0])),
])
def test_early_stop_inside_any_segment(make_reader, first):
    # The range closes at the second point: the block of the first segment is closed, the
    # second segment and the end marker stay unread.
    block = b.spectrum_block(first, plain([1.0]))
    info = xic(0.0, 150.0)
    reader = make_reader(block)
    Private(reader).read_spectrum_for_multiple_xic([info])
    assert len(collected(info)) == 1
    assert Private(reader).get_absolute_position() == 3 + len(first)
    assert Private(reader).read_vesk_symbol().value == b.SPECTRUM_NO_COMPRESSION


# ---------------------------------------------------------------- chunked efficient decoding


def _ranges(*specs):
    """XicInfo objects from (lo, hi, minimum intensity or None, closed on entry); the range is
    a bare object (no ordering of its ends), without max when hi is None, absent when lo is."""
    infos = []
    for lo, hi, floor, closed in specs:
        info = Private(XicInfo).create_instance(None)
        if lo is not None:
            Private(info).mz_range = SimpleNamespace(min=lo) if hi is None else SimpleNamespace(
                min=lo, max=hi)
        if floor is not None:
            Private(info).minimum_intensity = floor
        if closed:
            Private(info).is_break_to_read = True
        infos.append(info)
    return infos


def _outcome(run, infos):
    try:
        run(infos)
        error = None
    except Exception as e:  # noqa: BLE001 - the type is compared
        error = type(e)
    return error, [repr(collected(i)) for i in infos], [Private(i).is_break_to_read for i in infos]


_N = 700  # several decoding chunks
_MZ = [10_000 + 10 * i for i in range(_N)]  # 100.00 .. 169.90 at power 2
_INTENSITY = [(i * 37) % 1000 for i in range(_N)]
_FLOATS = [m / 100 for m in _MZ]
_FLOATS[100] = math.nan


@pytest.mark.parametrize("content", [
    b.zstd_efficient_content(4, _MZ, _INTENSITY, 2, 1),
    b.zstd_efficient_content(7, _MZ, _INTENSITY, 2, 1),
    b.zstd_efficient_content(2, _FLOATS, _INTENSITY),
], ids=["steps32", "steps64-wide", "floats-nan"])
@pytest.mark.parametrize("specs", [
    [(140.0, 141.0, None, False)],
    [(120.0, 121.0, None, False), (160.0, 161.0, None, False)],
    [(150.0, 152.5, 50.0, False)],
    [(math.nan, 130.0, None, False)],
    [(-math.inf, 101.0, None, False)],
    [(0.0, 1000.0, None, True), (145.0, 146.0, None, False)],
    [(169.9, 200.0, None, False)],
    [(200.0, 300.0, None, False)],
    [(140.0, 141.0, None, False), (None, None, None, False)],
    [(100.0, 100.05, None, False), (None, None, None, False)],
    [(140.0, 141.0, None, False), (150.0, None, None, False)],
], ids=["mid", "two", "floor", "nan-min", "inf-min", "closed", "last", "above", "unusable",
        "unusable-after-one", "unusable-with-min"])
def test_gathering_matches_feeding_every_decoded_point(make_reader, content, specs):
    # Points below every open range are skipped without their intensities; the outcome must
    # be that of feeding every decoded point one by one.
    block = b.spectrum_block(b.segment(b.SPECTRUM_ZSTD_EFFICIENT_COMPRESSION, content))
    points = Private(make_reader(block)).read_spectrum()
    put = Private(make_reader(b"\x00")).set_xic_info

    def one_by_one(infos):
        for p in points:
            if put(infos, p.x, p.intensity):
                return

    expected = _outcome(one_by_one, _ranges(*specs))
    got = _outcome(Private(make_reader(block)).read_spectrum_for_multiple_xic,
                   _ranges(*specs))
    assert got == expected
