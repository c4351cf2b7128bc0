"""No leaks: walking files again and again keeps the process's memory flat, also when every
walk meets damaged data, and the objects that the package hands out again and again (the same
list or dictionary each time) keep their reference counts."""

from __future__ import annotations

import os
import sys
from pathlib import Path

import pytest

import public_walk
from vesk_data_access.access import VeskFile
from vesk_data_access.common import ValueRange
from vesk_data_access.qual import ChromatogramFilterOption
from vesk_writer import samples

SAMPLE = Path(__file__).resolve().parent.parent / "examples" / "sample.vesk"
# Sanitizer builds keep freed memory in quarantine: their RSS says nothing about leaks.
SANITIZED = "asan" in os.environ.get("LD_PRELOAD", "")


def rss_bytes() -> int:
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def walk_quietly(paths) -> None:
    stdout, sys.stdout = sys.stdout, open(os.devnull, "w")
    try:
        public_walk.main([str(p) for p in paths])
    finally:
        sys.stdout.close()
        sys.stdout = stdout


@pytest.mark.skipif(SANITIZED, reason="sanitizer quarantine")
def test_repeated_walks_keep_memory_flat(tmp_path):
    damaged = []
    for k, (name, data) in enumerate(sorted(samples.seeds().items())):
        for cut in (len(data) // 3, len(data) // 2, len(data) - 3):
            path = tmp_path / f"{k}-{cut}.vesk"
            path.write_bytes(data[:cut])
            damaged.append(path)
    paths = [SAMPLE, *damaged]
    for _ in range(20):  # warm-up: caches, the allocator's arenas
        walk_quietly(paths)
    before = rss_bytes()
    for _ in range(1000):
        walk_quietly(paths)
    grown = rss_bytes() - before
    print(f"\nRSS after 20 walks {before / 2**20:.1f} MiB, grown by {grown / 2**10:.0f} KiB "
          f"over 1000 more walks of {len(paths)} files")
    assert grown < 2 << 20


def test_objects_handed_out_again_keep_their_reference_counts():
    with VeskFile(str(SAMPLE)) as f:
        m = f.get_measurement(0)
        q = m.get_qual_analysis(0)
        d = m.get_dad_analysis(0)
        s = q.get_spectrum(0)
        quan = m.get_quan_analysis(0)
        condition = q.unique_acquisition_conditions[0]
        option = ChromatogramFilterOption(condition, ValueRange(150.0, 151.0))
        getters = [lambda: q.unique_acquisition_conditions, lambda: q.supplemental_properties,
                   lambda: m.supplemental_properties, s.get_spectrum_points,
                   lambda: s.supplemental_properties, lambda: s.acquisition_condition,
                   lambda: condition.additional_conditions, lambda: condition.mass_range,
                   lambda: quan.chromatogram_points, lambda: d.supplemental_properties,
                   lambda: option.acquisition_condition]
        held = [g() for g in getters]
        before = [sys.getrefcount(obj) for obj in held]
        for _ in range(1000):
            for g in getters:
                g()
            q.get_tic(condition)
            q.get_xic(option)
            q.find_nearest_spectrum(condition, 1.0)
            d.get_chromatogram(ValueRange(250.0, 258.0))
            str(s), str(condition), hash(condition)
        assert [sys.getrefcount(obj) for obj in held] == before
