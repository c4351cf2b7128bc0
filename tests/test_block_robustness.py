"""Damaged block contents end in one of the reader's exceptions, never in a crash."""

import struct

from hypothesis import HealthCheck, given, settings
from hypothesis import strategies as st

from vesk_data_access._internal._reader import XicInfo
from vesk_data_access.common import ValueRange
from vesk_data_access.exception import VeskException
from vesk_writer import blocks as b
from private import Private

EXPECTED = (VeskException, IndexError, ValueError, struct.error)

SPECTRUM_CONTENTS = [
    (41, b.spectrum_plain_content([1.0, 2.0], [3.0, 4.0])),
    (42, b.spectrum_index_content(0.0, 1.0, 2.0, [1, 2], [3.0, 4.0])),
    (50, b.spectrum_plain_content([1.0], [2.0], double=True)),
    (52, b.zstd_efficient_content(7, [10, 20], [1, 2], 3, 1)),
    (52, b.zstd_efficient_content(0, [10, 20], [1, 2], 300)),
    (53, b.mz_compressed_content(3, 0.1, 1.0, 2.0, [5, 6], [7, 8], 2)),
    (54, b.sciex_efficient_content(4, 0.5, 10.0, 0.25, [100, 2, 10], [5, 6, 7], 1, 7, 2)),
    (54, b.sciex_efficient_content(3, 0.5, 10.0, 0.25, [100, 2], [5, 6])),
    (56, b.agilent_efficient_content(1, 2, 3, 100, 2, [1.0] * 10, [1, 2], [3, 4])),
]
CHROMATOGRAM_CONTENTS = [
    (46, b.chromatogram_plain_content([1.0], [2.0])),
    (47, b.chromatogram_efficient_content(9, [1, 2], [3, 1], 1, 1)),
    (47, b.chromatogram_efficient_content(8, [1, 2], [3, 1], 1, 1)),
    (47, b.chromatogram_efficient_content(4, [1, 2], [3, 1], 500, 2)),
]
DAD_CONTENTS = [
    (51, b.dad_plain_content([1.0, 2.0])),
    (55, b.dad_efficient_content(3, [1, 2], 2)),
]


def damaged(content, edits, cut):
    data = bytearray(content)
    for position, value in edits:
        if data:
            data[position % len(data)] = value
    return bytes(data[: max(0, len(data) - cut)])


edits = st.lists(st.tuples(st.integers(0, 200), st.integers(0, 255)), max_size=4)


@settings(max_examples=300, deadline=None, suppress_health_check=[HealthCheck.function_scoped_fixture])
@given(st.sampled_from(SPECTRUM_CONTENTS + CHROMATOGRAM_CONTENTS + DAD_CONTENTS), edits,
       st.integers(0, 12), st.sampled_from(["spectrum", "gather", "chromatogram", "dad", "dad_gather"]))
def test_damaged_contents_raise_cleanly(make_reader, case, edit_list, cut, method):
    symbol, content = case
    seg = b.segment(symbol, damaged(content, edit_list, cut))
    block = (b.chromatogram_block(seg) if method == "chromatogram" else b.spectrum_block(seg))
    reader = make_reader(block)
    info = Private(XicInfo).create_instance(ValueRange(0.0, 1e300))
    try:
        if method == "spectrum":
            Private(reader).read_spectrum()
        elif method == "gather":
            Private(reader).read_spectrum_for_multiple_xic([info])
        elif method == "chromatogram":
            Private(reader).read_chromatogram()
        elif method == "dad":
            Private(reader).read_dad_spectrum([1.0, 2.0, 3.0])
        else:
            Private(reader).read_dad_spectrum_for_multiple_xic([info], [1.0, 2.0])
    except EXPECTED:
        pass
