"""Seed corpus for the fuzz targets: the writer's small whole files of every kind of function
and spectrum encoding (tests/vesk_writer/samples.py).

    /usr/bin/python3 fuzz/make_corpus.py OUT_DIR
"""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests"))

from vesk_writer import samples  # noqa: E402


def main() -> None:
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    for name, data in samples.seeds().items():
        (out / name).write_bytes(data)


if __name__ == "__main__":
    main()
