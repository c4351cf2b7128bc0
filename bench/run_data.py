"""A generated file shaped like a real LC-MS run, for the end-to-end benchmark.

One measurement of a 60-minute run: a qualitative function of 20,000 spectra alternating MS1
profile-like scans (~1,500 points) and MS2 centroid scans (~150 points) under four stored
acquisition conditions (MS1, and MS2 at three collision energies) in three spectrum encodings
(scaled m/z steps, float32 arrays, the quadratic m/z formula);
a DAD function of 3,000 spectra over 200 wavelengths; 100 SRM chromatograms of 3,000 points;
two analog traces. A second, small measurement follows. About 40 MB.

`load()` returns (path, meta): the file (made once and kept in bench/data/) and, for the
floors of the benchmark, the absolute byte spans of the Zstandard frames of every block it
holds. `load_small(scale)` gives a file of one qualitative function of 20,000 x `scale` small
spectra, for the scaling runs; `load_dad()` a file of one DAD function whose frames decompress
fast.
"""

from __future__ import annotations

import json
import math
import random
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests"))

from vesk_writer import blocks as b  # noqa: E402
from vesk_writer import layout as L  # noqa: E402
from vesk_writer import records as r  # noqa: E402

VERSION = 1
DATA = Path(__file__).resolve().parent / "data"
RUN_MINUTES = 60.0
# Compounds eluting over the run: (m/z, retention time in minutes, peak width, height).
COMPOUNDS = [(150.0 + 37.31 * k, 2.0 + 1.37 * k, 0.08 + 0.01 * (k % 5), 1e5 * (1 + k % 7))
             for k in range(40)]


def _gauss(t: float, centre: float, width: float) -> float:
    return math.exp(-0.5 * ((t - centre) / width) ** 2)


def _peaks(rng: random.Random, rt: float, masses: list[float]) -> list[int]:
    """Intensities over rising `masses`: a low noise floor and the compounds that elute at
    `rt` as peaks."""
    eluting = [(c_mz, h * _gauss(rt, c_rt, w)) for c_mz, c_rt, w, h in COMPOUNDS
               if abs(rt - c_rt) < 5 * w]
    out = []
    for m in masses:
        value = rng.randrange(50, 120)
        for c_mz, height in eluting:
            d = m - c_mz
            if -0.5 < d < 0.5:
                value += int(height * math.exp(-d * d * 200))
        out.append(value)
    return out


def _ms1(rng: random.Random, rt: float, points: int) -> tuple[list[int], list[int]]:
    """A profile-like scan: nearly even m/z spacing (scaled by 10^4) from 100 on."""
    mz = []
    x = 1_000_000 + rng.randrange(0, 4000)
    for _ in range(points):
        x += 6000 + rng.randrange(0, 16)
        mz.append(x)
    return mz, _peaks(rng, rt, [m / 1e4 for m in mz])


# m/z of a time-of-flight index k: A k^2 + B k + C.
QUADRATIC = (2e-4, 0.3, 100.0)


def _ms1_quadratic(rng: random.Random, rt: float, points: int):
    """A profile-like scan stored as running index steps of the quadratic m/z formula."""
    steps = [1 + (rng.randrange(0, 50) == 0) for _ in range(points)]
    steps[0] = 10
    a, b_, c = QUADRATIC
    k, masses = 0, []
    for step in steps:
        k += step
        masses.append(a * k * k + b_ * k + c)
    return steps, _peaks(rng, rt, masses), masses


def _ms2(rng: random.Random, points: int) -> tuple[list[float], list[float]]:
    mz = sorted(rng.uniform(50.0, 900.0) for _ in range(points))
    return mz, [float(rng.randrange(10, 50_000)) for _ in range(points)]


def _spectrum(rng: random.Random, i: int, ms1_points: int, ms2_points: int) -> L.Spectrum:
    rt = RUN_MINUTES * i / 20_000
    if i % 2 == 0:
        kind = (i // 2) % 3
        if kind == 2:  # running index steps of the quadratic m/z formula, int32 intensities
            steps, intensity, masses = _ms1_quadratic(rng, rt, ms1_points)
            content = b.mz_compressed_content(0, *QUADRATIC, steps, intensity)
            block = b.spectrum_block(b.segment(b.SPECTRUM_MZ_AND_ZSTD_EFFICIENT_COMPRESSION,
                                               content))
        else:
            mz, intensity = _ms1(rng, rt, ms1_points)
            masses = [x / 1e4 for x in mz]
            if kind == 0:  # scaled m/z steps, tiny powers
                content = b.zstd_efficient_content(4, mz, intensity, 4, 0)
                block = b.spectrum_block(b.segment(b.SPECTRUM_ZSTD_EFFICIENT_COMPRESSION,
                                                   content))
            else:  # float32 arrays
                block = L.plain_spectrum(masses, [float(y) for y in intensity])
        top = max(range(len(intensity)), key=intensity.__getitem__)
        return L.Spectrum(block, retention_time=rt, ms_level=1, polarity=1,
                          acquisition_condition_index=0,
                          total_ion_base_peak=(float(sum(intensity)), masses[top],
                                               float(intensity[top])))
    mz, intensity = _ms2(rng, ms2_points)
    # float32 m/z, int32 intensities
    content = b.zstd_efficient_content(2, mz, [int(y) for y in intensity])
    block = b.spectrum_block(b.segment(b.SPECTRUM_ZSTD_EFFICIENT_COMPRESSION, content))
    top = max(range(len(intensity)), key=intensity.__getitem__)
    return L.Spectrum(block, retention_time=rt, ms_level=2, polarity=1,
                      acquisition_condition_index=1 + (i // 2) % 3, precursor_index=i - 1,
                      precursor_value=mz[-1],
                      total_ion_base_peak=(sum(intensity), mz[top], intensity[top]))


def _qual(rng: random.Random, count: int, ms1_points: int, ms2_points: int) -> L.QualFunction:
    cores = [r.core_condition(ms_level=1, polarity=1, mass_range=(100.0, 1000.0),
                              original_measured_spectrum_type=2)]
    cores += [r.core_condition(ms_level=2, polarity=1, collision_energy=ce,
                               mass_range=(50.0, 1000.0), original_measured_spectrum_type=1)
              for ce in (10.0, 20.0, 35.0)]
    conditions = [r.condition(core_index=k) for k in range(4)]
    spectra = [_spectrum(rng, i, ms1_points, ms2_points) for i in range(count)]
    return L.QualFunction(spectra, core_conditions=cores, conditions=conditions)


WAVELENGTHS = [190.0 + 2.0 * k for k in range(200)]


def _dad(rng: random.Random, count: int, noise: int = 20) -> L.QualFunction:
    """`count` DAD spectra over WAVELENGTHS, each value the eluting compounds' level plus a
    noise of up to `noise`: with the run's low noise a frame is about 190 bytes that take
    zstd's full decoding, with a noise of 300 about 290 bytes of mostly literals, which
    decompress about three times as fast."""
    spectra = []
    for i in range(count):
        rt = RUN_MINUTES * i / count
        level = sum(h * _gauss(rt, c_rt, w) for _, c_rt, w, h in COMPOUNDS) / 100
        values = [int(level * _gauss(wl, 254.0, 30.0) + rng.randrange(0, noise))
                  for wl in WAVELENGTHS]
        spectra.append(L.Spectrum(L.dad_efficient_spectrum(values), retention_time=rt))
    return L.DadFunction(spectra, wavelength_arr=WAVELENGTHS)


def _chromatogram(rng: random.Random, points: int, centre: float) -> bytes:
    times = [round(RUN_MINUTES * k / points, 3) for k in range(points)]
    values = [int(5e4 * _gauss(t, centre, 0.1)) + rng.randrange(0, 100) for t in times]
    content = b.chromatogram_efficient_content(0, b.scaled(times, 3), values, time_power=3)
    return b.chromatogram_block(b.segment(b.CHROMATOGRAM_ZSTD_EFFICIENT_COMPRESSION, content))


def _measurements(scale: int) -> list[L.Measurement]:
    """scale 0: the realistic run; scale k > 0: 20,000 k small spectra and nothing else;
    scale -1: a DAD function alone, of frames that decompress fast."""
    rng = random.Random(20261219)
    if scale == -1:
        return [L.Measurement([_dad(rng, 3_000, 300)], sample_name="DAD")]
    if scale == 0:
        qual = _qual(rng, 20_000, 1_500, 150)
        functions = [qual, _dad(rng, 3_000)]
        functions += [L.QuanFunction(_chromatogram(rng, 3_000, 2.0 + 0.5 * k), detector_type=1,
                                     quan_analysis_type=1, compound_name=f"Compound {k}",
                                     q1=150.0 + k, q3=90.0 + k) for k in range(100)]
        functions += [L.AnalogFunction(_chromatogram(rng, 3_000, 30.0), compound_name=name)
                      for name in ("Pressure", "UV 254 nm")]
    else:  # the scaling runs: many small spectra, nothing else
        functions = [_qual(rng, 20_000 * scale, 20, 5)]
    small = L.Measurement([_qual(rng, 10, 50, 10)], sample_name="Blank")
    return [L.Measurement(functions, sample_name="Run", sample_id="R1"), small]


def _frame_span(data: bytes, at: int) -> list[int] | None:
    """The frame of the compressed sub-buffer whose tagged length starts at `at`."""
    if data[at] != 0xC2:
        return None
    size = int.from_bytes(data[at + 1:at + 5], "little", signed=True)
    return [at + 5, size]


def _index_frame(data: bytes, at: int, wide_count: bool) -> list[int]:
    """The frame of a spectrum index block (wide_count) or function index block at `at`."""
    p = at + 2
    if wide_count:
        p += 5 + 1  # uint32 count, profile flag (this generator stores no profile positions)
    else:
        p += 3 if data[p] == 0xC1 else 5
    assert data[p] == 0xE4
    segments = data[p + 1]
    p += 2
    for _ in range(segments):
        p += 5 + int.from_bytes(data[p + 1:p + 5], "little")
    return _frame_span(data, p)


def _generate(path: Path, scale: int) -> dict:
    record: list = []
    data = L.build_file(_measurements(scale), record=record)
    path.write_bytes(data)
    meta = {"version": VERSION, "spectra": [], "dad": [], "chromatograms": [],
            "spectrum_index": [], "function_index": []}
    dad_spectra = set()
    for kind, obj, at, _ in record:
        if kind == "spectrum index" and obj.fields.get("detector_type") == 2:
            dad_spectra.update(id(s) for s in obj.spectra)
    for kind, obj, at, _ in record:
        if kind == "spectrum":
            target = "dad" if id(obj) in dad_spectra else "spectra"
            meta[target].append(_frame_span(data, at + 5))
        elif kind == "chromatogram":
            meta["chromatograms"].append(_frame_span(data, at + 5))
        elif kind == "spectrum index":
            meta["spectrum_index"].append(_index_frame(data, at, True))
        elif kind == "function index":
            meta["function_index"].append(_index_frame(data, at, False))
    return meta


def peak_windows(q, n: int) -> list[tuple[float, float]]:
    """n windows 0.02 wide where a user puts them, on the m/z of spectra's points: up to 100 on
    every (1,500 / n)-th point of spectrum 0 (scaled m/z steps), 1,000 on every third point of
    spectra 0 and 4 (the quadratic m/z formula), whose windows interleave. `q` is the run's
    qualitative analysis."""
    def on(spectrum: int, step: int) -> list[tuple[float, float]]:
        points = q.get_spectrum(spectrum).get_spectrum_points()
        return [(p.x - 0.01, p.x + 0.01) for p in points[::step]]

    if n <= 100:
        return on(0, 1500 // n)[:n]
    return (on(0, 3) + on(4, 3))[:n]


def load() -> tuple[Path, dict]:
    return _load(0, "run")


def load_dad() -> tuple[Path, dict]:
    """A file of one DAD function of 3,000 spectra over 200 wavelengths whose frames (about
    290 bytes) decompress fast, so that what the library does per spectrum beyond the
    decompression shows."""
    return _load(-1, "dad_fast")


def load_small(scale: int) -> tuple[Path, dict]:
    return _load(scale, f"small_x{scale}")


def _load(scale: int, name: str) -> tuple[Path, dict]:
    DATA.mkdir(exist_ok=True)
    path = DATA / f"{name}.vesk"
    meta_path = path.with_suffix(".json")
    if path.exists() and meta_path.exists():
        meta = json.loads(meta_path.read_text())
        if meta.get("version") == VERSION:
            return path, meta
    meta = _generate(path, scale)
    meta_path.write_text(json.dumps(meta))
    return path, meta


if __name__ == "__main__":
    for p, m in [load(), load_dad(), *(load_small(k) for k in (1, 4, 16))]:
        print(p, p.stat().st_size, {k: len(v) for k, v in m.items() if isinstance(v, list)})
