"""Digests of every XIC batch, DAD chromatogram and max plot that the benchmarks and the hard
cases of the batch sweep give on the generated run (bench/run_data.py), and of the DAD calls on
its file of fast-decompressing DAD frames, so that two builds can be compared bit for bit:

    PYTHONPATH=<stage of build A> python3 bench/xic_results.py dump a.json
    PYTHONPATH=<stage of build B> python3 bench/xic_results.py dump b.json
    python3 bench/xic_results.py compare a.json b.json

Each list of points is digested as the exact bytes of its (index, retention time, intensity,
base x) values, so a difference in the last bit of one value, in the order or in the number of
points shows.
"""

from __future__ import annotations

import hashlib
import json
import math
import random
import struct
import sys

NAN = math.nan
INF = math.inf


def digest(points) -> str:
    h = hashlib.sha256()
    for p in points:
        h.update(struct.pack("<i3d", p.spectrum_index, p.retention_time, p.intensity,
                             p.base_x_value))
    return f"{len(points)}:{h.hexdigest()[:32]}"


def spread(n: int, width: float = 0.02) -> list[tuple[float, float]]:
    return [(150.0 + 500.0 * k / n, 150.0 + 500.0 * k / n + width) for k in range(n)]


def packed(n: int, width: float = 0.02) -> list[tuple[float, float]]:
    return [(400.0 + 20.0 * k / n, 400.0 + 20.0 * k / n + width) for k in range(n)]


def batches(q, conditions):
    """(name, list of options) for every case."""
    import run_data
    from vesk_data_access.common import ValueRange
    from vesk_data_access.qual import ChromatogramFilterOption as Option

    ms1, ms2 = conditions[0], conditions[1:]
    rng = random.Random(19)
    out = []
    for n in (1, 10, 100, 1000):
        out.append((f"spread {n}", [Option(ms1, ValueRange(*w)) for w in spread(n)]))
        out.append((f"packed {n}", [Option(ms1, ValueRange(*w)) for w in packed(n)]))
        out.append((f"on peaks {n}",
                    [Option(ms1, ValueRange(*w)) for w in run_data.peak_windows(q, n)]))
    mixed = spread(60)
    out.append(("reversed, shuffled and duplicated windows",
                [Option(ms1, ValueRange(*w)) for w in
                 mixed[::-1] + rng.sample(mixed, len(mixed)) + mixed[:7]]))
    out.append(("nested and overlapping windows",
                [Option(ms1, ValueRange(400.0 - k, 400.0 + k * 0.5)) for k in range(40)] +
                [Option(ms1, ValueRange(100.0 + 7.0 * k, 130.0 + 7.0 * k)) for k in range(60)] +
                [Option(ms1, ValueRange(0.0, 2000.0)), Option(ms1, ValueRange(-INF, INF))]))
    out.append(("empty and odd windows",
                [Option(ms1, ValueRange(a, b)) for a, b in
                 [(500.0, 500.0), (2000.0, 3000.0), (0.0, 50.0), (NAN, 300.0), (300.0, NAN),
                  (NAN, NAN), (INF, INF), (-INF, -INF), (150.0, 150.0000001)]]))
    out.append(("every condition, conditions interleaved",
                [Option(conditions[k % 4], ValueRange(*w)) for k, w in enumerate(spread(200))]))
    out.append(("MS2 conditions only",
                [Option(c, ValueRange(*w)) for c in ms2 for w in spread(30, 1.0)]))
    windows = spread(300, 0.05)
    out.append(("each window its own retention-time range",
                [Option(ms1, ValueRange(*w), ValueRange(t, t + 1.5))
                 for w, t in zip(windows, (rng.uniform(0.0, 60.0) for _ in windows))]))
    out.append(("retention-time ranges, one option without",
                [Option(ms1, ValueRange(*w), ValueRange(10.0 + k, 12.0 + 0.5 * k))
                 for k, w in enumerate(spread(20))] + [Option(ms1, ValueRange(500.0, 501.0))]))
    out.append(("retention-time ranges with NaN and infinite bounds, several conditions",
                [Option(conditions[k % 4], ValueRange(*w), r) for k, (w, r) in enumerate(
                    zip(spread(12, 3.0), [ValueRange(NAN, 5.0), ValueRange(5.0, NAN),
                                          ValueRange(-INF, 3.0), ValueRange(58.0, INF),
                                          ValueRange(20.0, 20.0), ValueRange(30.0, 31.0)] * 2))]))
    return out


def dump(path: str) -> None:
    import run_data
    from vesk_data_access.access import VeskFile
    from vesk_data_access.common import ValueRange
    from vesk_data_access.qual import ChromatogramFilterOption as Option

    run, _ = run_data.load()
    out = {}
    with VeskFile(str(run)) as f:
        m = f.get_measurement(0)
        q = m.get_qual_analysis(0)
        conditions = q.unique_acquisition_conditions
        for name, options in batches(q, conditions):
            out[f"get_multiple_xic: {name}"] = [digest(t) for t in q.get_multiple_xic(options)]
        for k, (a, b) in enumerate(spread(5) + [(NAN, 500.0), (0.0, 2000.0)]):
            out[f"get_xic {k}"] = digest(q.get_xic(Option(conditions[k % 4], ValueRange(a, b))))
        dad_results(m.get_dad_analysis(0), "", out)
    dad_fast, _ = run_data.load_dad()
    with VeskFile(str(dad_fast)) as f:
        dad_results(f.get_measurement(0).get_dad_analysis(0), "fast frames: ", out)
    with open(path, "w") as f:
        json.dump(out, f, indent=0, sort_keys=True)
    print(f"{len(out)} results written to {path}")


def dad_results(d, prefix: str, out: dict) -> None:
    from vesk_data_access.common import ValueRange

    for a, b in [(240.0, 270.0), (190.0, 588.0), (250.0, 250.0), (251.0, 251.0), (100.0, 150.0),
                 (200.5, 201.5)]:
        out[f"{prefix}get_chromatogram {a} {b}"] = digest(d.get_chromatogram(ValueRange(a, b)))
        for tolerance in (4.0, 0.0, -3.0, 30.0):
            out[f"{prefix}get_max_plot {a} {b} {tolerance}"] = digest(
                d.get_max_plot(ValueRange(a, b), tolerance))


def compare(a: str, b: str) -> int:
    with open(a) as f:
        left = json.load(f)
    with open(b) as f:
        right = json.load(f)
    bad = sorted(k for k in left.keys() | right.keys() if left.get(k) != right.get(k))
    for k in bad:
        print(f"differs: {k}")
    print(f"{len(left.keys() | right.keys()) - len(bad)} equal, {len(bad)} different")
    return 1 if bad else 0


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "dump":
        dump(sys.argv[2])
    elif len(sys.argv) == 4 and sys.argv[1] == "compare":
        sys.exit(compare(sys.argv[2], sys.argv[3]))
    else:
        sys.exit(__doc__)
