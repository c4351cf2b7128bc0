"""Whole files with measurements, functions and their data: the builder lays every block out,
computes the absolute positions and writes the relative offsets the index blocks store.

    from vesk_writer import layout as L
    data = L.build_file([
        L.Measurement(sample_name="S1", functions=[
            L.QualFunction(spectra=[L.Spectrum(L.plain_spectrum([100.0], [5.0]),
                                               retention_time=1.0, ms_level=1)]),
            L.QuanFunction(L.plain_chromatogram([0.5, 1.0], [10.0, 20.0]),
                           compound_name="Caffeine", detector_type=1),
        ]),
    ])

Fields given by keyword go to the record builders of `records` (None leaves a field out).
The `*_override` arguments replace a whole generated block with the given bytes (damaged
fixtures); the `*_tail` / count arguments change one part of an index block.
"""

from __future__ import annotations

from dataclasses import dataclass, field
from typing import Sequence

from . import blocks as b
from . import files as f
from . import records as r
from . import values as v

BEGIN_OF_FUNCTION_INDEX_BLOCK, END_OF_FUNCTION_INDEX_BLOCK = 26, 27
BEGIN_OF_SPECTRUM_INDEX_BLOCK, END_OF_SPECTRUM_INDEX_BLOCK = 32, 33

# ---------------------------------------------------------------- data blocks


def plain_spectrum(mz: Sequence[float], intensities: Sequence[float]) -> bytes:
    """A spectrum block of one float32 zstd segment (encoding 41)."""
    return b.spectrum_block(b.segment(b.SPECTRUM_ZSTD_COMPRESSION,
                                      b.spectrum_plain_content(mz, intensities)))


def double_spectrum(mz: Sequence[float], intensities: Sequence[float]) -> bytes:
    """A spectrum block of one float64 zstd segment (encoding 50): values kept exactly."""
    return b.spectrum_block(b.segment(b.SPECTRUM_ZSTD_COMPRESSION_WITH_DOUBLE,
                                      b.spectrum_plain_content(mz, intensities, double=True)))


def efficient_spectrum(mz: Sequence[float], intensities: Sequence[int], mz_power: int = 4) -> bytes:
    """A spectrum block of one encoding-52 segment (option 0: scaled int32 m/z steps, int32
    intensities)."""
    content = b.zstd_efficient_content(0, b.scaled(mz, mz_power), list(intensities), mz_power)
    return b.spectrum_block(b.segment(b.SPECTRUM_ZSTD_EFFICIENT_COMPRESSION, content))


def dad_spectrum(intensities: Sequence[float]) -> bytes:
    """A DAD spectrum block of one float32 intensity segment (encoding 51)."""
    return b.dad_block(b.segment(b.DAD_INTENSITIES_INSTEAD_OF_SPECTRUM,
                                 b.dad_plain_content(intensities)))


def dad_efficient_spectrum(intensities: Sequence[int]) -> bytes:
    """A DAD spectrum block of one encoding-55 segment (option 0: int32 intensities)."""
    return b.dad_block(b.segment(b.DAD_INTENSITIES_ZSTD_EFFICIENT_COMPRESSION,
                                 b.dad_efficient_content(0, list(intensities))))


def plain_chromatogram(times: Sequence[float], intensities: Sequence[float]) -> bytes:
    """A chromatogram block of one float32 zstd segment (encoding 46)."""
    return b.chromatogram_block(b.segment(b.CHROMATOGRAM_ZSTD_COMPRESSION,
                                          b.chromatogram_plain_content(times, intensities)))


# ---------------------------------------------------------------- index blocks


def spectrum_index_block(positions: Sequence[int], descriptions: Sequence[bytes],
                         profile_positions: Sequence[int] | None = None, *,
                         count: int | None = None, position_segments=None,
                         frame_extra: bytes = b"", end: bytes | None = None) -> bytes:
    """BEGIN, count, profile flag, the offsets (relative to the byte after BEGIN), the
    optional profile offsets, the compressed descriptions and END (`end` replaces it)."""
    n = len(descriptions) if count is None else count
    out = v.symbol(BEGIN_OF_SPECTRUM_INDEX_BLOCK) + v.uint32(n)
    out += v.boolean(profile_positions is not None)
    out += v.int64_array(list(positions), position_segments)
    if profile_positions is not None:
        out += v.int64_array(list(profile_positions))
    out += v.compressed(b"".join(descriptions) + frame_extra)
    return out + (v.symbol(END_OF_SPECTRUM_INDEX_BLOCK) if end is None else end)


def function_index_block(offsets: Sequence[int], descriptions: Sequence[bytes], *,
                         count: int | None = None, wide_count: bool = False,
                         end: bytes | None = None) -> bytes:
    """BEGIN, count (uint16, or uint32 when `wide_count`), the offsets (relative to the byte
    after BEGIN), the compressed function descriptions and END (`end` replaces it)."""
    n = len(descriptions) if count is None else count
    out = v.symbol(BEGIN_OF_FUNCTION_INDEX_BLOCK)
    out += v.uint32(n) if wide_count else v.uint16(n)
    out += v.int64_array(list(offsets))
    out += v.compressed(b"".join(descriptions))
    return out + (v.symbol(END_OF_FUNCTION_INDEX_BLOCK) if end is None else end)


# ---------------------------------------------------------------- the model


@dataclass
class Spectrum:
    """One spectrum: its block, an optional profile block and its description fields
    (`records.SPECTRUM_FIELDS`; `total_ion_base_peak` = (tic, base peak m/z, intensity))."""

    block: bytes
    profile: bytes | None = None
    total_ion_base_peak: Sequence[float] | None = None
    description: bytes | None = None  # replaces the generated description record
    fields: dict = field(default_factory=dict)

    def __init__(self, block: bytes, profile: bytes | None = None,
                 total_ion_base_peak: Sequence[float] | None = None,
                 description: bytes | None = None, **fields):
        self.block = block
        self.profile = profile
        self.total_ion_base_peak = total_ion_base_peak
        self.description = description
        self.fields = fields

    def description_record(self, wide: bool) -> bytes:
        if self.description is not None:
            return self.description
        return r.spectrum_description(self.total_ion_base_peak, wide, **self.fields)


@dataclass
class QualFunction:
    """A qualitative (detector_type 1, the default here) or DAD function (detector_type 2 and
    `wavelength_arr`). `has_profile` None: profile offsets are stored when any spectrum has a
    profile block (the others then point at their own block). `fields` go to
    `records.qual_function` (`conditions`, `core_conditions`, `supplemental_properties`...)."""

    spectra: list
    has_profile: bool | None = None
    index_override: bytes | None = None  # the whole spectrum index block
    fields: dict = field(default_factory=dict)

    def __init__(self, spectra: Sequence[Spectrum] = (), has_profile: bool | None = None,
                 index_override: bytes | None = None, **fields):
        self.spectra = list(spectra)
        self.has_profile = has_profile
        self.index_override = index_override
        fields.setdefault("detector_type", 1)
        self.fields = fields

    def description_record(self) -> bytes:
        return r.qual_function(**self.fields)


def DadFunction(spectra: Sequence[Spectrum] = (), wavelength_arr: Sequence[float] | None = None,
                **fields) -> QualFunction:
    """A DAD function: detector type 2 and its wavelength axis (None: none stored)."""
    fields.setdefault("detector_type", 2)
    return QualFunction(spectra, wavelength_arr=wavelength_arr, **fields)


@dataclass
class QuanFunction:
    """A quantitative (detector_type 1) or analog (any other detector type) function: one
    chromatogram block and the fields of `records.quan_function`."""

    chromatogram: bytes
    fields: dict = field(default_factory=dict)

    def __init__(self, chromatogram: bytes, **fields):
        self.chromatogram = chromatogram
        self.fields = fields

    def description_record(self, version) -> bytes:
        return r.quan_function(tuple(version[:2]), **self.fields)


def AnalogFunction(chromatogram: bytes, **fields) -> QuanFunction:
    fields.setdefault("detector_type", 3)
    return QuanFunction(chromatogram, **fields)


@dataclass
class Measurement:
    """One measurement: its functions in block order and its description fields
    (`records.MEASUREMENT_FIELDS`)."""

    functions: list
    hash: str = "hash"
    index_override: bytes | None = None  # the whole function index block
    fields: dict = field(default_factory=dict)

    def __init__(self, functions: Sequence = (), hash: str = "hash",
                 index_override: bytes | None = None, **fields):
        self.functions = list(functions)
        self.hash = hash
        self.index_override = index_override
        self.fields = fields


# ---------------------------------------------------------------- laying out a file


class _Body:
    """The bytes between the file's description block and its measurement index block."""

    def __init__(self, start: int, record: list | None = None):
        self.start = start
        self.data = bytearray()
        self.record = record

    def place(self, block: bytes, what=None, kind: str = "") -> int:
        """Appends `block`; returns its absolute position."""
        at = self.start + len(self.data)
        self.data += block
        if self.record is not None:
            self.record.append((kind, what, at, len(block)))
        return at


def _place_qual(body: _Body, function: QualFunction, wide: bool) -> int:
    positions, profiles = [], []
    for s in function.spectra:
        at = body.place(s.block, s, "spectrum")
        positions.append(at)
        profiles.append(body.place(s.profile, s, "profile") if s.profile is not None else at)
    has_profile = function.has_profile
    if has_profile is None:
        has_profile = any(s.profile is not None for s in function.spectra)
    index_at = body.start + len(body.data)
    if function.index_override is not None:
        return body.place(function.index_override, function, "spectrum index")
    origin = index_at + 2
    block = spectrum_index_block([p - origin for p in positions],
                                 [s.description_record(wide) for s in function.spectra],
                                 [p - origin for p in profiles] if has_profile else None)
    return body.place(block, function, "spectrum index")


def _place_measurement(body: _Body, m: Measurement, version) -> int:
    wide = f.at_least(version, 3)
    positions, records = [], []
    for fn in m.functions:
        if isinstance(fn, QualFunction):
            positions.append(_place_qual(body, fn, wide))
            records.append(fn.description_record())
        else:
            positions.append(body.place(fn.chromatogram, fn, "chromatogram"))
            records.append(fn.description_record(version))
    if m.index_override is not None:
        return body.place(m.index_override, m, "function index")
    origin = body.start + len(body.data) + 2
    return body.place(function_index_block([p - origin for p in positions], records), m,
                      "function index")


def body_start(version=(3, 6, 0), **file_kwargs) -> int:
    """Absolute position of the first byte after the description block (and, before format
    3.3, after the global jump table that follows it)."""
    empty = f.vesk_file(version, entries=(), **file_kwargs)
    start = len(empty) - len(f.measurement_index_block(()))
    return start - f.JUMP_TABLE_SIZE if f.at_least(version, 3) else start


def build_file(measurements: Sequence[Measurement], version=(3, 6, 0), *,
               record: list | None = None, **file_kwargs) -> bytes:
    """A whole file holding `measurements` (keyword arguments go to `files.vesk_file`).
    `record`, a list, receives (kind, object, absolute position, size) for every block placed:
    kinds "spectrum", "profile", "spectrum index", "chromatogram", "function index"."""
    body = _Body(body_start(version, **file_kwargs), record)
    entries = []
    for m in measurements:
        at = _place_measurement(body, m, version)
        entries.append(r.measurement_index_entry(
            at, r.measurement_description(m.hash, **m.fields)))
    return f.vesk_file(version, entries=entries, filler=bytes(body.data), **file_kwargs)
