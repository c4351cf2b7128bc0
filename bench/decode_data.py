"""Generated spectrum blocks for the decoding benchmark.

`load()` returns (path, spectra), where spectra gives, for each spectrum, its offset in the file, its
point count and the byte spans of its Zstandard frames. The file is one spectrum block after
another (the reader needs no file header for them) and is kept in bench/data/ between runs.
"""

from __future__ import annotations

import json
import random
import struct
import sys
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests"))

from vesk_writer import blocks as b  # noqa: E402
from vesk_writer import values as v  # noqa: E402

SPECTRA = 20_000
POINTS = 1_500
VERSION = 1
DATA = Path(__file__).resolve().parent / "data"

# (share, symbol, option) of the mix; the rest of the spectra are 52 option 4.
MIX = [
    (0.04, 40, None), (0.04, 41, None), (0.04, 42, None), (0.04, 50, None), (0.04, 52, 0),
    (0.04, 52, 2), (0.04, 52, 7), (0.04, 53, 2), (0.04, 54, 0), (0.04, 54, 6), (0.04, 56, 0),
]


def _content(rng: np.random.Generator, symbol: int, option: int | None, n: int) -> bytes:
    mz = np.cumsum(rng.integers(1, 20000, n)) + 1_000_000  # m/z * 10^4, from 100 on
    intensity = rng.integers(0, 1_000_000, n)
    mz_list, int_list = mz.tolist(), intensity.tolist()
    if symbol in (40, 41, 50):
        return b.spectrum_plain_content((mz / 1e4).tolist(), (intensity / 10).tolist(),
                                        double=symbol == 50)
    if symbol == 42:
        steps = rng.integers(1, 4, n).tolist()
        return b.spectrum_index_content(1e-7, 0.05, 100.0, steps, (intensity / 10).tolist())
    if symbol == 52:
        if option in (2, 3):
            return b.zstd_efficient_content(option, (mz / 1e4).tolist(), int_list)
        return b.zstd_efficient_content(option, mz_list, int_list, 4, 1)
    if symbol == 53:
        return b.mz_compressed_content(option, 1e-7, 0.05, 100.0, rng.integers(1, 4, n).tolist(),
                                       int_list, 1)
    if symbol == 54:
        steps = rng.integers(1, 4, n)
        steps[0] = 20000
        if option == 0:
            gaps = int((steps > 2).sum())
            return b.sciex_efficient_content(0, 1e-4, 0.3, 0.5, steps.tolist(), int_list, 0,
                                             n + 2 + 2 * gaps, 2)
        return b.sciex_efficient_content(option, 1e-4, 0.3, 0.5, steps.tolist(), int_list, 2)
    if symbol == 56:
        coefficients = [0.35, 0.01, 1e-4, 1e-7, 0.0, 0.0, 0.0, 0.0, 0.0, 1e6]
        return b.agilent_efficient_content(0, 3, 1, 60_000, 7, coefficients,
                                           rng.integers(1, 4, n).tolist(), int_list)
    raise ValueError(symbol)


def _generate(path: Path, meta: Path) -> None:
    rng = np.random.default_rng(20261218)
    chooser = random.Random(7)
    kinds = []
    for share, symbol, option in MIX:
        kinds += [(symbol, option)] * int(share * SPECTRA)
    kinds += [(52, 4)] * (SPECTRA - len(kinds))
    chooser.shuffle(kinds)
    spectra = []
    offset = 0
    with open(path, "wb") as out:
        for symbol, option in kinds:
            content = _content(rng, symbol, option, POINTS)
            if symbol == 40:
                block = b.spectrum_block(b.segment(40, content, compressed=False))
                frames = []
            else:
                frame = v.zstd_frame(content)
                block = v.symbol(13) + v.tiny(1) + v.symbol(symbol) + v.int32(len(frame)) + frame + v.symbol(14)
                frames = [[offset + 2 + 1 + 2 + 5, len(frame)]]
            spectra.append({"offset": offset, "symbol": symbol, "option": option, "frames": frames})
            out.write(block)
            offset += len(block)
    meta.write_text(json.dumps({"version": VERSION, "spectra": spectra}))


def load() -> tuple[Path, list[dict]]:
    DATA.mkdir(exist_ok=True)
    path = DATA / f"decode_{SPECTRA}x{POINTS}.vesk"
    meta = path.with_suffix(".json")
    if not (path.exists() and meta.exists() and json.loads(meta.read_text()).get("version") == VERSION):
        _generate(path, meta)
    return path, json.loads(meta.read_text())["spectra"]


if __name__ == "__main__":
    p, s = load()
    print(p, len(s), p.stat().st_size)
