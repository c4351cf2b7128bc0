"""Decompression bombs and files that change under the reader, through the public API.

A compressed block of a spectrum, of a spectrum index block or of a function index block that
declares an enormous size, or that is small and expands hugely, is refused with ZstdError (a
VeskException) while the process's peak memory stays small. A file truncated while it is open
ends every read in an exception, never in a crash.
"""

from __future__ import annotations

import os
import random
import struct
import subprocess
import sys
import textwrap

import pytest
import zstandard

from vesk_data_access.access import VeskFile
from vesk_data_access.common import ValueRange
from vesk_data_access.exception import VeskException
from vesk_writer import blocks as b
from vesk_writer import layout as L
from vesk_writer import records as r
from vesk_writer import values as v

EXPANDED = 512 << 20  # what the small frames would expand to


def frame_declaring(size: int) -> bytes:
    """A frame header declaring `size` bytes of content, and one empty raw block."""
    return b"\x28\xb5\x2f\xfd" + bytes([0xE0]) + struct.pack("<Q", size) + b"\x01\x00\x00"


def expanding_frame(declared: bool) -> bytes:
    """A frame of a few kilobytes that expands to EXPANDED zero bytes."""
    c = zstandard.ZstdCompressor(write_content_size=declared)
    chunks = c.compressobj(size=EXPANDED) if declared else c.compressobj()
    zeros = bytes(1 << 20)
    frame = b"".join(chunks.compress(zeros) for _ in range(EXPANDED >> 20)) + chunks.flush()
    assert len(frame) < 64 << 10
    return frame


BOMBS = {
    "declares 1 TiB": frame_declaring(1 << 40),
    "expands, sized": expanding_frame(True),
    "expands, unsized": expanding_frame(False),
}


def sub_buffer(frame: bytes) -> bytes:
    return v.int32(len(frame)) + frame


def spectrum_with(frame: bytes) -> bytes:
    return b.spectrum_block(v.symbol(b.SPECTRUM_ZSTD_COMPRESSION) + sub_buffer(frame))


def spectrum_index_block_with(frame: bytes) -> bytes:
    return (v.symbol(L.BEGIN_OF_SPECTRUM_INDEX_BLOCK) + v.uint32(1) + v.boolean(False)
            + v.int64_array([0]) + sub_buffer(frame) + v.symbol(L.END_OF_SPECTRUM_INDEX_BLOCK))


def function_index_block_with(frame: bytes) -> bytes:
    return (v.symbol(L.BEGIN_OF_FUNCTION_INDEX_BLOCK) + v.uint16(1) + v.int64_array([0])
            + sub_buffer(frame) + v.symbol(L.END_OF_FUNCTION_INDEX_BLOCK))


def file_with_bomb(place: str, frame: bytes) -> bytes:
    ok = L.Spectrum(L.plain_spectrum([100.0], [1.0]), retention_time=1.0)
    if place == "spectrum":
        spectra = [L.Spectrum(spectrum_with(frame), retention_time=1.0)]
        return L.build_file([L.Measurement([L.QualFunction(spectra)])])
    if place == "spectrum index block":
        qual = L.QualFunction([ok], index_override=spectrum_index_block_with(frame))
        return L.build_file([L.Measurement([qual])])
    return L.build_file([L.Measurement([], index_override=function_index_block_with(frame))])


# Runs in a fresh interpreter: the read that meets the bomb, and the peak memory around it.
PROBE = textwrap.dedent("""
    import sys
    from vesk_data_access.access import VeskFile
    from vesk_data_access.exception import VeskException

    def high_water_kb():
        with open("/proc/self/status") as status:
            return next(int(l.split()[1]) for l in status if l.startswith("VmHWM"))

    path, place = sys.argv[1], sys.argv[2]
    f = VeskFile(path)
    before = high_water_kb()
    try:
        m = f.get_measurement(0)
        q = m.get_qual_analysis(0)
        q.get_spectrum(0).get_spectrum_points()
        outcome = "no error"
    except VeskException as e:
        outcome = f"{type(e).__name__}: {e}"
    print(outcome)
    print(high_water_kb() - before)
""")


@pytest.mark.parametrize("place", ["spectrum", "spectrum index block", "function index block"])
@pytest.mark.parametrize("bomb", sorted(BOMBS))
def test_bombs_are_refused_with_little_memory(place, bomb, tmp_path):
    path = tmp_path / "bomb.vesk"
    path.write_bytes(file_with_bomb(place, BOMBS[bomb]))
    result = subprocess.run([sys.executable, "-c", PROBE, str(path), place],
                            capture_output=True, text=True, check=True)
    outcome, grown_kb = result.stdout.splitlines()
    assert outcome.startswith("ZstdError: Zstandard frame") and "than the limit of" in outcome
    # At most the 64 MiB that any frame may yield, and the decompressor's own buffers.
    if "asan" not in os.environ.get("LD_PRELOAD", ""):
        assert int(grown_kb) < 80 << 10, f"peak memory grew by {int(grown_kb) >> 10} MiB"


def walk_everything(f):
    """Every read of the file's analyses; returns the exception classes met."""
    met = set()

    def attempt(call, *args):
        try:
            return call(*args)
        except (VeskException, ValueError, IndexError, struct.error, OSError) as e:
            met.add(type(e).__name__)
            return None

    for i in range(f.get_measurement_count()):
        m = attempt(f.get_measurement, i)
        if m is None:
            continue
        for k in range(m.get_qual_analysis_count()):
            q = attempt(m.get_qual_analysis, k)
            if q is not None:
                for s in range(q.get_spectra_count()):
                    attempt(q.get_spectrum(s).get_spectrum_points)
            if q is not None:
                attempt(q.get_tic, q.unique_acquisition_conditions[0])
        for k in range(m.get_dad_analysis_count()):
            d = attempt(m.get_dad_analysis, k)
            if d is not None:
                attempt(d.get_chromatogram, ValueRange(200.0, 300.0))
                attempt(d.get_max_plot, ValueRange(200.0, 300.0), 2.0)
        for k in range(m.get_quan_analysis_count()):
            attempt(m.get_quan_analysis, k)
    return met


def shrinking_file() -> bytes:
    """A file several windows long (the reader holds smaller files whole in memory)."""
    rng = random.Random(5)
    spectra = [L.Spectrum(L.plain_spectrum(sorted(rng.uniform(100, 900) for _ in range(400)),
                                           [rng.uniform(0, 1e5) for _ in range(400)]),
                          retention_time=0.01 * k, ms_level=1) for k in range(300)]
    dad = L.DadFunction([L.Spectrum(L.dad_spectrum([rng.uniform(0, 1) for _ in range(100)]),
                                    retention_time=0.02 * k) for k in range(100)],
                        wavelength_arr=[200.0 + k for k in range(100)])
    quan = L.QuanFunction(L.plain_chromatogram([0.1 * k for k in range(500)],
                                               [rng.uniform(0, 1) for _ in range(500)]),
                          detector_type=1)
    return L.build_file([L.Measurement([L.QualFunction(spectra), dad, quan])])


@pytest.mark.parametrize("keep", [0.0, 0.1, 0.5, 0.9, 0.999])
def test_a_file_truncated_while_open_ends_in_exceptions(keep, tmp_path):
    path = tmp_path / "shrinking.vesk"
    path.write_bytes(shrinking_file())
    assert os.path.getsize(path) > 3 * 262144
    with VeskFile(str(path)) as f:
        m = f.get_measurement(0)
        q = m.get_qual_analysis(0)
        os.truncate(path, int(os.path.getsize(path) * keep))
        met = walk_everything(f)
        for s in range(q.get_spectra_count()):
            try:
                q.get_spectrum(s).get_spectrum_points()
            except (VeskException, ValueError, IndexError, struct.error) as e:
                met.add(type(e).__name__)
    assert met, "reading a truncated file raised nothing"
