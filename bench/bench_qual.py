"""Qualitative and DAD analysis benchmark on a generated file: one qualitative function of
4,000 spectra (1,000 points each, encoding 52 option 4, MS1 and MS2 alternating) and one DAD
function of 2,000 spectra over 256 wavelengths (encoding 55 option 0). Each path is measured
against a baseline taken in the same run, in C++ alone, with one reused Zstandard context:

    creation of the analysis          vs decompressing its spectrum index block  (aim <= 2)
    every spectrum's points           vs decompressing every frame + building the point lists
    get_xic, one 0.02-wide window     vs decompressing the frames it reads        (aim <= 1.2)
    get_multiple_xic, 100 windows     vs the same                                 (aim <= 1.5)
    DAD get_chromatogram, get_max_plot vs decompressing the DAD frames            (aim <= 1.3)
    1000 find_nearest_spectrum        vs 1000 get_spectrum

get_tic + get_bpc decode nothing; their time is shown on its own.
"""

import itertools
import json
import random
import sys
from pathlib import Path

import _bench_decode
from timing import best_time

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests"))

from vesk_data_access import qual  # noqa: E402
from vesk_data_access.common import ValueRange  # noqa: E402
from vesk_writer import blocks as b  # noqa: E402
from vesk_writer import layout as L  # noqa: E402
from vesk_writer import records as r  # noqa: E402
from vesk_writer import values as v  # noqa: E402

from analysis_fixtures import function_indices  # noqa: E402
from private import open_reader  # noqa: E402

SPECTRA = 4_000
POINTS = 1_000
DAD_SPECTRA = 2_000
WAVELENGTHS = 256
VERSION = 1
DATA = Path(__file__).resolve().parent / "data"
def _spectrum_block(content: bytes) -> bytes:
    frame = v.zstd_frame(content)
    return v.symbol(13) + v.tiny(1) + v.symbol(52) + v.int32(len(frame)) + frame + v.symbol(14)


def _generate(path: Path) -> None:
    rng = random.Random(20261219)
    spectra = []
    for i in range(SPECTRA):
        steps = [rng.randrange(1, 20000) for _ in range(POINTS)]
        mz = [1_000_000 + x for x in itertools.accumulate(steps)]  # m/z * 10^4, from 100 on
        intensity = [rng.randrange(0, 1_000_000) for _ in range(POINTS)]
        block = _spectrum_block(b.zstd_efficient_content(4, mz, intensity, 4, 1))
        ms2 = i % 2 == 1
        spectra.append(L.Spectrum(
            block, total_ion_base_peak=(float(sum(intensity)), 500.0, float(max(intensity))),
            retention_time=i * 0.01, ms_level=2 if ms2 else 1, polarity=1,
            collision_energy=20.0 if ms2 else None, precursor_value=500.5 if ms2 else None,
            mass_range=(100.0, 1200.0), is_profile_spectrum_measured=False, spectrum_type=1,
            supplemental_properties=r.supplemental([("ScanNumber", str(i + 1))])))
    dad = []
    for i in range(DAD_SPECTRA):
        intensity = [rng.randrange(0, 100_000) for _ in range(WAVELENGTHS)]
        dad.append(L.Spectrum(L.dad_efficient_spectrum(intensity), retention_time=i * 0.02))
    axis = [190.0 + 2.0 * k for k in range(WAVELENGTHS)]
    data = L.build_file([L.Measurement([L.QualFunction(spectra),
                                        L.DadFunction(dad, wavelength_arr=axis)])])
    path.write_bytes(data)


def load() -> Path:
    DATA.mkdir(exist_ok=True)
    path = DATA / f"qual_{SPECTRA}x{POINTS}_{DAD_SPECTRA}x{WAVELENGTHS}.vesk"
    meta = path.with_suffix(".json")
    if not (path.exists() and meta.exists() and json.loads(meta.read_text()).get("version") == VERSION):
        _generate(path)
        meta.write_text(json.dumps({"version": VERSION}))
    return path


def _frame_at(data: bytes, at: int) -> tuple[bytes, int]:
    """The Zstandard frame of the compressed sub-buffer at `at`, and the position after it."""
    assert data[at] == 0xC2
    n = int.from_bytes(data[at + 1:at + 5], "little")
    return data[at + 5:at + 5 + n], at + 5 + n


def index_frame(data: bytes, position: int) -> bytes:
    """The descriptions' frame of the spectrum index block at `position` (no profile array)."""
    at = position + 2 + 5 + 1
    assert data[at] == 0xE4
    segments, at = data[at + 1], at + 2
    for _ in range(segments):
        at += 5 + int.from_bytes(data[at + 1:at + 5], "little")
    return _frame_at(data, at)[0]


def spectrum_frame(data: bytes, entry) -> bytes:
    return _frame_at(data, entry._SpectrumIndex__position + 5)[0]


def decompression(frames):
    _bench_decode.prepare(list(frames), [0])
    return best_time(_bench_decode.decompress_all)


def report(label, value, baseline, aim=None):
    ratio = value / baseline
    goal = f"   (aim <= {aim})" if aim is not None else ""
    print(f"  {label:<44} {value:8.4f} s / {baseline:8.4f} s = {ratio:6.2f}{goal}")


def main():
    path = load()
    data = path.read_bytes()
    qual_function, dad_function = function_indices(open_reader(path))
    create_qual = qual.QualAnalysis._QualAnalysis__create_instance
    create_dad = qual.DADAnalysis._DADAnalysis__create_instance
    a = create_qual(qual_function, 0)
    d = create_dad(dad_function, 0)
    entries = a._QualAnalysis__spectrum_index_list
    frames = [spectrum_frame(data, e) for e in entries]
    ms1, ms2 = a.unique_acquisition_conditions
    ms1_frames = frames[0::2]
    dad_frames = [spectrum_frame(data, e) for e in d._DADAnalysis__spectrum_index_list]
    print(f"{path.name}: {len(entries)} spectra of {POINTS} points, "
          f"{d.get_spectra_count()} DAD spectra of {WAVELENGTHS} wavelengths")

    index = decompression([index_frame(data, qual_function._FunctionIndex__position)])
    report("QualAnalysis creation / index block", best_time(lambda: create_qual(qual_function, 0)),
           index, 2)
    dad_index = decompression([index_frame(data, dad_function._FunctionIndex__position)])
    report("DADAnalysis creation / index block", best_time(lambda: create_dad(dad_function, 0)),
           dad_index, 2)

    every = decompression(frames)
    lengths = [POINTS] * len(frames)
    _bench_decode.prepare(frames, lengths)
    lists = best_time(_bench_decode.build_lists)

    def all_points():
        for i in range(a.get_spectra_count()):
            a.get_spectrum(i).get_spectrum_points()

    report("every spectrum's points / (frames + lists)", best_time(all_points), every + lists, 1.5)

    ms1_decompression = decompression(ms1_frames)
    one = qual.ChromatogramFilterOption(ms1, ValueRange(500.0, 500.02))
    report("get_xic, one window / its frames", best_time(lambda: a.get_xic(one)),
           ms1_decompression, 1.2)
    windows = [qual.ChromatogramFilterOption(ms1, ValueRange(150.0 + 9 * k, 150.02 + 9 * k))
               for k in range(100)]
    report("get_multiple_xic, 100 windows / its frames",
           best_time(lambda: a.get_multiple_xic(windows)), ms1_decompression, 1.5)
    tic = best_time(lambda: (a.get_tic(ms2), a.get_bpc(ms2)))
    print(f"  {'get_tic + get_bpc':<44} {tic:8.4f} s")

    targets = [i * 0.04 + 0.003 for i in range(1000)]
    nearest = best_time(lambda: [a.find_nearest_spectrum(ms2, t) for t in targets])
    spectra = best_time(lambda: [a.get_spectrum(i) for i in range(1000)])
    report("1000 find_nearest_spectrum / 1000 get_spectrum", nearest, spectra)

    dad_decompression = decompression(dad_frames)
    window = ValueRange(300.0, 340.0)
    report("DAD get_chromatogram / its frames", best_time(lambda: d.get_chromatogram(window)),
           dad_decompression, 1.3)
    report("DAD get_max_plot / its frames", best_time(lambda: d.get_max_plot(window, 4.0)),
           dad_decompression, 1.3)


if __name__ == "__main__":
    main()
