"""Shared fixtures: byte fixtures written to temporary files and opened with the reader. The
test helpers (the writer `vesk_writer`, `private`, ...) are found through the pythonpath
setting of pyproject.toml."""

from pathlib import Path

import pytest

from private import open_reader


@pytest.fixture
def write_file(tmp_path):
    """write_file(data) -> path of a new temporary file holding `data`."""
    counter = iter(range(1_000_000))

    def write(data: bytes) -> Path:
        path = tmp_path / f"fixture_{next(counter)}.vesk"
        path.write_bytes(bytes(data))
        return path

    return write


@pytest.fixture
def make_reader(write_file):
    """make_reader(data) -> a QepFileReader over a temporary file holding `data`."""

    def make(data: bytes):
        return open_reader(write_file(data))

    return make


@pytest.fixture
def open_vesk(write_file):
    """open_vesk(measurements, **build_file options) -> a VeskFile over a new temporary file
    laid out by the writer (or holding `measurements` itself when they are bytes)."""
    from vesk_data_access.access import VeskFile
    from vesk_writer import layout

    def open_file(measurements, **options) -> VeskFile:
        data = measurements if isinstance(measurements, bytes) else layout.build_file(
            measurements, **options)
        return VeskFile(str(write_file(data)))

    return open_file
