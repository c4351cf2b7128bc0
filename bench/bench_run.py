"""End-to-end benchmark through the public API on a file shaped like a real run
(bench/run_data.py): every operation is timed against its physical floor, measured in the same
run, and reported as the median ratio of several interleaved rounds. Also: the XIC batch at 1
to 1,000 windows with its memory, the spread of the DAD chromatograms over many calls, peak
memory of a walk over the whole file, the cost of opening and of the first qualitative analysis
at 1x, 4x and 16x the spectrum count, and two files read in two threads against the same work
done serially.

A call is timed until it returns: what it returns is dropped after the clock stops, and a floor
that builds result points keeps them as long, as the call's own result lives on.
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

import _bench_decode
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
        result = run()
        elapsed = time.perf_counter() - start
        del result
        return elapsed
    finally:
        gc.enable()


def ratio(op, floor, result_time: bool = False) -> tuple[float, float, float]:
    """Median of op/floor over interleaved rounds, with the median times. With `result_time`,
    op returns its own time (of the part it measures) in place of being timed whole."""
    ops, floors = [], []
    for _ in range(ROUNDS):
        ops.append(op() if result_time else timed(op))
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
    one = ChromatogramFilterOption(ms1, ValueRange(500.0, 500.02))
    rows.append(("get_xic, one 0.02-wide window", "decompress its frames",
                 ratio(lambda: q.get_xic(one), lambda: _bench_floors.decompress(ms1_frames)),
                 1.3))
    batch_rows = xic_batches(q, ms1, ms1_frames)
    batch_core = core_batches(q, path, data, meta, n)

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

    window = ValueRange(240.0, 270.0)
    dad_rows = dad_spreads("the run's", m.get_dad_analysis(0), frames_of(data, meta["dad"]),
                           window)
    fast_path, fast_meta = run_data.load_dad()
    with VeskFile(str(fast_path)) as fast:
        dad_rows += dad_spreads("fast frames", fast.get_measurement(0).get_dad_analysis(0),
                                frames_of(fast_path.read_bytes(), fast_meta["dad"]), window)

    def first_call():
        with VeskFile(str(path)) as fresh:
            dad = fresh.get_measurement(0).get_dad_analysis(0)
            return timed(lambda: dad.get_chromatogram(window))

    dad_first = statistics.median(first_call() for _ in range(ROUNDS))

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

    print_batches(batch_rows, len(ms1_frames))
    print_core_batches(batch_core)
    batch_memory(path)
    print_spread(dad_rows)
    print(f"\nthe first DAD get_chromatogram on a newly opened file: {dad_first * 1e3:.2f} ms")
    peak_memory(path, meta)
    scaling()
    threads(path)


def spread_windows(n: int) -> list[tuple[float, float]]:
    """n windows 0.02 wide, spread over 500 m/z."""
    return [(150.0 + 500.0 * k / n, 150.02 + 500.0 * k / n) for k in range(n)]


def packed_windows(n: int) -> list[tuple[float, float]]:
    """n windows 0.02 wide, packed into 20 m/z."""
    return [(400.0 + 20.0 * k / n, 400.02 + 20.0 * k / n) for k in range(n)]


BATCH_TARGETS = {100: (1.5, 20.0), 1000: (1.5, 20.0)}


def layouts(q):
    """(how the windows lie, the n windows of that layout) for each layout of the batch table."""
    return (("spread over 500 m/z", spread_windows), ("packed into 20 m/z", packed_windows),
            ("on the points of spectra", lambda n: run_data.peak_windows(q, n)))


def xic_batches(q, condition, frames):
    """The XIC batch at 1 to 1,000 windows, spread, packed and on peaks, each against
    decompressing the frames of the spectra it reads plus building (and keeping) as many result
    points; and per layout one window at the batch's highest, against decompressing alone: what
    decoding the points as far as the batch must costs beyond the decompression."""
    out = []
    for layout, windows_of in layouts(q):
        top = ChromatogramFilterOption(condition, ValueRange(*max(windows_of(1000))))
        decoding = ratio(lambda: q.get_xic(top), lambda: _bench_floors.decompress(frames))
        for n in (1, 10, 100, 1000):
            options = [ChromatogramFilterOption(condition, ValueRange(a, b))
                       for a, b in windows_of(n)]
            lengths = [len(trace) for trace in q.get_multiple_xic(options)]

            def floor():
                _bench_floors.decompress(frames)
                return _bench_floors.point_lists("spectrum_based", lengths, True)

            out.append((n, layout, sum(lengths), decoding,
                        ratio(lambda: q.get_multiple_xic(options), floor)))
    return out


def print_batches(batch_rows, spectra: int) -> None:
    print(f"\nget_multiple_xic over the {spectra:,} spectra of one condition, against decompressing "
          f"their frames + building as many result points (the floor); the last column takes off "
          f"also what decoding the points as far as the batch's highest window costs (a one-window "
          f"XIC there, beyond decompressing):\n")
    print("| windows | windows lie | result points | time (s) | floor (s) | ratio "
          "| ns per (window, spectrum) beyond its result point | target "
          "| ns per pair beyond the decoding too |")
    print("|---|---|---|---|---|---|---|---|---|")
    for n, layout, points, (_, t_top, t_decompress), (r, t_op, t_floor) in batch_rows:
        pairs = n * spectra
        per_pair = (t_op - t_floor) / pairs * 1e9
        beyond_decoding = (t_op - t_floor - (t_top - t_decompress)) / pairs * 1e9
        target = BATCH_TARGETS.get(n)
        if target:
            goal = f"<= {target[0]}x, <= {target[1]:.0f} ns"
            r_text = f"{r:.2f}" + ("  (over)" if r > target[0] else "")
            pair_text = f"{per_pair:.1f}" + ("  (over)" if per_pair > target[1] else "")
        else:
            goal, r_text, pair_text = "-", f"{r:.2f}", f"{per_pair:.1f}"
        # With few pairs the difference of two noisy times says nothing per pair.
        beyond_text = f"{beyond_decoding:.1f}" if n >= 100 else "-"
        print(f"| {n:,} | {layout} | {points:,} | {t_op:.4f} | {t_floor:.4f} | {r_text} "
              f"| {pair_text} | {goal} | {beyond_text} |")


def core_batches(q, path: Path, data: bytes, meta: dict, spectra: int):
    """The core's part of the 1,000-window batches alone (decoding, sweeping and handing the
    points over, no Python object), against decompressing the same frames."""
    # Every MS1 block of the generated run is one compressed segment: its frame starts 10 bytes
    # after the block (marker, count, encoding symbol, tagged length).
    positions = [a - 10 for a, _ in meta["spectra"][:spectra:2]]
    assert all(data[p:p + 2] == b"\x80\x0d" for p in positions)
    times = [run_data.RUN_MINUTES * i / 20_000 for i in range(0, spectra, 2)]
    frames = frames_of(data, meta["spectra"][:spectra:2])
    out = []
    for layout, windows_of in layouts(q):
        windows = windows_of(1000)
        out.append((layout, ratio(
            lambda: _bench_decode.core_multiple_xic(str(path), positions, times, windows)[0],
            lambda: _bench_floors.decompress(frames), result_time=True)))
    return out


def print_core_batches(rows) -> None:
    for layout, (r, t_core, t_floor) in rows:
        print(f"the core's part alone of the 1,000 windows {layout}: {t_core:.4f} s against "
              f"{t_floor:.4f} s to decompress ({r:.2f}x)")


BATCH_MEMORY = """
import sys
from vesk_data_access.access import VeskFile
from vesk_data_access.common import ValueRange
from vesk_data_access.qual import ChromatogramFilterOption
import _bench_floors
def status_kb(key):
    with open("/proc/self/status") as status:
        return next(int(line.split()[1]) for line in status if line.startswith(key))
with VeskFile(sys.argv[1]) as f:
    q = f.get_measurement(0).get_qual_analysis(0)
    c = q.unique_acquisition_conditions[0]
    options = [ChromatogramFilterOption(c, ValueRange(150.0 + 0.5 * k, 150.02 + 0.5 * k))
               for k in range(1000)]
    spectra = len(q.get_tic(c))
    with open("/proc/self/clear_refs", "w") as refs:
        refs.write("5")  # the high-water mark starts again from the current RSS
    before = status_kb("VmRSS")
    if sys.argv[2] == "call":
        result = q.get_multiple_xic(options)
    else:
        result = _bench_floors.point_lists("spectrum_based", [spectra] * 1000, True)
    print(before, status_kb("VmHWM"), status_kb("VmRSS"), sum(len(t) for t in result))
"""


def batch_memory(path: Path) -> None:
    """Peak RSS of the 1,000-window batch against the memory of its result points alone."""
    def run(what):
        out = subprocess.run([sys.executable, "-c", BATCH_MEMORY, str(path), what],
                             capture_output=True, text=True, check=True).stdout.split()
        return [int(v) for v in out]

    before, peak, held, points = run("call")
    alone_before, alone_peak, alone_held, alone_points = run("points")
    assert points == alone_points
    mib = 2**10
    print(f"\nget_multiple_xic with 1,000 windows ({points:,} points): RSS peaks "
          f"{(peak - before) / mib:.0f} MiB above the process before the call and holds "
          f"{(held - before) / mib:.0f} MiB after it; as many result points alone, built and "
          f"held: {(alone_held - alone_before) / mib:.0f} MiB (peak "
          f"{(alone_peak - alone_before) / mib:.0f} MiB)")


DAD_CALLS = 30
DAD_TARGET = 1.3


def dad_spreads(file: str, d, frames, window):
    """The spread of both DAD chromatograms of `d` over many calls, each call against
    decompressing the analysis's frames right after it."""
    return [(file, name, spread(op, lambda: _bench_floors.decompress(frames)))
            for name, op in (("get_chromatogram", lambda: d.get_chromatogram(window)),
                             ("get_max_plot", lambda: d.get_max_plot(window, 4.0)))]


def spread(op, floor):
    """Each of DAD_CALLS calls of op, each followed by one of floor: the times and the ratio of
    each call to the floor measured right after it."""
    ops, floors = [], []
    for _ in range(DAD_CALLS):
        ops.append(timed(op))
        floors.append(timed(floor))
    return ops, floors, [o / f for o, f in zip(ops, floors)]


def print_spread(dad_rows) -> None:
    print(f"\nDAD chromatograms (window 240-270 nm, max plot tolerance 4 nm), {DAD_CALLS} calls "
          f"each in one process, each against the floor right after it: plain "
          f"ZSTD_decompressDCtx of the DAD frames, one after the other into one buffer; on the "
          f"run's DAD function and on a file of 3,000 DAD spectra of 200 wavelengths whose "
          f"frames (about 290 bytes) decompress fast (ms: min / median / max):\n")
    print("| DAD frames | call | time (ms) | floor (ms) | ratio per call | target |")
    print("|---|---|---|---|---|---|")

    def three(values, scale=1e3, fmt="{:.2f}"):
        return " / ".join(fmt.format(v * scale)
                          for v in (min(values), statistics.median(values), max(values)))

    for file, name, (ops, floors, ratios) in dad_rows:
        mark = "" if max(ratios) <= DAD_TARGET else "  (over)"
        print(f"| {file} | {name} | {three(ops)} | {three(floors)} "
              f"| {three(ratios, 1, '{:.2f}')}{mark} | every call <= {DAD_TARGET}x |")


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
