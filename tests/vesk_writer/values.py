"""Tagged values of the Vesk byte stream, compressed sub-buffers and packed arrays.

Every function returns the bytes of one value; tests concatenate them. Lead bytes and layouts
follow the format's lead-byte table.
"""

from __future__ import annotations

import datetime as _dt
import struct
from typing import Iterable, Sequence

import zstandard

# ---------------------------------------------------------------- scalars and symbols


def tiny(value: int) -> bytes:
    """Tiny unsigned integer 0..55 (0..63 gives the raw 00xxxxxx byte, bools included)."""
    assert 0 <= value <= 63
    return bytes([value])


def boolean(value: bool) -> bytes:
    return b"\x3f" if value else b"\x3e"


def symbol(value) -> bytes:
    """A Vesk symbol (an int or an enumeration member) as 1000vvvv vvvvvvvv."""
    value = int(getattr(value, "value", value))
    assert 0 <= value <= 0xFFF
    return bytes([0x80 | (value >> 8), value & 0xFF])


def mini(value: int, lead_high: int = 0x90) -> bytes:
    """Mini unsigned integer 0..4095; `lead_high` may be 0xB0, 0xD0 or 0xF0 (accepted aliases)."""
    assert 0 <= value <= 0xFFF
    return bytes([lead_high | (value >> 8), value & 0xFF])


def int16(value: int) -> bytes:
    return b"\xc0" + struct.pack("<h", value)


def uint16(value: int) -> bytes:
    return b"\xc1" + struct.pack("<H", value)


def int32(value: int) -> bytes:
    return b"\xc2" + struct.pack("<i", value)


def uint32(value: int) -> bytes:
    return b"\xc3" + struct.pack("<I", value)


def int64(value: int) -> bytes:
    return b"\xc4" + struct.pack("<q", value)


def uint64(value: int) -> bytes:
    return b"\xc5" + struct.pack("<Q", value)


def single(value: float) -> bytes:
    return b"\xc6" + struct.pack("<f", value)


def double(value: float) -> bytes:
    return b"\xc7" + struct.pack("<d", value)


# ---------------------------------------------------------------- strings

STRING_FORMS = ("short", "a0", "c8", "ca")


def string(text: str | bytes, form: str = "auto", utf8: bool | None = None, lead: int | None = None) -> bytes:
    """A string value.

    form: "short" (0x40 | len, always ASCII), "a0" (11-bit length; 0xA8 bit for UTF-8),
    "c8" (uint16 length; 0xC8 ASCII / 0xC9 UTF-8), "ca" (uint32 length; 0xCA / 0xCB), or "auto"
    (the shortest form that fits). `text` may be bytes to store arbitrary (even invalid) bytes;
    `utf8` defaults to whether the text is non-ASCII. `lead` overrides the lead byte (aliases,
    refused forms); the header layout then follows `form`.
    """
    data = text.encode("utf-8") if isinstance(text, str) else bytes(text)
    if utf8 is None:
        utf8 = any(b > 0x7F for b in data)
    n = len(data)
    if form == "auto":
        if n <= 63 and not utf8:
            form = "short"
        elif n <= 2047:
            form = "a0"
        elif n <= 0xFFFF:
            form = "c8"
        else:
            form = "ca"
    if form == "short":
        assert n <= 63
        header = bytes([lead if lead is not None else 0x40 | n])
    elif form == "a0":
        assert n <= 2047
        first = lead if lead is not None else 0xA0 | (0x08 if utf8 else 0) | (n >> 8)
        header = bytes([first, n & 0xFF])
    elif form == "c8":
        header = bytes([lead if lead is not None else (0xC9 if utf8 else 0xC8)]) + struct.pack("<H", n)
    elif form == "ca":
        header = bytes([lead if lead is not None else (0xCB if utf8 else 0xCA)]) + struct.pack("<I", n)
    else:
        raise ValueError(form)
    return header + data


# ---------------------------------------------------------------- segmented arrays

_ARRAY_KINDS = {"int32": (0xE2, "<i", 4), "int64": (0xE4, "<q", 8), "single": (0xE6, "<f", 4)}


def segmented_array(kind: str, values: Sequence, segments: Sequence[int] | None = None,
                    byte_counts: Sequence[int] | None = None, lead: int | None = None) -> bytes:
    """A segmented array (kind "int32", "int64" or "single").

    `segments` gives the number of values in each segment (default: one segment holding all);
    `byte_counts` overrides the stored byte count of each segment (odd or negative counts).
    """
    first, fmt, width = _ARRAY_KINDS[kind]
    values = list(values)
    if segments is None:
        segments = [len(values)] if values else []
    assert sum(segments) == len(values)
    out = bytearray([lead if lead is not None else first])
    out += tiny(len(segments))
    pos = 0
    for i, count in enumerate(segments):
        payload = b"".join(struct.pack(fmt, v) for v in values[pos:pos + count])
        pos += count
        stored = len(payload) if byte_counts is None else byte_counts[i]
        out += int32(stored) + payload
    return bytes(out)


def int32_array(values, segments=None, byte_counts=None) -> bytes:
    return segmented_array("int32", values, segments, byte_counts)


def int64_array(values, segments=None, byte_counts=None) -> bytes:
    return segmented_array("int64", values, segments, byte_counts)


def single_array(values, segments=None, byte_counts=None) -> bytes:
    return segmented_array("single", values, segments, byte_counts)


# ---------------------------------------------------------------- date-times

EPOCH_TICKS = 621355968000000000
TICKS_PER_SECOND = 10_000_000
LOCAL_FLAG = 1 << 62


def ticks_of(moment: _dt.datetime, extra_ticks: int = 0) -> int:
    """Tick count (100 ns since 0001-01-01) of a naive date-time read as UTC clock time."""
    delta = moment.replace(tzinfo=None) - _dt.datetime(1, 1, 1)
    return (delta.days * 86400 + delta.seconds) * TICKS_PER_SECOND + delta.microseconds * 10 + extra_ticks


def datetime_value(ticks: int) -> bytes:
    """A date-time value from a raw 64-bit tick count (flag bits included)."""
    return b"\xd3" + struct.pack("<Q", ticks)


# ---------------------------------------------------------------- compressed sub-buffers


def zstd_frame(payload: bytes, level: int = 3, write_size: bool = True) -> bytes:
    return zstandard.ZstdCompressor(level=level, write_content_size=write_size).compress(payload)


def compressed(payload: bytes, level: int = 3, write_size: bool = True) -> bytes:
    """A compressed sub-buffer: tagged int32 frame length, then one Zstandard frame."""
    frame = zstd_frame(payload, level, write_size)
    return int32(len(frame)) + frame


# ---------------------------------------------------------------- packed arrays


def planar(values: Iterable[int], width: int) -> bytes:
    """Byte-planar array: plane k holds byte k (most significant first) of every value."""
    values = list(values)
    raw = [v.to_bytes(width, "big", signed=True) for v in values]
    return b"".join(bytes(r[k] for r in raw) for k in range(width))


def planar_int32(values: Iterable[int]) -> bytes:
    return planar(values, 4)


def planar_int64(values: Iterable[int]) -> bytes:
    return planar(values, 8)


def float32_raw(values: Iterable[float]) -> bytes:
    values = list(values)
    return struct.pack("<%df" % len(values), *values)


def float64_raw(values: Iterable[float]) -> bytes:
    values = list(values)
    return struct.pack("<%dd" % len(values), *values)


def int32_raw(values: Iterable[int]) -> bytes:
    values = list(values)
    return struct.pack("<%di" % len(values), *values)


def to_compression_ready(value: int) -> int:
    """The compression-ready code of a signed 32-bit integer (zig-zag below 2^30)."""
    if value > 0:
        return 2 * value - 4294967296 if value > 1073741823 else 2 * value - 1
    return -2 * value - 1 - 4294967296 if value < -1073741823 else -2 * value


def from_compression_ready(code: int) -> int:
    if code >= 0:
        return -code // 2 if code % 2 == 0 else (code + 1) // 2
    return code // 2 + 2147483648 if code % 2 == 0 else -(code + 1) // 2 - 2147483648


def steps(values: Sequence[int]) -> list[int]:
    """Values as the steps whose running sums they are (first step = first value)."""
    out, prev = [], 0
    for v in values:
        out.append(v - prev)
        prev = v
    return out
