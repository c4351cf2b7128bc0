"""The bundled example: the sample file is what its generator writes, and the walk reads it
(and any other file) cleanly: what cannot be read, a damaged file or a path that cannot be
opened, ends in one line per step on stderr, never in a traceback."""

import os
import subprocess
import sys
from pathlib import Path

import pytest

from analysis_fixtures import spectrum as S
from vesk_writer import blocks as b
from vesk_writer import layout as L

EXAMPLES = Path(__file__).resolve().parent.parent / "examples"
SAMPLE = EXAMPLES / "sample.vesk"
ZSTD_MAGIC = b"\x28\xb5\x2f\xfd"


def walk(*paths):
    return subprocess.run([sys.executable, str(EXAMPLES / "walk.py"), *map(str, paths)],
                          capture_output=True, text=True, env=dict(os.environ, LC_ALL="C.UTF-8"))


def reports(result, path) -> list[str]:
    """What the walk reported for `path`, each line without the path: "<step>: <type>: ..."."""
    prefix = f"{path}: "
    return [line[len(prefix):] for line in result.stderr.splitlines() if line.startswith(prefix)]


def first_frame_flipped(data: bytes) -> bytes:
    """The first compressed block (the first spectrum's) with its frame header byte flipped."""
    at = data.index(ZSTD_MAGIC) + len(ZSTD_MAGIC)
    return data[:at] + bytes([data[at] ^ 0xFF]) + data[at + 1:]


def test_the_sample_file_is_the_generators_output():
    import make_sample  # examples/ is on the tests' pythonpath (pyproject.toml)

    data = make_sample.build()
    assert SAMPLE.read_bytes() == data
    assert len(data) < 1 << 20


SAMPLE_LINES = [
    "Vesk format 3.6.0, converter 1.2.3, 2 measurements",
    "Measurement 0: QC Mix 01 (ID QC-01)",
    "functions      2 qualitative, 1 DAD, 4 quantitative, 2 analog",
    "Qualitative 0: 240 spectra, 2 acquisition conditions",
    "Qualitative 1: 25 spectra, 3 acquisition conditions",
    "DAD 0: 180 spectra, 101 wavelengths, 200-400 nm",
    "Quantitative 1: [1] SRM, Caffeine, 195.1 > 138.0",
    "Quantitative 3: [3] SIM, Ibuprofen, 207.138 +/- 0.5",
    "Analog 1: [1] Pump pressure",
    "Measurement 1: Sample 02 (ID S-02)",
    "XIC 195.0877 \u00b110 ppm",
]


def test_walk_over_the_sample_file():
    result = walk(SAMPLE)
    assert result.returncode == 0 and result.stderr == "", result.stderr
    for line in SAMPLE_LINES:
        assert line in result.stdout, line


def test_walk_reports_damaged_analyses_and_walks_on(write_file):
    odd_polarity = L.QualFunction([S(retention_time=1.0, polarity=4)])
    damaged = L.QuanFunction(b.spectrum_block(), detector_type=1, compound_name="broken")
    good = L.AnalogFunction(L.plain_chromatogram([0.5, 1.0], [1.0, 2.0]), compound_name="UV")
    path = write_file(L.build_file([L.Measurement([odd_polarity, damaged, good])]))
    result = walk(path)
    assert result.returncode == 1
    # The flag enumeration's error spans three lines; the report keeps to one.
    assert result.stderr.splitlines() == [
        f"{path}: Measurement 0, Qualitative 0: ValueError: <flag 'PolarityTypes'> invalid "
        "value 4 given 0b0 100 allowed 0b0 011",
        f"{path}: Measurement 0, Quantitative 0: VeskException: Vesk symbol error"]
    assert "Analog 0: [0] UV" in result.stdout


DAMAGED = {
    "empty": (lambda data: b"", "opening: IndexError: index out of range"),
    "cut at 68 bytes": (lambda data: data[:68],
                        "opening: ValueError: 3584 is not a valid VeskSymbols"),
    "cut mid-way": (lambda data: data[:len(data) // 2],
                    "opening: VeskException: Vesk symbol could not be read"),
    "flipped byte in a compressed block": (
        first_frame_flipped,
        "Measurement 0, Qualitative 0, condition 0: ZstdError: Zstandard frame is damaged or "
        "truncated: Unsupported frame parameter"),
}


@pytest.mark.parametrize("damage, first_report", DAMAGED.values(), ids=DAMAGED)
def test_walk_over_a_damaged_copy_of_the_sample(tmp_path, damage, first_report):
    path = tmp_path / "damaged.vesk"
    path.write_bytes(damage(SAMPLE.read_bytes()))
    result = walk(path)
    assert result.returncode == 1
    assert "Traceback" not in result.stderr
    lines = result.stderr.splitlines()
    assert lines and all(line.startswith(f"{path}: ") for line in lines), lines
    assert reports(result, path)[0] == first_report


def test_walk_goes_on_with_the_rest_of_the_file_and_the_next_file(tmp_path):
    flipped = tmp_path / "flipped.vesk"
    flipped.write_bytes(first_frame_flipped(SAMPLE.read_bytes()))
    missing = tmp_path / "missing.vesk"
    result = walk(missing, tmp_path, flipped, SAMPLE)
    assert result.returncode == 1
    assert "Traceback" not in result.stderr
    assert reports(result, missing) == [f"opening: VeskException: File not found: {missing}"]
    assert reports(result, tmp_path) == [
        f"opening: IsADirectoryError: [Errno 21] Is a directory: '{tmp_path}'"]
    # The block holds the first spectrum: its condition's traces and the spectrum itself fail,
    # everything after them is read.
    assert [line.partition(": ")[0] for line in reports(result, flipped)] == [
        "Measurement 0, Qualitative 0, condition 0", "Measurement 0, Qualitative 0, spectrum 0"]
    assert reports(result, SAMPLE) == []
    flipped_out, _, sample_out = result.stdout.partition(f"\n{SAMPLE}\n")
    assert "Measurement 1: Sample 02 (ID S-02)" in flipped_out
    assert "Analog 1: [1] Pump pressure" in flipped_out
    for line in SAMPLE_LINES:
        assert line in sample_out, line


def test_walk_without_a_file_prints_its_usage():
    result = walk()
    assert result.returncode == 2 and result.stdout == ""
    assert result.stderr.startswith("usage: ") and result.stderr.endswith(" FILE...\n")
