"""Byte-planar int32/int64 arrays, float32 arrays and compression-ready codes of the reader."""

import struct

import pytest

from vesk_writer import values as v
from private import Private


@pytest.fixture
def reader(make_reader):
    return make_reader(b"\x00\x00\x80\x3f\x00\x00\x00\xc0\x07")


@pytest.mark.parametrize(
    "method, data, size, expected",
    [
        ("read_compressed_int_array", "00 FF 00 FF 00 FF 01 FE", 2, [1, -2]),
        ("read_compressed_int_array", "7F FF FF FF", 1, [2147483647]),
        ("read_compressed_int_array", "80 00 00 00 AA BB", 1, [-2147483648]),  # extra ignored
        ("read_compressed_int_array", "", 0, []),
        ("read_compressed_int_array", "01 02 03 04", -1, []),
        ("read_compressed_long_array", "00 FF 00 FF 00 FF 00 FF 00 FF 00 FF 00 FF 05 FB", 2, [5, -5]),
        ("read_compressed_long_array", "80 00 00 00 00 00 00 00", 1, [-(2**63)]),
    ],
)
def test_planar_arrays(reader, method, data, size, expected):
    decode = getattr(Private(reader), method)
    assert decode(bytes.fromhex(data), size) == expected
    assert decode(unwrapped_bytes=bytes.fromhex(data), size=size) == expected


def test_planar_arrays_round_trip_the_writer(reader):
    values = [0, 1, -1, 255, -256, 65536, 2**31 - 1, -(2**31)]
    assert Private(reader).read_compressed_int_array(v.planar_int32(values), 8) == values
    wide = values + [2**63 - 1, -(2**63), 2**40 + 3]
    assert Private(reader).read_compressed_long_array(v.planar_int64(wide), 11) == wide


@pytest.mark.parametrize("method, width", [("read_compressed_int_array", 4),
                                           ("read_compressed_long_array", 8)])
def test_short_planar_array_raises_index_error(reader, method, width):
    with pytest.raises(IndexError):
        getattr(Private(reader), method)(bytes(2 * width - 1), 2)


def test_float_array_reads_at_the_cursor(reader):
    pos = Private(reader).get_absolute_position
    assert Private(reader).read_float_array(0) == []
    assert pos() == 0
    assert Private(reader).read_float_array(size=2) == [1.0, -2.0]
    assert pos() == 8
    with pytest.raises(struct.error):
        Private(reader).read_float_array(1)  # one byte left


@pytest.mark.parametrize(
    "code, value",
    [(0, 0), (1, 1), (2, -1), (3, 2), (4, -2), (-1, -2147483648), (-2, 2147483647),
     (2147483647, 1073741824), (-2147483648, 1073741824), (-2147483649, -1073741824)],
)
def test_compression_ready_decoding(reader, code, value):
    assert Private(reader).convert_compression_ready_int_to_int(code) == value
    assert Private(reader).convert_compression_ready_int_to_int(compression_ready_int=code) == value


@pytest.mark.parametrize(
    "value, code",
    [(1, 1), (-1, 2), (0, 0), (1073741823, 2**31 - 3), (1073741824, -2147483648), (2147483647, -2),
     (-1073741823, 2**31 - 2), (-2147483648, -1), (-1073741824, -2147483649)],
)
def test_compression_ready_encoding(reader, value, code):
    encode = Private(reader).convert_int_to_compression_ready_int
    decode = Private(reader).convert_compression_ready_int_to_int
    assert encode(value) == code
    assert encode(int_value=value) == code
    assert decode(code) == value
    assert v.to_compression_ready(value) == code
