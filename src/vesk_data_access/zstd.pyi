# Type stubs of vesk_data_access.zstd.
# The docstrings are the module's help texts, written in by scripts/stub_docs.py.
"""Zstandard decompression of single frames, with the code the reader uses for a file's
compressed blocks.

MAX_DECOMPRESSED_SIZE is the largest content, in bytes, that a frame may declare or
produce (1 GiB); a frame of n bytes may give at most the larger of 64 MiB and 1024 n
bytes.
"""
from _typeshed import ReadableBuffer

from vesk_data_access.exception import VeskException

class ZstdError(VeskException):
    """A Zstandard frame is damaged, truncated or larger than the library accepts."""

MAX_DECOMPRESSED_SIZE: int

def decompress(data: ReadableBuffer) -> bytes:
    """Decompresses one whole Zstandard frame and returns its content.

    Args:
        data: the frame's bytes (any object with the buffer protocol), nothing before or
            after it.

    Raises:
        ZstdError: the frame is damaged or cut short, or its content would be larger than
            the library accepts (see MAX_DECOMPRESSED_SIZE), checked before the memory is
            taken.
    """
