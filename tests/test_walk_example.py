"""The bundled example: the sample file is what its generator writes, and the walk reads it
(and any other file) cleanly."""

import os
import subprocess
import sys
from pathlib import Path

from vesk_writer import blocks as b
from vesk_writer import layout as L

EXAMPLES = Path(__file__).resolve().parent.parent / "examples"


def walk(path):
    return subprocess.run([sys.executable, str(EXAMPLES / "walk.py"), str(path)],
                          capture_output=True, text=True, env=dict(os.environ, LC_ALL="C.UTF-8"))


def test_the_sample_file_is_the_generators_output():
    import make_sample  # examples/ is on the tests' pythonpath (pyproject.toml)

    data = make_sample.build()
    assert (EXAMPLES / "sample.vesk").read_bytes() == data
    assert len(data) < 1 << 20


def test_walk_over_the_sample_file():
    result = walk(EXAMPLES / "sample.vesk")
    assert result.returncode == 0 and result.stderr == "", result.stderr
    out = result.stdout
    for line in [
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
    ]:
        assert line in out, line
    assert "XIC 195.0877 \u00b110 ppm" in out
    assert "could not be read" not in out


def test_walk_reports_what_it_cannot_read(write_file):
    damaged = L.QuanFunction(b.spectrum_block(), detector_type=1, compound_name="broken")
    good = L.AnalogFunction(L.plain_chromatogram([0.5, 1.0], [1.0, 2.0]), compound_name="UV")
    result = walk(write_file(L.build_file([L.Measurement([damaged, good])])))
    assert result.returncode == 1
    assert "Quantitative 0: could not be read: Vesk symbol error" in result.stdout
    assert "Analog 0: [0] UV" in result.stdout

    result = walk(write_file(b"not a Vesk file"))
    assert result.returncode == 1 and result.stdout == ""
    assert result.stderr.endswith(": Vesk symbol could not be read\n")
