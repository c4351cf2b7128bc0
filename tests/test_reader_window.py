"""The reader's window over the file, its positions, and the compressed sub-buffers."""

import os
import pathlib
import random

import pytest

from vesk_data_access.exception import VeskException
from vesk_data_access.zstd import ZstdError
from private import Private, open_reader
from vesk_writer import values as v


WINDOW = 262144


def pattern(n: int) -> bytes:
    return bytes((i * 31 + 7) & 0xFF for i in range(n))


@pytest.fixture
def big(make_reader):
    data = pattern(3 * WINDOW + 1000)
    return data, Private(make_reader(data))


# ---------------------------------------------------------------- creation and fields


def test_fields_at_creation(make_reader):
    data = pattern(1000)
    r = make_reader(data)
    p = Private(r)
    assert (p.local_position, p.origin_of_local_position, p.after_decompressd_position) == (0, 0, 0)
    assert p.default_buffer_size == WINDOW
    assert p.stream_length == 1000 and p.get_file_channel_size() == 1000
    assert p.is_small_file is True
    assert p.common_buffer == data and type(p.common_buffer) is bytes
    for name, length in (("convert_uint_6", 6), ("convert_uint_11", 11), ("convert_uint_12", 12)):
        conv = getattr(p, name)
        assert type(conv).__name__ == "IntegerBitConverter"
        assert Private(conv).length_of_bit_field == length
    assert type(p.datetime_parser).__name__ == "DateTimeParser"
    for name in ("major_version", "minor_version", "revision_version"):
        with pytest.raises(AttributeError, match="_QepFileReader__" + name):
            getattr(p, name)
    p.set_version(3, 6, 1)
    assert (p.major_version, p.minor_version, p.revision_version) == (3, 6, 1)
    with pytest.raises(AttributeError):
        Private(r).local_position = 5  # fields are read-only


def test_construction_guard():
    from vesk_data_access._internal._reader import QepFileReader

    with pytest.raises(Exception, match="^Inaccessible due to protection level$"):
        QepFileReader()
    with pytest.raises(TypeError) as e:
        QepFileReader("path")
    assert str(e.value) == "QepFileReader.__new__() takes 1 positional argument but 2 were given"


def test_missing_and_unopenable_paths(tmp_path, write_file):
    from vesk_data_access._internal._reader import QepFileReader

    create = Private(QepFileReader).create_instance
    missing = str(tmp_path / "missing.vesk")
    with pytest.raises(VeskException) as e:
        create(missing)
    assert e.value.args == ("File not found: " + missing,)
    for other_kind in (pathlib.Path(missing), os.fsencode(missing)):
        with pytest.raises(VeskException) as e:
            create(other_kind)  # any kind of path names itself as text
        assert e.value.args == ("File not found: " + missing,)
    with pytest.raises(IsADirectoryError) as e:
        create(str(tmp_path))
    assert e.value.filename == str(tmp_path)
    path = write_file(b"\x05")
    assert Private(create(path)).read_tiny_uint() == 5  # an existing path object opens
    if os.getuid() != 0:
        path.chmod(0)
        with pytest.raises(PermissionError):
            create(str(path))


# ---------------------------------------------------------------- small and big files


@pytest.mark.parametrize(
    "size, small, buffered",
    [(0, True, 0), (WINDOW - 1, True, WINDOW - 1), (WINDOW, False, WINDOW), (WINDOW + 1, False, WINDOW)],
)
def test_small_file_mode_is_strictly_below_the_window(make_reader, size, small, buffered):
    p = Private(make_reader(pattern(size)))
    assert p.is_small_file is small
    assert len(p.common_buffer) == buffered


def test_empty_file(make_reader):
    p = Private(make_reader(b""))
    p.set_buffer(0)  # 0 is not below the file size: nothing happens
    assert p.local_position == 0
    with pytest.raises(IndexError):
        p.read_tiny_uint()


def test_file_of_exactly_one_window_reloads_in_ensure(make_reader):
    data = pattern(WINDOW)
    p = Private(make_reader(data))
    p.skip_bytes(WINDOW - 2)
    assert p.get_bytes(4) == data[-2:]  # reloaded from the cursor, then short at the end
    assert p.origin_of_local_position == WINDOW - 2
    assert p.get_absolute_position() == WINDOW + 2


def test_small_file_set_buffer_only_moves(make_reader):
    data = pattern(5000)
    p = Private(make_reader(data))
    p.set_buffer(4000, 64)
    assert (p.origin_of_local_position, p.local_position, p.common_buffer) == (0, 4000, data)
    p.set_buffer(10, 0, True)  # a forced reload reads the whole file again
    assert (p.origin_of_local_position, p.local_position, p.common_buffer) == (0, 10, data)
    p.ensure_buffer(1_000_000)  # never reloads
    assert p.common_buffer == data


def test_window_moves_only_with_more_than_20_bytes_left(big):
    data, p = big
    p.set_buffer(WINDOW - 21)
    assert (p.origin_of_local_position, p.local_position) == (0, WINDOW - 21)
    p.set_buffer(WINDOW - 20)
    assert (p.origin_of_local_position, p.local_position) == (WINDOW - 20, 0)
    assert p.common_buffer == data[WINDOW - 20 : 2 * WINDOW - 20]
    p.set_buffer(WINDOW - 21)  # below the origin
    assert p.origin_of_local_position == WINDOW - 21
    assert p.get_bytes(3) == data[WINDOW - 21 : WINDOW - 18]


def test_out_of_range_positions_change_nothing(big):
    data, p = big
    p.set_buffer(100)
    for position in (-1, len(data), len(data) + 5, 2**70, -(2**70)):
        p.set_buffer(position)
        assert p.get_absolute_position() == 100
    assert p.get_bytes(2) == data[100:102]


def test_required_size_windows(big):
    data, p = big
    size = len(data)
    p.set_buffer(size - 20, 64)  # the jump table's window: the last 20 bytes
    assert p.origin_of_local_position == size - 20
    assert p.common_buffer == data[-20:]
    p.skip_bytes(11)
    p.ensure_buffer(9)  # exactly 9 left: nothing to do
    assert p.origin_of_local_position == size - 20
    p.set_buffer(1000, 64)  # inside the window, but a size always reloads exactly that
    p.set_buffer(1000, 64)
    assert (p.origin_of_local_position, len(p.common_buffer)) == (1000, 64)


def test_ensure_buffer_keeps_the_window_size_or_grows_it(big):
    data, p = big
    p.set_buffer(1000, 64)
    p.skip_bytes(60)
    p.ensure_buffer(4)
    assert p.origin_of_local_position == 1000
    p.ensure_buffer(5)  # one byte short: reload from the cursor, same window size
    assert (p.origin_of_local_position, p.local_position, len(p.common_buffer)) == (1060, 0, 64)
    p.skip_bytes(10)
    p.ensure_buffer(100)  # more than the window: the value's size
    assert (p.origin_of_local_position, len(p.common_buffer)) == (1070, 100)
    assert p.common_buffer == data[1070:1170]


def test_value_crossing_the_window_end_is_read_whole(make_reader):
    data = bytearray(pattern(WINDOW + 100))
    at = WINDOW - 3
    data[at : at + 9] = v.int64(-2)
    p = Private(make_reader(bytes(data)))
    p.set_buffer(at)
    assert p.read_int64() == -2
    assert (p.origin_of_local_position, p.get_absolute_position()) == (at, at + 9)


def test_get_bytes_and_skip_bytes(make_reader):
    data = pattern(100)
    p = Private(make_reader(data))
    assert p.get_bytes(0) == b"" and p.local_position == 0
    p.skip_bytes(0)
    p.set_buffer(97)
    assert p.get_bytes(5) == data[97:]
    assert p.get_absolute_position() == 102  # moved by the full count
    assert p.get_bytes(3) == b""
    p.set_buffer(10)
    assert p.get_bytes(-4) == b""  # a negative size moves back
    assert p.local_position == 6
    p.set_buffer(2)
    p.skip_bytes(-5)  # before the start: slices count from the end
    assert p.get_bytes(2) == data[-3:-1]


# ---------------------------------------------------------------- compressed sub-buffers


def block_file(prefix_len: int, payload: bytes, tail: bytes = b"\x07\x08"):
    sub = v.compressed(payload)
    return pattern(prefix_len) + sub + tail, prefix_len + len(sub)


@pytest.mark.parametrize("prefix_len", [10, WINDOW + 50])
def test_block_opens_and_resumes_after_its_frame(make_reader, prefix_len):
    payload = v.uint32(7) + v.string("abc")
    data, after = block_file(prefix_len, payload)
    p = Private(make_reader(data))
    p.set_buffer(prefix_len)
    p.set_decompressed_buffer()
    assert p.common_buffer == payload
    assert p.local_position == 0
    assert p.after_decompressd_position == after
    assert p.read_uint32() == 7 and p.read_string() == "abc"
    p.reset_decompressed_buffer()
    assert p.get_absolute_position() == after
    assert p.read_tiny_uint() == 7


def test_large_frame_is_read_across_windows(make_reader):
    payload = os.urandom(400_000)  # incompressible: the frame is longer than a window
    data, after = block_file(100, payload)
    p = Private(make_reader(data))
    p.set_buffer(100)
    p.set_decompressed_buffer()
    assert p.common_buffer == payload
    p.reset_decompressed_buffer()
    assert (p.origin_of_local_position, p.local_position) == (after, 0)


def test_block_reads_end_short_without_reload(make_reader):
    # The string reader asks for 6 bytes at the end of a 3-byte block; inside a block nothing
    # is reloaded, and a lead byte beyond its end is an IndexError.
    data, _ = block_file(WINDOW + 10, v.string("ab"))
    p = Private(make_reader(data))
    p.set_buffer(WINDOW + 10)
    p.set_decompressed_buffer()
    assert p.read_string() == "ab"
    assert p.get_bytes(4) == b""
    with pytest.raises(IndexError):
        p.read_tiny_uint()


def test_failed_decompression_leaves_the_window(make_reader):
    data = pattern(20) + v.int32(4) + b"\x01\x02\x03\x04" + b"\x05"
    p = Private(make_reader(data))
    p.set_buffer(20)
    with pytest.raises(ZstdError):
        p.set_decompressed_buffer()
    assert p.common_buffer == data
    assert p.get_absolute_position() == 29
    assert p.read_tiny_uint() == 5
    p.set_buffer(0)
    with pytest.raises(VeskException, match="^Int32 could not be read$"):
        p.set_decompressed_buffer()
    assert p.get_absolute_position() == 0


def test_negative_frame_length_moves_back_and_fails(make_reader):
    p = Private(make_reader(pattern(20) + v.int32(-3) + bytes(10)))
    p.set_buffer(20)
    with pytest.raises(ZstdError):
        p.set_decompressed_buffer()  # the frame is empty
    assert p.get_absolute_position() == 22


@pytest.mark.parametrize("prefix_len", [10, WINDOW + 50])
def test_repositioning_after_a_failure_in_a_block_reads_file_bytes(make_reader, prefix_len):
    data, _ = block_file(prefix_len, v.string("x"))
    p = Private(make_reader(data))
    p.set_buffer(prefix_len)
    p.set_decompressed_buffer()
    with pytest.raises(VeskException):
        p.read_int32()  # fails inside the block, which stays open
    p.set_buffer(prefix_len - 2)
    assert p.get_bytes(2) == data[prefix_len - 2 : prefix_len]


def test_closed_stream(make_reader):
    data, after = block_file(WINDOW + 10, v.tiny(3))
    r = make_reader(data)
    p = Private(r)
    stream = p.stream
    assert stream.closed is False
    p.set_buffer(WINDOW + 10)
    p.set_decompressed_buffer()
    stream.close()
    assert p.stream.closed is True
    assert p.read_tiny_uint() == 3  # served from memory
    with pytest.raises(ValueError, match="^seek of closed file$"):
        p.reset_decompressed_buffer()
    with pytest.raises(ValueError, match="^seek of closed file$"):
        p.set_buffer(5)


def test_closed_big_file_moves_inside_its_window_without_io(big):
    data, p = big
    p.stream.close()
    p.set_buffer(1000)
    assert p.get_bytes(4) == data[1000:1004]
    with pytest.raises(ValueError, match="^seek of closed file$"):
        p.set_buffer(2 * WINDOW)


def test_closed_small_file_reads_from_memory(make_reader):
    data, after = block_file(10, v.tiny(3))
    p = Private(make_reader(data))
    p.stream.close()
    p.set_buffer(10)
    p.set_decompressed_buffer()
    assert p.read_tiny_uint() == 3
    with pytest.raises(ValueError, match="^seek of closed file$"):
        p.reset_decompressed_buffer()


# ---------------------------------------------------------------- the window after a block
#
# Closing a block moves the window forward past the frame: the new window starts at the
# frame's end and runs a whole window further, beyond the bytes the old window held.

BLOCK_AT = 1000


def after_a_block(write_file, size: int = 3 * WINDOW):
    """A big file with a block at BLOCK_AT, read through and closed by a fresh reader. The
    block's frame is incompressible, so the new window reaches 5000 bytes past the old one."""
    head, after = block_file(BLOCK_AT, random.Random(1).randbytes(5000), tail=b"")
    data = head + pattern(size - len(head))
    path = write_file(data)
    p = Private(open_reader(path))
    p.set_buffer(BLOCK_AT)
    p.set_decompressed_buffer()
    p.reset_decompressed_buffer()
    return data, after, path, p


OLD_END = WINDOW  # the end of the window the block was read from (the file's first)


@pytest.mark.parametrize("position, size", [
    (None, 30),                  # straight on from the frame's end
    (OLD_END - 100, 200),        # a read across the end of the old window
    (OLD_END - 10, 30),          # a repositioning that leaves less of the old window than 20
    (OLD_END + 100, 8),          # past it, inside the new window
    ("last", 21),                # the last 21 bytes: inside without reload
])
def test_reads_after_a_block_see_the_file(write_file, position, size):
    data, after, _, p = after_a_block(write_file)
    assert (p.origin_of_local_position, p.local_position) == (after, 0)
    if position == "last":
        position = after + WINDOW - 21
    if position is not None:
        p.set_buffer(position)
        assert p.origin_of_local_position == after  # moved inside the window
    else:
        position = after
    assert p.get_bytes(size) == data[position : position + size]
    assert p.get_absolute_position() == position + size
    assert p.common_buffer == data[after : after + WINDOW]


def test_window_after_a_block_reloads_where_it_would_have(write_file):
    data, after, _, p = after_a_block(write_file)
    p.set_buffer(after + WINDOW - 20)  # 20 bytes left: a new window there
    assert (p.origin_of_local_position, p.local_position) == (after + WINDOW - 20, 0)
    assert p.common_buffer == data[after + WINDOW - 20 : after + 2 * WINDOW - 20]
    data, after, _, p = after_a_block(write_file)
    p.set_buffer(after + WINDOW - 30)
    p.ensure_buffer(30)  # exactly what is left: no reload
    assert p.origin_of_local_position == after
    p.ensure_buffer(31)
    assert (p.origin_of_local_position, len(p.common_buffer)) == (after + WINDOW - 30, WINDOW)
    assert p.get_bytes(31) == data[after + WINDOW - 30 : after + WINDOW + 1]


@pytest.mark.parametrize("rest", [0, 5, 100])
def test_block_at_the_end_of_the_file(make_reader, rest):
    data = pattern(WINDOW + 10)
    data, after = block_file(len(data), v.tiny(3), tail=pattern(rest))
    p = Private(make_reader(data))
    p.set_buffer(WINDOW + 10)
    p.set_decompressed_buffer()
    p.reset_decompressed_buffer()
    assert p.common_buffer == data[after:]
    assert p.get_bytes(rest + 4) == data[after:]
    assert p.get_absolute_position() == after + rest + 4


def test_file_closed_after_a_block_keeps_its_whole_window(write_file):
    data, after, _, p = after_a_block(write_file)
    p.stream.close()
    p.set_buffer(OLD_END - 10)
    assert p.get_bytes(30) == data[OLD_END - 10 : OLD_END + 20]
    assert p.common_buffer == data[after : after + WINDOW]
    with pytest.raises(ValueError, match="^seek of closed file$"):
        p.set_buffer(after + WINDOW)


@pytest.mark.parametrize("keep", [OLD_END - 500, OLD_END + 500, BLOCK_AT])
def test_file_truncated_after_a_block_reads_only_file_bytes(write_file, keep):
    data, after, path, p = after_a_block(write_file)
    os.truncate(path, keep)
    # The window holds file bytes only: those the file still has from the frame's end on, or
    # more when they were read before the file shrank.
    window = p.common_buffer
    assert window == data[after : after + len(window)]
    assert len(window) >= min(WINDOW, max(0, keep - after))
    p.set_buffer(OLD_END - 10)
    got = p.get_bytes(30)
    assert got == data[OLD_END - 10 : OLD_END - 10 + len(got)]
    assert p.get_absolute_position() == OLD_END + 20
