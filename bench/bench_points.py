"""One million SpectrumPoint objects: the C API list builder against the Python constructor.

Both are measured in this run, interleaved, best of several rounds, so the ratio does not
depend on the machine or on its load at one moment. Two memory states:

- cold: every round frees the previous list completely, so the interpreter returns its object
  arenas to the system and the next list pays for fresh pages (the kernel zeroing them);
- warm: a few points of the previous list survive, which keeps those arenas mapped, as when a
  program walks spectra one after another.
"""

import gc
import time

import _bench_points
from vesk_data_access.common import SpectrumPoint

N = 1_000_000
ROUNDS = 7
BUILDER = "C API list builder"


class PlainPoint:
    """What a pure-Python reader would build: a plain class with two attributes."""

    def __init__(self, x, intensity):
        self.x = x
        self.intensity = intensity


def measure(builds, warm):
    best = {name: float("inf") for name in builds}
    survivors = {name: [] for name in builds}
    for _ in range(ROUNDS):
        for name, build in builds.items():
            gc.collect()
            gc.disable()
            start = time.perf_counter()
            result = build()
            elapsed = time.perf_counter() - start
            gc.enable()
            assert len(result) == N
            # one point in 256 keeps every 16 KiB pool of the previous list alive
            survivors[name] = result[::256] if warm else []
            del result
            best[name] = min(best[name], elapsed)
    return best


def main():
    xs = [100.0 + i * 0.001 for i in range(N)]
    ys = [(i % 1000) * 1.5 for i in range(N)]
    _bench_points.prepare(N)

    built = _bench_points.spectrum_point_list()
    constructed = [SpectrumPoint(x, y) for x, y in zip(xs, ys)]
    assert [str(p) for p in built[:1000]] == [str(p) for p in constructed[:1000]]
    assert str(built[-1]) == str(constructed[-1])
    del built, constructed

    builds = {
        BUILDER: _bench_points.spectrum_point_list,
        "SpectrumPoint(x, y)": lambda: [SpectrumPoint(x, y) for x, y in zip(xs, ys)],
        "plain Python class": lambda: [PlainPoint(x, y) for x, y in zip(xs, ys)],
    }
    print(f"points: {N} SpectrumPoint objects in one list, best of {ROUNDS}")
    for state in ["cold", "warm"]:
        best = measure(builds, warm=state == "warm")
        for name, seconds in best.items():
            ratio = "" if name == BUILDER else f"   builder {seconds / best[BUILDER]:5.1f}x faster"
            print(f"  {state}  {name:22s} {seconds:8.4f} s{ratio}")


if __name__ == "__main__":
    main()
