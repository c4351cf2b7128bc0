import struct

import pytest
import zstandard

from vesk_data_access import zstd
from vesk_data_access.exception import VeskException


def frame_declaring(size: int) -> bytes:
    """A frame header that declares `size` bytes of content, followed by one empty raw block."""
    descriptor = 0xE0  # 8-byte content size, single segment
    return b"\x28\xb5\x2f\xfd" + bytes([descriptor]) + struct.pack("<Q", size) + b"\x01\x00\x00"


@pytest.mark.parametrize(
    "data",
    [b"", b"x", bytes(range(256)) * 1000, b"\x00" * (9 << 20)],
    ids=["empty", "one-byte", "256k", "9MiB-zeros"],
)
@pytest.mark.parametrize("write_size", [True, False], ids=["sized", "unsized"])
def test_round_trip(data, write_size):
    frame = zstandard.ZstdCompressor(write_content_size=write_size).compress(data)
    assert zstd.decompress(frame) == data


def test_streamed_frame_without_declared_size():
    chunked = zstandard.ZstdCompressor().compressobj()
    frame = chunked.compress(b"abc" * 100000) + chunked.flush()
    assert zstandard.get_frame_parameters(frame).content_size == zstandard.CONTENTSIZE_UNKNOWN
    assert zstd.decompress(frame) == b"abc" * 100000


def test_accepts_any_buffer():
    frame = zstandard.ZstdCompressor().compress(b"hello")
    assert zstd.decompress(bytearray(frame)) == b"hello"
    assert zstd.decompress(memoryview(frame)) == b"hello"


GOOD = zstandard.ZstdCompressor(write_checksum=True).compress(bytes(range(200)) * 50)


@pytest.mark.parametrize(
    "frame, words",
    [
        (b"", "damaged or truncated"),
        (b"not a zstd frame at all", "damaged or truncated"),
        (GOOD[:-4], "damaged or truncated"),
        (GOOD[:6], "damaged or truncated"),
        (GOOD + b"\x00", "unexpected bytes"),
        (GOOD[:-6] + bytes(255 - b for b in GOOD[-6:-4]) + GOOD[-4:], "could not be decompressed"),
        (frame_declaring(1 << 40), "more than the limit"),
        (frame_declaring(100 << 20), "more than the limit"),
        (frame_declaring(32 << 20), "other content than it declares"),
        (frame_declaring(5), "could not be decompressed"),
        (GOOD + zstandard.ZstdCompressor().compress(b""), "unexpected bytes"),
        (frame_declaring(5)[:-3] + b"\x07\x00\x00", "damaged or truncated"),
        (frame_declaring(5)[:-3] + b"\x28\x00\x00" + b"abcd", "damaged or truncated"),
    ],
    ids=["empty", "garbage", "truncated-end", "truncated-header", "trailing", "damaged-body",
         "bomb-1TiB", "bomb-100MiB", "lie-32MiB", "short", "second-frame", "reserved-block",
         "block-past-the-end"],
)
def test_refused_frames(frame, words):
    with pytest.raises(zstd.ZstdError) as info:
        zstd.decompress(frame)
    assert words in str(info.value)
    assert isinstance(info.value, VeskException)


def test_rejects_non_buffer():
    with pytest.raises(TypeError):
        zstd.decompress("text")


@pytest.mark.parametrize("write_size", [True, False], ids=["sized", "unsized"])
def test_small_frame_that_expands_hugely_is_refused(write_size):
    # 200 MiB of zeros compress to a few kilobytes: far beyond what real data compresses to.
    compressor = zstandard.ZstdCompressor(write_content_size=write_size)
    frame = compressor.compress(bytes(200 << 20)) if write_size else (
        lambda c: c.compress(bytes(200 << 20)) + c.flush())(compressor.compressobj())
    assert len(frame) < 64 << 10
    with pytest.raises(zstd.ZstdError, match="than the limit of 67108864"):
        zstd.decompress(frame)


def raw_frame_declaring(size: int, content: bytes) -> bytes:
    """A frame (1 MiB window) that declares `size` bytes and stores `content` in raw blocks."""
    out = bytearray(b"\x28\xb5\x2f\xfd\xc0\x50" + struct.pack("<Q", size))
    for start in range(0, len(content), 1 << 17):
        block = content[start:start + (1 << 17)]
        last = start + len(block) == len(content)
        out += (len(block) << 3 | last).to_bytes(3, "little") + block
    return bytes(out)


def test_declared_size_at_the_cap():
    # A frame of 1 MiB may yield the whole cap by its ratio, so the cap itself decides: exactly
    # the cap passes the size check (the frame then fails for holding less), one byte more not.
    content = bytes(range(256)) * 4096
    with pytest.raises(zstd.ZstdError) as at_cap:
        zstd.decompress(raw_frame_declaring(zstd.MAX_DECOMPRESSED_SIZE, content))
    assert "limit" not in str(at_cap.value)
    with pytest.raises(zstd.ZstdError, match="more than the limit of 1073741824$"):
        zstd.decompress(raw_frame_declaring(zstd.MAX_DECOMPRESSED_SIZE + 1, content))


def test_highly_compressible_block_below_the_allowance_is_accepted():
    data = bytes(60 << 20)
    assert zstd.decompress(zstandard.ZstdCompressor().compress(data)) == data
