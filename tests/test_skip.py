"""Skipping one tagged value of any type by its lead byte."""

import datetime as dt

import pytest

from vesk_data_access.exception import VeskException
from vesk_writer import blocks as b
from vesk_writer import values as v
from private import Private


@pytest.fixture
def at(make_reader):
    return lambda data: Private(make_reader(bytes(data)))


@pytest.mark.parametrize(
    "data, skipped",
    [
        (v.tiny(5), 1),
        (b"\x3f", 1),  # a bool
        (b"\x38", 1),  # no valid bool, but skipped as one byte
        (b"\x43\xff\xfe\xfd", 4),  # short strings are passed over, not decoded
        (v.symbol(b.BEGIN_OF_SPECTRUM), 2),
        (v.mini(4095), 2),
        (v.mini(5, lead_high=0x90), 2),
        (v.string("h\u00e9", form="a0"), 5),
        (bytes.fromhex("a803ed9fbf"), 5),  # U+D7FF, the last code point before the surrogates
        (v.int16(-1), 3),
        (v.uint16(1), 3),
        (v.int32(1), 5),
        (v.uint32(1), 5),
        (v.int64(1), 9),
        (v.uint64(1), 9),
        (v.single(1.0), 5),
        (v.double(1.0), 9),
        (b"\xc8\x00\x00", 3),
        (v.string("abc", form="ca"), 8),
        (v.datetime_value(v.EPOCH_TICKS), 9),
        (b"\xe0\x00", 2),
        (bytes.fromhex("e201c208000000") + bytes(8), 15),
        (bytes.fromhex("e502c203000000aabbccc200000000"), 15),
        (bytes.fromhex("e701c2fcffffff"), 7),  # a negative byte count skips nothing more
    ],
)
def test_skip_object(at, data, skipped):
    p = at(data + b"\x07")
    p.skip_object()
    assert p.local_position == skipped
    assert p.read_tiny_uint() == 7


@pytest.mark.parametrize("lead", [0xB5, 0xB0, 0xD0, 0xD8, 0xDF, 0xE8, 0xEF, 0xF8, 0xFF])
def test_refused_lead_bytes(at, lead):
    p = at(bytes([lead]) + bytes(10))
    with pytest.raises(VeskException) as e:
        p.skip_object()
    assert e.value.args == ("UnpackData: Unknown data type",)
    assert p.local_position == 0


@pytest.mark.parametrize(
    "data, error, consumed",
    [
        (b"\xa0\x03\xff\xfe\xfd", UnicodeDecodeError, 5),  # the 11-bit form is decoded
        # A surrogate the core must refuse itself: a skipped text never reaches the interpreter.
        (bytes.fromhex("a803eda080"), UnicodeDecodeError, 5),
        (v.symbol(5), ValueError, 2),  # no VeskSymbols member
        (b"\xcc\x00\x00", VeskException, 3),
        (v.datetime_value(v.ticks_of(dt.datetime(9999, 12, 31, 23, 59, 59)) + 10_000_000), ValueError, 9),
        (b"\xe2\x40", VeskException, 1),  # segment count not a tiny uint
        (bytes.fromhex("e201c3"), VeskException, 2),  # byte count not an int32
    ],
)
def test_errors_of_the_readers_a_skip_calls(at, data, error, consumed):
    p = at(data + bytes(4))
    with pytest.raises(error):
        p.skip_object()
    assert p.local_position == consumed


def test_lead_byte_beyond_the_end(at):
    p = at(b"\x05")
    p.skip_object()
    with pytest.raises(IndexError):
        p.skip_object()


def test_skip_collection_directly(at):
    p = at(bytes.fromhex("e402c201000000aac200000000") + b"\x07")
    p.skip_collection()
    assert p.read_tiny_uint() == 7


# ---------------------------------------------------------------- damaged data

READERS = [
    "skip_object", "read_string", "read_int32_array", "read_int64_array", "read_single_array",
    "read_datetime", "read_vesk_symbol", "read_mini_uint", "read_uint16_or_32", "read_bool",
    "read_single", "read_int64", "set_decompressed_buffer", "reset_decompressed_buffer",
]


def test_arbitrary_bytes_end_in_exceptions(tmp_path):
    """Any byte string and any sequence of reads ends in the documented exceptions only."""
    import struct

    from hypothesis import given, settings, strategies as st

    from private import open_reader

    expected = (VeskException, ValueError, IndexError, struct.error, UnicodeDecodeError)
    path = tmp_path / "fuzz.vesk"

    @settings(max_examples=300, deadline=None)
    @given(
        data=st.binary(max_size=300),
        steps=st.lists(
            st.tuples(st.sampled_from(READERS + ["set_buffer", "get_bytes"]), st.integers(-400, 400)),
            max_size=30,
        ),
    )
    def run(data, steps):
        path.write_bytes(data)
        p = Private(open_reader(path))
        for name, arg in steps:
            try:
                if name in ("set_buffer", "get_bytes"):
                    getattr(p, name)(arg)
                else:
                    getattr(p, name)()
            except expected:
                pass

    run()
