"""End-to-end benchmark through the public API on a file shaped like a real run
(bench/run_data.py): every operation is timed against its physical floor, measured in the same
run, and reported as the median ratio of several interleaved rounds. Also: peak memory of a
walk over the whole file, the cost of opening and of the first qualitative analysis at 1x, 4x
and 16x the spectrum count, and two files read in two threads against the same work done
serially.
"""

from __future__ import annotations

import gc
import os
import statistics
import subprocess
import sys
import threading
import time
from pathlib import Path

import _bench_floors
import run_data
from vesk_data_access.access import VeskFile
from vesk_data_access.common import ValueRange
from vesk_data_access.qual import ChromatogramFilterOption

ROUNDS = 5


def timed(run) -> float:
    gc.collect()
    gc.disable()
    try:
        start = time.perf_counter()
        run()
        return time.perf_counter() - start
    finally:
        gc.enable()


def ratio(op, floor) -> tuple[float, float, float]:
    """Median of op/floor over interleaved rounds, with the median times."""
    ops, floors = [], []
    for _ in range(ROUNDS):
        ops.append(timed(op))
        floors.append(timed(floor))
    rs = [o / f for o, f in zip(ops, floors)]
    return statistics.median(rs), statistics.median(ops), statistics.median(floors)


def frames_of(data: bytes, spans) -> list[bytes]:
    return [data[a:a + n] for a, n in spans]


def measurement_index_frame(data: bytes) -> list[int]:
    """The measurement index block's frame, found through the global jump table at the end."""
    jump = data[-20:]
    position = int.from_bytes(jump[3:11], "little")
    at = position + 2 + 3  # BEGIN, uint16 count
    return [at + 5, int.from_bytes(data[at + 1:at + 5], "little")]


def main() -> None:
    path, meta = run_data.load()
    data = path.read_bytes()
    size_mb = len(data) / 1e6
    print(f"file: {path.name}, {size_mb:.1f} MB, {len(meta['spectra'])} spectra, "
          f"{os.cpu_count()} cores")
    rows = []

    # ---- opening
    open_frames = frames_of(data, [measurement_index_frame(data), meta["function_index"][0],
                                   meta["spectrum_index"][0]])

    def open_first():
        with VeskFile(str(path)) as f:
            f.get_measurement(0).get_qual_analysis(0)

    rows.append(("VeskFile + get_measurement + get_qual_analysis", "decompress its blocks",
                 ratio(open_first, lambda: _bench_floors.decompress(open_frames)), 2.0))

    f = VeskFile(str(path))
    m = f.get_measurement(0)
    q = m.get_qual_analysis(0)
    n = q.get_spectra_count()
    conditions = q.unique_acquisition_conditions
    ms1 = conditions[0]
    spectrum_frames = frames_of(data, meta["spectra"][:n])
    lengths = [len(q.get_spectrum(i).get_spectrum_points()) for i in range(n)]

    def all_points():
        for i in range(n):
            q.get_spectrum(i).get_spectrum_points()

    def decompress_and_build():
        _bench_floors.decompress(spectrum_frames)
        _bench_floors.point_lists("spectrum", lengths)

    rows.append(("every spectrum's get_spectrum_points()", "decompress + build points",
                 ratio(all_points, decompress_and_build), 1.3))

    ms1_frames = [fr for i, fr in enumerate(spectrum_frames) if i % 2 == 0]
    one = [ChromatogramFilterOption(ms1, ValueRange(500.0, 500.02))]
    many = [ChromatogramFilterOption(ms1, ValueRange(150.0 + 8.5 * k, 150.02 + 8.5 * k))
            for k in range(100)]
    rows.append(("get_xic, one 0.02-wide window", "decompress its frames",
                 ratio(lambda: q.get_xic(one[0]), lambda: _bench_floors.decompress(ms1_frames)),
                 1.2))
    rows.append(("get_multiple_xic, 100 windows", "decompress its frames",
                 ratio(lambda: q.get_multiple_xic(many),
                       lambda: _bench_floors.decompress(ms1_frames)), 1.5))

    # What no decoding can save: the batch's result points themselves, built alone.
    xic_lengths = [len(trace) for trace in q.get_multiple_xic(many)]
    xic_results = ratio(lambda: _bench_floors.point_lists("spectrum_based", xic_lengths),
                        lambda: _bench_floors.decompress(ms1_frames))

    trace_lengths = [len(q.get_tic(c)) for c in conditions] * 2

    def traces():
        for c in conditions:
            q.get_tic(c)
            q.get_bpc(c)

    rows.append(("get_tic + get_bpc per condition", "build the result lists",
                 ratio(traces, lambda: _bench_floors.point_lists("spectrum_based",
                                                                 trace_lengths)), 2.0))

    times = [0.06 * k for k in range(1000)]
    rows.append(("1,000 find_nearest_spectrum", "1,000 get_spectrum",
                 ratio(lambda: [q.find_nearest_spectrum(ms1, t) for t in times],
                       lambda: [q.get_spectrum(k) for k in range(1000)]), 2.0))

    d = m.get_dad_analysis(0)
    dad_frames = frames_of(data, meta["dad"])
    window = ValueRange(240.0, 270.0)
    rows.append(("DAD get_chromatogram", "decompress the DAD frames",
                 ratio(lambda: d.get_chromatogram(window),
                       lambda: _bench_floors.decompress(dad_frames)), 1.3))
    rows.append(("DAD get_max_plot", "decompress the DAD frames",
                 ratio(lambda: d.get_max_plot(window, 4.0),
                       lambda: _bench_floors.decompress(dad_frames)), 1.3))

    quan_count = m.get_quan_analysis_count()
    chromatogram_frames = frames_of(data, meta["chromatograms"][:quan_count])
    chromatogram_lengths = [len(m.get_quan_analysis(k).chromatogram_points)
                            for k in range(quan_count)]

    def all_quan():
        for k in range(quan_count):
            len(m.get_quan_analysis(k).chromatogram_points)

    def quan_floor():
        _bench_floors.decompress(chromatogram_frames)
        _bench_floors.point_lists("chromatogram", chromatogram_lengths)

    rows.append(("every QuanAnalysis created and read", "decompress + build points",
                 ratio(all_quan, quan_floor), 1.3))
    f.close()

    print()
    print(f"| operation | floor | time (s) | floor (s) | ratio | target |")
    print(f"|---|---|---|---|---|---|")
    for name, floor, (r, t_op, t_floor), target in rows:
        mark = "" if r <= target else "  (over)"
        print(f"| {name} | {floor} | {t_op:.4f} | {t_floor:.4f} | {r:.2f}{mark} | <= {target}x |")

    print(f"\nthe 100 windows' {sum(xic_lengths):,} result points alone take {xic_results[1]:.4f} s "
          f"to build: {xic_results[0]:.2f}x the decompression floor")
    peak_memory(path, meta)
    scaling()
    threads(path)


WALK = """
import sys
from vesk_data_access.access import VeskFile
from vesk_data_access.common import ValueRange
def high_water_kb():
    # VmHWM belongs to this process image; ru_maxrss would keep the parent's from before exec.
    with open("/proc/self/status") as status:
        return next(int(line.split()[1]) for line in status if line.startswith("VmHWM"))
base = high_water_kb()
with VeskFile(sys.argv[1]) as f:
    for i in range(f.get_measurement_count()):
        m = f.get_measurement(i)
        for k in range(m.get_qual_analysis_count()):
            q = m.get_qual_analysis(k)
            for s in range(q.get_spectra_count()):
                q.get_spectrum(s).get_spectrum_points()
            for c in q.unique_acquisition_conditions:
                q.get_tic(c)
        for k in range(m.get_dad_analysis_count()):
            d = m.get_dad_analysis(k)
            for s in range(d.get_spectra_count()):
                d.get_spectrum(s).get_spectrum_points()
            d.get_chromatogram(ValueRange(240.0, 270.0))
        for k in range(m.get_quan_analysis_count()):
            m.get_quan_analysis(k).chromatogram_points
        for k in range(m.get_analog_analysis_count()):
            m.get_analog_analysis(k).chromatogram_points
print(base, high_water_kb())
"""


def peak_memory(path: Path, meta: dict) -> None:
    """Peak RSS of a walk that keeps nothing: every spectrum decoded and dropped."""
    out = subprocess.run([sys.executable, "-c", WALK, str(path)], capture_output=True, text=True,
                         check=True).stdout.split()
    base_kb, peak_kb = map(int, out)
    data = path.read_bytes()
    largest = max(_bench_floors.decompress([data[a:a + n]])
                  for key in ("spectrum_index", "function_index", "spectra", "dad")
                  for a, n in meta[key])
    target = path.stat().st_size + largest
    print(f"\npeak RSS of a walk over the whole file: {peak_kb / 2**10:.0f} MiB, of which "
          f"{base_kb / 2**10:.0f} MiB before opening; target: below file size + largest "
          f"decoded block = {target / 2**20:.0f} MiB (+ the interpreter)")


def scaling() -> None:
    print("\nopening and the first get_qual_analysis, by spectrum count:")
    base = None
    for scale in (1, 4, 16):
        path, _ = run_data.load_small(scale)
        opened = statistics.median(timed(lambda: VeskFile(str(path)).close())
                                   for _ in range(ROUNDS))

        def first():
            with VeskFile(str(path)) as f:
                f.get_measurement(0).get_qual_analysis(0)

        t = statistics.median(timed(first) for _ in range(ROUNDS))
        base = base or t
        print(f"  {scale:2d}x ({20_000 * scale} spectra): open {opened * 1e3:7.2f} ms, "
              f"first analysis {t * 1e3:8.1f} ms ({t / base:5.1f}x the 1x time)")


def threads(path: Path) -> None:
    """Two files read in two threads against the same work done serially: the chromatograms
    (core work with the GIL released) and every spectrum's points (whose point objects are made
    with the GIL held)."""
    copy = path.with_name(path.stem + "_copy.vesk")
    if not copy.exists() or copy.stat().st_size != path.stat().st_size:
        copy.write_bytes(path.read_bytes())

    def chromatograms(p):
        with VeskFile(str(p)) as f:
            m = f.get_measurement(0)
            q = m.get_qual_analysis(0)
            c = q.unique_acquisition_conditions[0]
            q.get_multiple_xic([ChromatogramFilterOption(c, ValueRange(150.0 + 85 * k,
                                                                       150.02 + 85 * k))
                                for k in range(10)])
            d = m.get_dad_analysis(0)
            d.get_chromatogram(ValueRange(240.0, 270.0))
            d.get_max_plot(ValueRange(240.0, 270.0), 4.0)
            for k in range(m.get_quan_analysis_count()):
                m.get_quan_analysis(k)

    def points(p):
        with VeskFile(str(p)) as f:
            q = f.get_measurement(0).get_qual_analysis(0)
            for i in range(q.get_spectra_count()):
                q.get_spectrum(i).get_spectrum_points()

    print()
    for name, work, target in (("chromatograms", chromatograms, " (target <= 0.6x)"),
                               ("every spectrum's points", points, "")):
        def serial():
            work(path)
            work(copy)

        def parallel():
            ts = [threading.Thread(target=work, args=(p,)) for p in (path, copy)]
            for t in ts:
                t.start()
            for t in ts:
                t.join()

        r, t_par, t_ser = ratio(parallel, serial)
        print(f"two files in two threads, {name}: {t_par:.3f} s against {t_ser:.3f} s "
              f"serially: {r:.2f}x{target}")


if __name__ == "__main__":
    main()
