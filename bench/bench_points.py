"""One million SpectrumPoint objects: the C API list builder against the Python constructor.

Both are measured in this run (best of several), so the ratio does not depend on the machine.
"""

import gc
import time

import _bench_points
from vesk_data_access.common import SpectrumPoint

N = 1_000_000
REPEAT = 7


class PlainPoint:
    """What a pure-Python reader would build: a plain class with two attributes."""

    def __init__(self, x, intensity):
        self.x = x
        self.intensity = intensity


def best_time(build):
    best = float("inf")
    for _ in range(REPEAT):
        gc.collect()
        gc.disable()
        start = time.perf_counter()
        result = build()
        elapsed = time.perf_counter() - start
        gc.enable()
        assert len(result) == N
        del result
        best = min(best, elapsed)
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

    builder = best_time(_bench_points.spectrum_point_list)
    constructor = best_time(lambda: [SpectrumPoint(x, y) for x, y in zip(xs, ys)])
    plain = best_time(lambda: [PlainPoint(x, y) for x, y in zip(xs, ys)])
    print(f"points: {N} SpectrumPoint")
    print(f"  C API list builder      {builder:8.4f} s")
    print(f"  SpectrumPoint(x, y)     {constructor:8.4f} s   builder is {constructor / builder:5.1f}x faster")
    print(f"  plain Python class      {plain:8.4f} s   builder is {plain / builder:5.1f}x faster")


if __name__ == "__main__":
    main()
