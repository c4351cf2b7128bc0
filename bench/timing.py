"""The timing of the benchmarks: the best of a few runs, with the garbage collector held off."""

import gc
import time

REPEAT = 5


def best_time(run, repeat: int = REPEAT) -> float:
    best = float("inf")
    for _ in range(repeat):
        gc.collect()
        gc.disable()
        start = time.perf_counter()
        run()
        elapsed = time.perf_counter() - start
        gc.enable()
        best = min(best, elapsed)
    return best
