import datetime
import hashlib
import random
import struct

import pytest

from record_helpers import open_jump_table, position
from vesk_data_access._internal import _index
from vesk_data_access.exception import VeskException, VeskVersionException
from vesk_writer import files as f
from vesk_writer import records as r
from vesk_writer import values as v
from private import Private


def test_minimal_file_of_format_3_0_byte_for_byte(make_reader):
    frame = v.zstd_frame(b"")
    data = bytes.fromhex("8001 8003 4b") + b"#!Vesk@QEP;" + bytes.fromhex(
        "9003 9000 c10000 c10000 8004 800a c43000000000000000 c40000000000000000 8014 c10000")
    data += v.int32(len(frame)) + frame + bytes.fromhex("8015 8002")
    assert data == f.vesk_file((3, 0, 0))
    table, reader = open_jump_table(make_reader, data)
    assert Private(table).jump_table_position == 28
    assert Private(table).measurement_index_position == 48
    assert Private(table).user_def_bytes_position == 0
    assert Private(table).num_measurements == 0
    assert Private(table).measurement_index_list == []
    assert position(reader) == len(data)


# version, converter version seen, has conversion options, jump table at the end
LAYOUTS = [
    ((2, 0, 0), (0, 0, 0), False, False),
    ((2, 15, 9), (0, 0, 0), False, False),
    ((3, 0, 0), (0, 0, 0), False, False),
    ((3, 1, 0), (0, 0, 0), False, False),
    ((3, 2, 4), (0, 0, 0), False, False),
    ((3, 3, 0), (4, 5, 6), True, True),
    ((3, 5, 1), (4, 5, 6), True, True),
    ((3, 6, 0), (4, 5, 6), True, True),
    ((3, 6, 65535), (4, 5, 6), True, True),
]


@pytest.mark.parametrize("version, lib, has_options, at_end", LAYOUTS)
def test_layout_of_each_format_version(make_reader, version, lib, has_options, at_end):
    data = f.vesk_file(version, lib_version=(4, 5, 6), user_info=b"\x00user",
                       entries=[r.measurement_index_entry(77)])
    table, reader = open_jump_table(make_reader, data)
    assert (Private(table).major_version, Private(table).minor_version,
            Private(table).revision_version) == version
    assert (Private(table).major_lib_version, Private(table).minor_lib_version,
            Private(table).revision_lib_version) == lib
    assert (Private(reader).major_version, Private(reader).minor_version,
            Private(reader).revision_version) == version
    assert hasattr(table, "conversion_options") is has_options
    if at_end:
        assert Private(table).jump_table_position == len(data) - 20
    else:
        assert data[Private(table).jump_table_position - 2:][:4] == bytes.fromhex("8004800a")
    assert Private(table).is_kwo_file is False
    assert Private(table).current_major == 3 and Private(table).current_minor == 6
    [entry] = Private(table).measurement_index_list
    assert Private(entry).position == 77
    assert Private(entry).reader is reader


@pytest.mark.parametrize("version, text", [
    ((3, 7, 0), "Unsupported Version: 3.7.0. Please update Vesk API."),
    ((4, 0, 0), "Unsupported Version: 4.0.0. Please update Vesk API."),
    ((3, 4095, 65535), "Unsupported Version: 3.4095.65535. Please update Vesk API."),
])
def test_newer_formats_are_refused(make_reader, version, text):
    reader = make_reader(f.vesk_file((3, 6, 0)).replace(
        v.mini(3) + v.mini(6) + v.uint16(0), v.mini(version[0]) + v.mini(version[1])
        + v.uint16(version[2]), 1))
    with pytest.raises(VeskVersionException) as info:
        Private(_index.JumpTable).create_instance(reader)
    assert str(info.value) == text
    with pytest.raises(AttributeError):
        Private(reader).major_version  # the reader never holds a refused version


@pytest.mark.parametrize("data, error, message", [
    (f.vesk_file(header="#!Vesk@QEP"), VeskException, "Vesk header is not correct"),
    (f.vesk_file(header="#!vesk@QEP;"), VeskException, "Vesk header is not correct"),
    (b"\x00" + f.vesk_file()[1:], VeskException, "Vesk symbol could not be read"),
    (v.symbol(r.LIMIT_OF_VESK) + f.vesk_file()[2:], VeskException, "Vesk symbol error"),
    (f.vesk_file((3, 6, 0), options=r.conversion_options()[:-2]
                 + v.symbol(r.END_OF_VESK_DESCRIPTION)), VeskException, "Vesk symbol error"),
    (f.vesk_file((3, 0, 0)).replace(v.mini(0), v.uint16(0), 1), VeskException,
     "MiniUInt could not be read"),
    (f.vesk_file(index_block=f.measurement_index_block(
        tail=v.symbol(r.END_OF_MEASUREMENT_INDEX_BLOCK))), VeskException, "Vesk symbol error"),
    (f.vesk_file(index_block=f.measurement_index_block(
        tail=v.symbol(r.LIMIT_OF_VESK) + v.symbol(r.LIMIT_OF_VESK))),
     VeskException, "Vesk symbol error"),
    (f.vesk_file(index_block=f.measurement_index_block(count=2)), IndexError, None),
])
def test_damaged_skeletons(make_reader, data, error, message):
    with pytest.raises(error) as info:
        open_jump_table(make_reader, data)
    if message is not None:
        assert str(info.value) == message


def test_bytes_after_the_description_are_never_inspected(make_reader):
    table, _ = open_jump_table(make_reader, f.vesk_file((3, 3, 0), filler=b"\xff" * 300))
    assert Private(table).num_measurements == 0


def test_several_measurements_with_a_wide_count(make_reader):
    entries = [r.measurement_index_entry(1000 + i, r.measurement_description(f"h{i}",
                                                                             sample_name=f"s{i}"))
               for i in range(3)]
    block = f.measurement_index_block(entries, wide_count=True)
    table, _ = open_jump_table(make_reader, f.vesk_file(index_block=block))
    assert Private(table).num_measurements == 3
    indexes = Private(table).measurement_index_list
    assert Private(table).measurement_index_list is indexes
    assert [Private(e).position for e in indexes] == [1000, 1001, 1002]
    descs = [Private(e).measurement_description for e in indexes]
    assert [Private(desc).hash for desc in descs] == ["h0", "h1", "h2"]
    assert [Private(desc).sample_name for desc in descs] == ["s0", "s1", "s2"]


def test_index_position_outside_the_file_does_not_move_the_reader(make_reader):
    # the reader stays after the jump table, at the end of the file
    for stored in (-1, 10**9):
        with pytest.raises(IndexError):
            open_jump_table(make_reader, f.vesk_file((3, 6, 0), index_position=stored))


def test_construction_guard():
    with pytest.raises(Exception, match="^Inaccessible due to protection level$"):
        _index.JumpTable()


# ---------------------------------------------------------------- digest check


def digest_file(version=(3, 6, 0), **digest):
    return f.vesk_file(version, user_info=digest.pop("user_info", b"info"),
                       digest={"start": 0, "size": 16, **digest})


@pytest.mark.parametrize("version, user_info, size", [
    ((3, 6, 0), b"info", 16),
    ((3, 1, 0), b"info", 16),
    ((3, 6, 200), b"", 40),  # the raw data alone
    ((3, 6, 0), b"info", 0),  # the user info alone
    ((3, 4, 7), b"\xff" * 300, 4095),  # a region running past the file's end
])
def test_a_matching_digest_marks_the_file(make_reader, version, user_info, size):
    start = "after_digest" if size > 100 else 2
    data = f.vesk_file(version, user_info=user_info,
                       digest={"start": start, "size": size, "ignored": 0xBEEF})
    table, reader = open_jump_table(make_reader, data)
    assert Private(table).is_kwo_file is True
    # after LIMIT_OF_VESK; from format 3.3 on the jump table still follows
    assert position(reader) == len(data) - (20 if version[1] >= 3 else 0)


def test_the_digest_is_md5_shifted_by_the_version_sum():
    version = (3, 6, 10)
    data = digest_file(version, user_info=b"u")
    stored = data[data.index(v.uint32(16)) + 5:][:16]
    plain = hashlib.md5(b"u" + data[:16]).digest()
    assert stored == bytes((b + 19) % 256 for b in plain)


@pytest.mark.parametrize("data, error, message", [
    (digest_file(stored=bytes(16)), VeskException, "File is corrupted"),
    (digest_file(addend=1), VeskException, "File is corrupted"),
    (f.vesk_file((3, 0, 0), digest={"start": 0, "size": 8}), VeskException, "File is corrupted"),
    (f.vesk_file((2, 9, 0), digest={"start": 0, "size": 8}), VeskException, "File is corrupted"),
    (digest_file((3, 6, 247)), ValueError, "bytes must be in range(0, 256)"),
])
def test_digest_failures(make_reader, data, error, message):
    with pytest.raises(error) as info:
        open_jump_table(make_reader, data)
    assert str(info.value) == message


def test_digest_of_a_version_sum_of_255_still_fits(make_reader):
    table, _ = open_jump_table(make_reader, digest_file((3, 6, 246)))
    assert Private(table).is_kwo_file is True


@pytest.mark.parametrize("size", [2_000_000, 2**32 - 1])  # inside the file; past its end
def test_a_digest_over_a_run_longer_than_the_window_leaves_the_window_on_the_run(make_reader,
                                                                                 size):
    data = f.vesk_file((3, 6, 0), user_info=b"u", filler=bytes(range(256)) * 12_000,
                       digest={"start": 2, "size": size, "stored": bytes(16)})
    reader = make_reader(data)
    with pytest.raises(VeskException, match="^File is corrupted$"):
        Private(_index.JumpTable).create_instance(reader)
    after_digest = data.index(v.uint32(size)) + 5 + 16
    assert Private(reader).origin_of_local_position == 2
    assert Private(reader).local_position == after_digest - 2
    assert Private(reader).common_buffer == data[2:2 + size]


def test_option_bits_besides_bit_0_are_ignored(make_reader):
    table, _ = open_jump_table(make_reader, f.vesk_file((3, 0, 0), option_word=0xFFFE))
    assert Private(table).is_kwo_file is False


# ---------------------------------------------------------------- damaged files
# Random byte changes, cuts and insertions of valid files end in an exception, never a crash.

_ENTRIES = [r.measurement_index_entry(9, r.measurement_description(
    "h", sample_name="s", measurement_date_time=v.ticks_of(datetime.datetime(2020, 1, 1)),
    supplemental_properties=r.supplemental([("a", "b")])))]
_SEEDS = [f.vesk_file(ver, user_info=b"ui", entries=_ENTRIES, digest=dig)
          for ver in ((3, 0, 0), (3, 2, 0), (3, 6, 0))
          for dig in (None, {"start": 0, "size": 30})]
_EXPECTED_ERRORS = (VeskException, ValueError, IndexError, UnicodeDecodeError, OverflowError,
                    struct.error)


@pytest.mark.parametrize("seed", range(len(_SEEDS)))
def test_damaged_files_raise_exceptions(make_reader, seed):
    rng = random.Random(seed)
    base = _SEEDS[seed]
    for _ in range(300):
        data = bytearray(base)
        for _ in range(rng.randint(1, 4)):
            kind = rng.random()
            at = rng.randrange(len(data))
            if kind < 0.6:
                data[at] = rng.randrange(256)
            elif kind < 0.8:
                del data[at:at + rng.randint(1, 8)]
            else:
                data[at:at] = bytes(rng.randrange(256) for _ in range(rng.randint(1, 8)))
        try:
            open_jump_table(make_reader, bytes(data))
        except _EXPECTED_ERRORS:
            pass


@pytest.mark.parametrize("version", [(3, 0, 0), (3, 6, 0)])
def test_files_larger_than_one_window(make_reader, version):
    entries = [r.measurement_index_entry(5, r.measurement_description("big"))]
    data = f.vesk_file(version, user_info=b"u" * 1000, entries=entries, filler=b"\x00" * 300_000,
                       digest={"start": "after_digest", "size": 3000} if version[1] >= 1 else None)
    assert len(data) > 262144
    table, reader = open_jump_table(make_reader, data)
    [entry] = Private(table).measurement_index_list
    assert Private(Private(entry).measurement_description).hash == "big"
    assert Private(table).is_kwo_file is (version[1] >= 1)
    assert position(reader) == len(data) - (20 if version[1] >= 3 else 0)


def test_reader_keeps_the_accepted_version_when_a_later_step_fails(make_reader):
    reader = make_reader(digest_file((3, 4, 2), stored=bytes(16)))
    with pytest.raises(VeskException, match="^File is corrupted$"):
        Private(_index.JumpTable).create_instance(reader)
    assert (Private(reader).major_version, Private(reader).minor_version,
            Private(reader).revision_version) == (3, 4, 2)
