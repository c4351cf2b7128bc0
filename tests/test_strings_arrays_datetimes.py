"""Tagged strings in every header form, segmented arrays and date-times."""

import datetime as dt
import struct

import pytest
from dateutil.tz import tzlocal

from vesk_data_access._internal._reader import DateTimeParser
from vesk_data_access.exception import VeskException
from vesk_writer import values as v
from private import Private, assert_refused

WINDOW = 262144
STRING_ERROR = "String could not be read [Position: {AbsolutePosition}]"


@pytest.fixture
def at(make_reader):
    return lambda data: Private(make_reader(bytes(data)))


# ---------------------------------------------------------------- strings


@pytest.mark.parametrize(
    "data, text, consumed",
    [
        ("40", "", 1),
        ("a000", "", 2),
        ("c80000", "", 3),
        ("ca00000000", "", 5),
        ("43" + b"abc".hex(), "abc", 4),
        ("a803e282ac", "\u20ac", 5),  # the length counts bytes
        ("a003" + b"abc".hex(), "abc", 5),
        ("c80300" + b"abc".hex(), "abc", 6),
        ("d80300" + b"abc".hex(), "abc", 6),  # bits 5 and 4 are not looked at
        ("e90200c3a9", "\u00e9", 5),
        ("f80300" + b"abc".hex(), "abc", 6),
        ("cb02000000c3a9", "\u00e9", 7),
        ("fa0100000041", "A", 6),
        ("4300" + "41" + "00", "\x00A\x00", 4),  # nothing trimmed
        ("a803efbbbf", "\ufeff", 5),  # a byte-order mark stays
    ],
)
def test_string_forms(at, data, text, consumed):
    p = at(bytes.fromhex(data) + b"\x05")
    assert p.read_string() == text
    assert p.local_position == consumed


def test_long_string_forms(at):
    for form in ("a0", "c8", "ca"):
        text = "x" * 2000
        p = at(v.string(text, form))
        assert p.read_string() == text


@pytest.mark.parametrize(
    "data, consumed",
    [
        ("00", 0),
        ("c2", 0),
        ("b5", 0),
        ("3f", 0),
        ("80", 0),
        ("c7", 0),
        ("d7", 0),
        ("e2", 0),
        ("cd0300616263", 3),  # refused after its header
        ("cc0000", 3),
        ("ce00000000", 5),
        ("ff00000000", 5),  # alias of 0xCF
    ],
)
def test_string_refusals(at, data, consumed):
    p = at(bytes.fromhex(data) + bytes(8))
    with pytest.raises(VeskException) as e:
        p.read_string()
    assert e.value.args == (STRING_ERROR,)
    assert p.local_position == consumed


@pytest.mark.parametrize(
    "data, encoding, consumed",
    [
        ("41c3", "ascii", 2),  # the short form is always ASCII
        ("a002c3a9", "ascii", 4),
        ("c80100ff", "ascii", 4),
        ("a801ff", "utf-8", 3),
        ("a802c0af", "utf-8", 4),  # overlong
        ("a803eda080", "utf-8", 5),  # surrogate
        ("a802e282", "utf-8", 4),  # cut short
        ("c90400f4908080", "utf-8", 7),  # above U+10FFFF
    ],
)
def test_string_decode_errors(at, data, encoding, consumed):
    raw = bytes.fromhex(data)
    p = at(raw)
    with pytest.raises(UnicodeDecodeError) as e:
        p.read_string()
    assert e.value.encoding == encoding
    assert p.local_position == consumed
    with pytest.raises(UnicodeDecodeError) as expected:
        e.value.object.decode(encoding)
    assert str(e.value) == str(expected.value)


def test_string_at_the_end_of_the_file(at):
    p = at(b"\x45ab")
    assert p.read_string() == "ab"
    assert p.local_position == 6


# ---------------------------------------------------------------- segmented arrays


def test_arrays(at):
    data = (
        v.int32_array([1, -1, 2**31 - 1], segments=[2, 1])
        + v.int64_array([-(2**63), 5])
        + v.single_array([1.0, 0.1, -2.0], segments=[1, 0, 2])
        + v.int32_array([])
    )
    p = at(data)
    assert p.read_int32_array() == [1, -1, 2**31 - 1]
    assert p.read_int64_array() == [-(2**63), 5]
    assert p.read_single_array() == [1.0, struct.unpack("<f", struct.pack("<f", 0.1))[0], -2.0]
    assert p.read_int32_array() == []
    assert p.local_position == len(data)


def test_arrays_from_their_bytes(at):
    p = at(bytes.fromhex("e600c2040000000000803f"))
    assert p.read_single_array() == []
    p = at(bytes.fromhex("e601c2040000000000803f"))
    assert p.read_single_array() == [1.0]
    p = at(bytes.fromhex("e201c204000000ffffffff"))
    assert p.read_int32_array() == [-1]


def test_array_odd_and_negative_byte_counts(at):
    data = v.int32_array([7, 8], byte_counts=[6]) + v.int32_array([9], byte_counts=[-4])
    p = at(data)
    assert p.read_int32_array() == [7]  # 6 // 4 values; the 2 bytes left stay unread
    assert p.local_position == 2 + 5 + 4
    p.skip_bytes(4)
    start = p.local_position
    assert p.read_int32_array() == []
    assert p.local_position == start + 2 + 5  # only the count's 5 bytes


@pytest.mark.parametrize(
    "method, data, message, consumed",
    [
        ("read_int32_array", "e400", "Collection could not be read", 0),
        ("read_int64_array", "e200", "Collection could not be read", 0),
        ("read_single_array", "e200", "Collection could not be read", 0),
        ("read_int32_array", "e240", "TinyUInt could not be read", 1),
        ("read_int32_array", "e202c20400000001000000c3", "Int32 could not be read", 11),
    ],
)
def test_array_errors(at, method, data, message, consumed):
    assert_refused(at(bytes.fromhex(data) + bytes(8)), method, message, consumed)


def test_array_cut_short_by_the_end_of_the_data(at):
    # A partial last value decodes from the bytes there are (signed, as for any short int).
    assert at(bytes.fromhex("e201c20800000001000000ff")).read_int32_array() == [1, -1]
    # Values wholly past the end of the data are refused: a damaged count must not make an
    # unbounded list.
    with pytest.raises(VeskException, match="^Collection could not be read$"):
        at(bytes.fromhex("e201c2ffffff7f01000000")).read_int32_array()
    with pytest.raises(struct.error):
        at(bytes.fromhex("e601c208000000000080")).read_single_array()


def test_array_across_the_window_end(make_reader):
    values = list(range(-50, 50))
    data = bytearray(WINDOW + 1000)
    array = v.int64_array(values, segments=[30, 70])
    data[WINDOW - 1 : WINDOW - 1 + len(array)] = array
    p = Private(make_reader(bytes(data)))
    p.set_buffer(WINDOW - 30)
    p.skip_bytes(29)  # the lead byte is the window's last byte
    assert p.read_int64_array() == values
    assert p.get_absolute_position() == WINDOW - 1 + len(array)


# ---------------------------------------------------------------- date-times

EXAMPLE = dt.datetime(2022, 9, 28, 22, 13, 20)
EXAMPLE_TICKS = v.ticks_of(EXAMPLE, 1234567)


@pytest.mark.parametrize(
    "ticks, expected",
    [
        (v.EPOCH_TICKS, dt.datetime(1970, 1, 1)),
        (EXAMPLE_TICKS, EXAMPLE.replace(microsecond=123456)),
        (EXAMPLE_TICKS | 1 << 63, EXAMPLE.replace(microsecond=123456)),
        (v.EPOCH_TICKS - 15000, dt.datetime(1969, 12, 31, 23, 59, 59, 998500)),
        (0, dt.datetime(1, 1, 1)),
        # The last tick of a second: the double quotient rounds into the next second while
        # the microseconds come from the exact ticks.
        (v.ticks_of(EXAMPLE, 9999999), EXAMPLE.replace(second=21, microsecond=999999)),
        (v.ticks_of(dt.datetime(9999, 12, 31, 23, 59, 59), 9990000), dt.datetime(9999, 12, 31, 23, 59, 59, 999000)),
    ],
)
def test_datetimes(at, ticks, expected):
    p = at(v.datetime_value(ticks))
    result = p.read_datetime()
    assert result == expected and result.tzinfo is None
    assert p.local_position == 9


def python_model(ticks):
    masked = ticks & 0x3FFFFFFFFFFFFFFF
    ms = int((masked - 621355968000000000) / 10000)
    base = dt.datetime.fromtimestamp(ms // 1000, dt.timezone.utc)
    return base.replace(microsecond=int(masked % 10000000 / 10), tzinfo=None)


def test_datetime_rounding_matches_the_double_quotient(at):
    parser = Private(DateTimeParser).create_instance()
    base = v.ticks_of(dt.datetime(2100, 1, 1))
    for ticks in [base + k * 10_000_000 - d for k in range(1, 200, 7) for d in range(0, 9)]:
        assert Private(parser).get_datetime(ticks) == python_model(ticks)


def test_local_zone_flag(at, monkeypatch):
    from vesk_data_access._internal import _reader

    p = at(v.datetime_value(EXAMPLE_TICKS | v.LOCAL_FLAG) * 2)
    result = p.read_datetime()
    assert isinstance(result.tzinfo, tzlocal)
    assert result.replace(tzinfo=None) == EXAMPLE.replace(microsecond=123456)
    # The provider is the module's `tzlocal`, looked up for each value; clock fields unchanged.
    zone = dt.timezone(dt.timedelta(hours=5))
    monkeypatch.setattr(_reader, "tzlocal", lambda: zone)
    result = p.read_datetime()
    assert result.tzinfo is zone and result.hour == 22


def test_datetime_errors(at):
    p = at(b"\xd2" + bytes(8))
    with pytest.raises(VeskException, match="^DateTime could not be read$"):
        p.read_datetime()
    assert p.local_position == 0
    p = at(v.datetime_value(v.ticks_of(dt.datetime(9999, 12, 31, 23, 59, 59)) + 10_000_000))
    with pytest.raises(ValueError, match="^year 10000 is out of range$"):
        p.read_datetime()
    assert p.local_position == 9
    last_tick = v.ticks_of(dt.datetime(9999, 12, 31, 23, 59, 59), 9999999)  # rounds into 10000
    with pytest.raises(ValueError, match="^year 10000 is out of range$"):
        at(v.datetime_value(last_tick)).read_datetime()
    with pytest.raises(ValueError, match="^year 14614 is out of range$"):
        at(v.datetime_value(2**64 - 1)).read_datetime()


def test_datetime_parser_class():
    assert DateTimeParser._DateTimeParser__TICKS_MASK == 0x3FFFFFFFFFFFFFFF
    assert DateTimeParser._DateTimeParser__EPOCH_TICKS == 621355968000000000
    assert DateTimeParser._DateTimeParser__UTC_MASK == 0x4000000000000000
    assert DateTimeParser._DateTimeParser__TICKS_PER_MSEC == 10000
    with pytest.raises(Exception, match="^Inaccessible due to protection level$"):
        DateTimeParser()
    parser = Private(DateTimeParser).create_instance()
    assert Private(parser).get_datetime(ticks=v.EPOCH_TICKS) == dt.datetime(1970, 1, 1)
    with pytest.raises(TypeError):
        Private(parser).get_datetime(1.5)
