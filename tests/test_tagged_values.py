"""Tagged scalar values and marker symbols: every lead-byte class, consumption on failure."""

import math
import struct

import pytest

from vesk_data_access._internal._enum import VeskSymbols
from vesk_data_access._internal._reader import IntegerBitConverter
from vesk_data_access.exception import VeskException
from vesk_writer import blocks as b
from vesk_writer import values as v
from private import Private, assert_refused

WINDOW = 262144


@pytest.fixture
def at(make_reader):
    """at(data) -> private view of a reader whose file is `data`, cursor at 0."""
    return lambda data: Private(make_reader(bytes(data)))


def test_writer_bytes_of_each_value_form():
    # The writer that every other test builds its input with, against bytes written out by hand.
    assert v.tiny(5) == b"\x05" and v.boolean(True) == b"\x3f"
    assert v.symbol(VeskSymbols.BEGIN_OF_SPECTRUM) == b"\x80\x0d"
    assert v.mini(300) == b"\x91\x2c"
    assert v.uint16(513) == b"\xc1\x01\x02"
    assert v.int32(-2) == b"\xc2\xfe\xff\xff\xff"
    assert v.double(1.0) == bytes.fromhex("c7000000000000f03f")


@pytest.mark.parametrize(
    "method, data, expected, consumed",
    [
        ("read_tiny_uint", "05", 5, 1),
        ("read_tiny_uint", "37", 55, 1),
        ("read_tiny_uint", "3f", 63, 1),  # a bool byte reads as 56..63
        ("read_bool", "3f", True, 1),
        ("read_bool", "3e", False, 1),
        ("read_mini_uint", "912c", 300, 2),
        ("read_mini_uint", "9fff", 4095, 2),
        ("read_mini_uint", "b123", 0x123, 2),  # bits 7 and 4 only: aliases read the same
        ("read_mini_uint", "d301", 769, 2),
        ("read_mini_uint", "f0ff", 255, 2),
        ("read_int16", "c00080", -32768, 3),
        ("read_uint16", "c10102", 513, 3),
        ("read_int32", "c2feffffff", -2, 5),
        ("read_uint32", "c3ffffffff", 4294967295, 5),
        ("read_uint16_or_32", "c1ffff", 65535, 3),
        ("read_uint16_or_32", "c300000080", 2147483648, 5),
        ("read_int64", "c40000000000000080", -(2**63), 9),
        ("read_uint64", "c5ffffffffffffffff", 2**64 - 1, 9),
        ("read_single", "c60000803f", 1.0, 5),
        ("read_single", "c6cdcccc3d", struct.unpack("<f", bytes.fromhex("cdcccc3d"))[0], 5),
        ("read_double", "c7000000000000f03f", 1.0, 9),
    ],
)
def test_readers(at, method, data, expected, consumed):
    p = at(bytes.fromhex(data) + b"\x00")
    result = getattr(p, method)()
    assert result == expected and type(result) is type(expected)
    assert p.local_position == consumed


def test_single_nan(at):
    assert math.isnan(at(bytes.fromhex("c60000c07f")).read_single())


@pytest.mark.parametrize(
    "method, data, message, consumed",
    [
        ("read_vesk_symbol", "05", "Vesk symbol could not be read", 0),
        ("read_bool", "05", "Boolean could not be read", 0),
        ("read_bool", "3c", "Boolean could not be read", 1),  # 0x38..0x3D: consumed
        ("read_bool", "38", "Boolean could not be read", 1),
        ("read_tiny_uint", "40", "TinyUInt could not be read", 0),
        ("read_mini_uint", "85", "MiniUInt could not be read", 0),
        ("read_mini_uint", "a0", "MiniUInt could not be read", 0),
        ("read_int16", "c1", "Int16 could not be read", 0),
        ("read_uint16", "c0", "UInt16 could not be read", 0),
        ("read_int32", "c3", "Int32 could not be read", 0),
        ("read_uint32", "c2", "UInt32 could not be read", 0),
        ("read_uint16_or_32", "c2", "UInt16/UInt32 could not be read", 0),
        ("read_int64", "c5", "Int64 could not be read", 0),
        ("read_uint64", "c4", "UInt64 could not be read", 0),
        ("read_single", "c7", "Single could not be read", 0),
        ("read_double", "c6", "Double could not be read", 0),
    ],
)
def test_reader_errors(at, method, data, message, consumed):
    assert_refused(at(bytes.fromhex(data) + bytes(10)), method, message, consumed)


def test_symbols(at):
    # 5 and 0xFFF are values of no marker
    p = at(v.symbol(b.BEGIN_OF_SPECTRUM) * 2 + v.symbol(5) + v.symbol(0xFFF))
    assert p.read_vesk_symbol() is VeskSymbols.BEGIN_OF_SPECTRUM
    with pytest.raises(VeskException, match="^Vesk symbol error$"):
        p.confirm_vesk_symbol(VeskSymbols.END_OF_SPECTRUM)
    assert p.local_position == 4
    for expected_position in (6, 8):  # no member: the lookup's error, both bytes consumed
        with pytest.raises(ValueError, match="is not a valid VeskSymbols"):
            p.read_vesk_symbol()
        assert p.local_position == expected_position


def test_confirm_compares_by_identity(at):
    p = at(v.symbol(b.BEGIN_OF_SPECTRUM) * 3)
    p.confirm_vesk_symbol(VeskSymbols.BEGIN_OF_SPECTRUM)
    p.confirm_vesk_symbol(symbol=VeskSymbols.BEGIN_OF_SPECTRUM)
    with pytest.raises(VeskException, match="^Vesk symbol error$"):
        p.confirm_vesk_symbol(b.BEGIN_OF_SPECTRUM)  # the plain value is no member


@pytest.mark.parametrize("byte, expected", [(0x00, True), (0x37, True), (0x38, False), (0x3F, False), (0x40, False), (0xC2, False)])
def test_is_tiny_uint(at, byte, expected):
    p = at(bytes([byte]))
    assert p.is_tiny_uint() is expected
    assert p.local_position == 0


def test_values_cut_short_by_the_end_of_the_file(at):
    p = at(b"\xc2\xff")  # one of four bytes: decoded from what is there, signed
    assert p.read_int32() == -1
    assert p.local_position == 5
    p = at(b"\xc3\x01\x02")
    assert p.read_uint32() == 0x0201
    with pytest.raises(struct.error, match="^unpack requires a buffer of 4 bytes$"):
        at(b"\xc6\x00\x00").read_single()
    with pytest.raises(struct.error, match="^unpack requires a buffer of 8 bytes$"):
        at(b"\xc7\x00").read_double()
    p = at(b"\x91")
    with pytest.raises(IndexError):
        p.read_mini_uint()
    assert p.local_position == 2
    for method in ("read_tiny_uint", "is_tiny_uint", "read_int32", "read_vesk_symbol"):
        with pytest.raises(IndexError):
            getattr(at(b""), method)()


def test_value_at_the_window_end_reloads_from_its_lead_byte(make_reader):
    data = bytearray(WINDOW + 100)
    data[WINDOW - 2 : WINDOW + 3] = v.uint32(0x01020304)
    p = Private(make_reader(bytes(data)))
    p.set_buffer(WINDOW - 30)
    p.skip_bytes(28)
    assert p.read_uint16_or_32() == 0x01020304
    assert p.origin_of_local_position == WINDOW - 2


# ---------------------------------------------------------------- IntegerBitConverter


@pytest.mark.parametrize(
    "length, data, offset, expected",
    [
        (6, 0x47, 2, 7),  # an int stands for one byte at every position
        (6, 0xFF, 2, 63),
        (12, b"\x91\x2c", 4, 300),
        (12, b"\x9f\xff", 4, 4095),
        (11, b"\xaf\x03", 5, 0x703),
        (11, bytearray(b"\xa1\x02"), 5, 0x102),
        (4, b"\xf0", 0, 15),
        (31, b"\xff\xff\xff\xff", 1, 2**31 - 1),
    ],
)
def test_integer_bit_converter(length, data, offset, expected):
    conv = IntegerBitConverter(length)
    assert Private(conv).length_of_bit_field == length
    assert Private(conv).get_int(data, offset) == expected
    assert Private(conv).get_method(bytes=data, offset=offset) == expected


def test_integer_bit_converter_needs_every_byte():
    with pytest.raises(IndexError):
        Private(IntegerBitConverter(12)).get_int(b"\x91", 4)
