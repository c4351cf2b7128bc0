"""Chromatogram, spectrum and DAD blocks in every encoding and option.

A block is `spectrum_block(seg, ...)` / `chromatogram_block(seg, ...)` (DAD blocks use the
spectrum markers); a segment is `segment(symbol, content)`, the encoding symbol followed by the
content, compressed into one sub-buffer unless `compressed=False`. The `*_content` functions
give what a segment stores (the decompressed block of a compressed one) from its points.

Integer arrays of the scaled encodings take the scaled integers of the points (the values whose
running sums the file stores as steps); pass `stored_steps=True` to give the steps themselves.
"""

from __future__ import annotations

import struct
from typing import Sequence

from . import values as v

BEGIN_OF_SPECTRUM, END_OF_SPECTRUM = 13, 14
BEGIN_OF_CHROMATOGRAM, END_OF_CHROMATOGRAM = 15, 16

SPECTRUM_NO_COMPRESSION = 40
SPECTRUM_ZSTD_COMPRESSION = 41
SPECTRUM_MZ_AND_ZSTD_COMPRESSION = 42
SPECTRUM_BY_SCIEX_FORMAT = 43
CHROMATOGRAM_NO_COMPRESSION = 45
CHROMATOGRAM_ZSTD_COMPRESSION = 46
CHROMATOGRAM_ZSTD_EFFICIENT_COMPRESSION = 47
SPECTRUM_ZSTD_COMPRESSION_WITH_DOUBLE = 50
DAD_INTENSITIES_INSTEAD_OF_SPECTRUM = 51
SPECTRUM_ZSTD_EFFICIENT_COMPRESSION = 52
SPECTRUM_MZ_AND_ZSTD_EFFICIENT_COMPRESSION = 53
SPECTRUM_BY_SCIEX_FORMAT_EFFICIENT_COMPRESSION = 54
DAD_INTENSITIES_ZSTD_EFFICIENT_COMPRESSION = 55
SPECTRUM_BY_AGILENT_FORMAT_EFFICIENT_COMPRESSION = 56

# ---------------------------------------------------------------- blocks and segments


def segment(symbol: int, content: bytes, compressed: bool = True, extra: bytes = b"") -> bytes:
    """Encoding symbol, then the content: one compressed sub-buffer (with `extra` bytes after
    the content inside the frame) or, for the plain encodings, the bytes themselves."""
    if compressed:
        return v.symbol(symbol) + v.compressed(content + extra)
    return v.symbol(symbol) + content + extra


def _block(begin: int, segments: Sequence[bytes], count: int | None) -> bytes:
    n = len(segments) if count is None else count
    return v.symbol(begin) + v.tiny(n) + b"".join(segments) + v.symbol(begin + 1)


def spectrum_block(*segments: bytes, count: int | None = None) -> bytes:
    return _block(BEGIN_OF_SPECTRUM, segments, count)


def chromatogram_block(*segments: bytes, count: int | None = None) -> bytes:
    return _block(BEGIN_OF_CHROMATOGRAM, segments, count)


dad_block = spectrum_block

# ---------------------------------------------------------------- helpers


def _count(n: int, count: int | None) -> bytes:
    return v.int32(n if count is None else count)


def _steps(values: Sequence[int], stored_steps: bool) -> list[int]:
    return list(values) if stored_steps else v.steps(values)


def _planar(values: Sequence[int], wide: bool) -> bytes:
    """Byte-planar int64 (`wide`) or int32 array; the planes are strided slices of the
    big-endian packing, so long arrays (benchmark data) encode quickly."""
    values = list(values)
    width = 8 if wide else 4
    raw = struct.pack(">%d%s" % (len(values), "q" if wide else "i"), *values)
    return b"".join(raw[k::width] for k in range(width))


def scaled(values: Sequence[float], power: int) -> list[int]:
    """Decimal values as the integers that stand for them with the given power."""
    from decimal import Decimal

    return [int((Decimal(repr(float(x))) * 10**power).to_integral_value()) for x in values]


# ---------------------------------------------------------------- chromatograms


def chromatogram_plain_content(times: Sequence[float], intensities: Sequence[float],
                               count: int | None = None) -> bytes:
    """Content of encodings 45 and 46."""
    return _count(len(times), count) + v.float32_raw(times) + v.float32_raw(intensities)


# option: (power form, time array, intensity array)
CHROMATOGRAM_OPTIONS = {
    0: ("u16", "i32", "i32"), 1: ("u16", "i32", "i64"), 2: (None, "f32", "i32"),
    3: (None, "f32", "i64"), 4: ("u16x2", "i32", "i32"), 5: ("tiny2", "i32", "i32"),
    6: ("tiny2", "i32", "i64"), 7: ("tiny2", "i64", "i32"), 8: ("tiny2", "i64", "i64"),
    9: ("tiny2", "i32", "cr"),
}


def chromatogram_efficient_content(option: int, times: Sequence, intensities: Sequence[int],
                                   time_power: int = 0, intensity_power: int = 0,
                                   stored_steps: bool = False, count: int | None = None) -> bytes:
    """Content of encoding 47. `times` are floats (options 2, 3) or scaled integers; for
    option 9 `intensities` are the scaled integers whose steps are stored as codes."""
    powers, time_kind, intensity_kind = CHROMATOGRAM_OPTIONS[option]
    out = bytearray(v.tiny(option))
    if powers == "u16":
        out += v.uint16(time_power)
    elif powers == "u16x2":
        out += v.uint16(time_power) + v.uint16(intensity_power)
    elif powers == "tiny2":
        out += v.tiny(time_power) + v.tiny(intensity_power)
    out += _count(len(times), count)
    if time_kind == "f32":
        out += v.float32_raw(times)
    else:
        out += _planar(_steps(times, stored_steps), time_kind == "i64")
    if intensity_kind == "cr":
        out += _planar([v.to_compression_ready(s) for s in _steps(intensities, stored_steps)], False)
    else:
        out += _planar(intensities, intensity_kind == "i64")
    return bytes(out)


# ---------------------------------------------------------------- spectra


def spectrum_plain_content(mz: Sequence[float], intensities: Sequence[float],
                           double: bool = False, count: int | None = None) -> bytes:
    """Content of encodings 40 and 41 (float32) or 50 (`double=True`)."""
    raw = v.float64_raw if double else v.float32_raw
    return _count(len(mz), count) + raw(mz) + raw(intensities)


def spectrum_index_content(a: float, b: float, c: float, index_steps: Sequence[int],
                           intensities: Sequence[float], count: int | None = None) -> bytes:
    """Content of encodings 42 (quadratic coefficients) and 43 (ca, t0, resolution)."""
    return (v.double(a) + v.double(b) + v.double(c) + _count(len(index_steps), count)
            + v.int32_raw(index_steps) + v.float32_raw(intensities))


def zstd_efficient_content(option: int, mz: Sequence, intensities: Sequence[int],
                           mz_power: int = 0, intensity_power: int = 0,
                           stored_steps: bool = False, count: int | None = None) -> bytes:
    """Content of encoding 52: `mz` floats (options 2, 3) or scaled integers."""
    out = bytearray(v.tiny(option))
    if option in (0, 1):
        out += v.uint16(mz_power)
    elif 4 <= option <= 7:
        out += v.tiny(mz_power) + v.tiny(intensity_power)
    out += _count(len(mz), count)
    if option in (2, 3):
        out += v.float32_raw(mz)
    elif option <= 7:
        out += _planar(_steps(mz, stored_steps), option in (6, 7))
    out += _planar(intensities, option in (1, 3, 5, 7))
    return bytes(out)


def mz_compressed_content(option: int, a: float, b: float, c: float, index_steps: Sequence[int],
                          intensities: Sequence[int], intensity_power: int = 0,
                          count: int | None = None) -> bytes:
    """Content of encoding 53 (index steps as stored)."""
    out = bytearray(v.tiny(option))
    if option in (2, 3):
        out += v.tiny(intensity_power)
    out += v.double(a) + v.double(b) + v.double(c) + _count(len(index_steps), count)
    out += _planar(index_steps, False)
    out += _planar(intensities, option in (1, 3))
    return bytes(out)


def sciex_efficient_content(option: int, ca: float, t0: float, resolution: float,
                            index_steps: Sequence[int], intensities: Sequence[int],
                            intensity_power: int = 0, original_num_points: int | None = None,
                            min_index_diff: int | None = None, count: int | None = None) -> bytes:
    """Content of encoding 54 (filtered index steps as stored). Options 0, 1, 4, 5 store the
    original point count and the minimum index step."""
    out = bytearray(v.tiny(option))
    if 3 < option < 8:
        out += v.tiny(intensity_power)
    out += v.double(ca) + v.double(t0) + v.double(resolution) + _count(len(index_steps), count)
    if option in (0, 1, 4, 5):
        out += v.int32(original_num_points) + v.int32(min_index_diff)
    out += _planar(index_steps, False)
    out += _planar(intensities, option % 2 == 1)
    return bytes(out)


def agilent_efficient_content(option: int, index_power: int, intensity_power: int, t0: int,
                              min_diff: int, coefficients: Sequence[float],
                              index_steps: Sequence[int], intensities: Sequence[int],
                              count: int | None = None) -> bytes:
    """Content of encoding 56: ten untagged coefficients c0..c9, index steps as stored."""
    assert len(coefficients) == 10
    return (v.tiny(option) + v.tiny(index_power) + v.tiny(intensity_power) + v.int32(t0)
            + v.int32(min_diff) + _count(len(index_steps), count)
            + struct.pack("<10d", *coefficients) + _planar(index_steps, False)
            + _planar(intensities, option == 1))


# ---------------------------------------------------------------- DAD


def dad_plain_content(intensities: Sequence[float], count: int | None = None) -> bytes:
    """Content of encoding 51."""
    return _count(len(intensities), count) + v.float32_raw(intensities)


def dad_efficient_content(option: int, intensities: Sequence[int], intensity_power: int = 0,
                          count: int | None = None) -> bytes:
    """Content of encoding 55."""
    out = bytearray(v.tiny(option))
    if option in (2, 3):
        out += v.tiny(intensity_power)
    out += _count(len(intensities), count)
    if option <= 3:
        out += _planar(intensities, option in (1, 3))
    return bytes(out)
