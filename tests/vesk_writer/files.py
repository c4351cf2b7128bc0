"""Whole Vesk file skeletons: start symbol, description block (every format version), the
optional digest fields, the global jump table in its version's place, and the measurement
index block.
"""

from __future__ import annotations

import hashlib
from typing import Sequence

from . import records as r
from . import values as v

HEADER_TEXT = "#!Vesk@QEP;"
JUMP_TABLE_SIZE = 20


def at_least(version: Sequence[int], minor: int) -> bool:
    return version[0] > 3 or (version[0] == 3 and version[1] >= minor)


def measurement_index_block(entries: Sequence[bytes] = (), count: int | None = None,
                            wide_count: bool = False, tail: bytes | None = None) -> bytes:
    """BEGIN, the count (uint16, or uint32 when `wide_count`), the compressed entries, END and
    LIMIT_OF_VESK (`tail` replaces the two closing markers)."""
    n = len(entries) if count is None else count
    out = v.symbol(r.BEGIN_OF_MEASUREMENT_INDEX_BLOCK)
    out += v.uint32(n) if wide_count else v.uint16(n)
    out += v.compressed(b"".join(entries))
    if tail is None:
        tail = v.symbol(r.END_OF_MEASUREMENT_INDEX_BLOCK) + v.symbol(r.LIMIT_OF_VESK)
    return out + tail


def global_jump_table(measurement_index_position: int, user_def_bytes_position: int = 0) -> bytes:
    return (v.symbol(r.GLOBAL_JUMP_TABLE) + v.int64(measurement_index_position)
            + v.int64(user_def_bytes_position))


def digest_value(user_info: bytes, covered: bytes, version: Sequence[int],
                 addend: int = 0) -> bytes:
    """The stored digest: MD5 of the user info and the covered bytes, each byte shifted by the
    addend plus the three version numbers."""
    return shifted_digest(hashlib.md5(user_info + covered).digest(), version, addend)


def shifted_digest(md5: bytes, version: Sequence[int], addend: int = 0) -> bytes:
    """The stored form of an MD5 digest: each byte shifted by the addend plus the three version
    numbers."""
    shift = addend + sum(version)
    return bytes((b + shift) % 256 for b in md5)


def vesk_file(version: Sequence[int] = (3, 6, 0), *, lib_version: Sequence[int] = (1, 2, 3),
              user_info: bytes = b"", options: bytes | None = None, option_word: int = 0,
              digest: dict | None = None, entries: Sequence[bytes] = (),
              index_block: bytes | None = None, filler: bytes = b"",
              header: str = HEADER_TEXT, index_position: int | None = None) -> bytes:
    """A whole file.

    `entries` are measurement_index_entry(...) bytes (or `index_block` the whole block);
    `options` the conversion option block (default: an empty one, formats 3.3 and later);
    `digest` adds the digest fields and sets option bit 0: keys `start` and `size` (the covered
    region; `start` "after_digest" starts it right after the stored digest), optional `ignored`
    (the reserved word), `stored` (the stored 16 bytes; default the correct digest), `addend`.
    `filler` goes between the description block and the index block; `index_position` replaces
    the stored offset of the index block.
    """
    major, minor, revision = version
    desc = v.string(header) + v.mini(major) + v.mini(minor) + v.uint16(revision)
    desc += v.uint16(option_word | (1 if digest is not None else 0))
    if at_least(version, 3):
        desc += v.mini(lib_version[0]) + v.mini(lib_version[1]) + v.uint16(lib_version[2])
    if at_least(version, 1):
        desc += v.uint16(len(user_info)) + user_info
    if at_least(version, 3):
        desc += r.conversion_options() if options is None else options
    digest_at = None
    if digest is not None:
        digest = dict(digest)
        # START_OF_VESK and the BEGIN marker come first; the fields before the digest take 10
        digest_at = 2 + 2 + len(desc) + 10
        if digest["start"] == "after_digest":
            digest["start"] = digest_at + 16
        desc += v.uint16(digest.get("ignored", 0)) + v.mini(digest["start"])
        desc += v.uint32(digest["size"])
        desc += bytes(16)
    head = v.symbol(r.START_OF_VESK) + v.symbol(r.BEGIN_OF_VESK_DESCRIPTION) + desc
    head += v.symbol(r.END_OF_VESK_DESCRIPTION)
    block = measurement_index_block(entries) if index_block is None else index_block
    if at_least(version, 3):
        position = len(head) + len(filler)
        stored_position = position if index_position is None else index_position
        data = bytearray(head + filler + block + global_jump_table(stored_position))
    else:
        position = len(head) + JUMP_TABLE_SIZE + len(filler)
        stored_position = position if index_position is None else index_position
        data = bytearray(head + global_jump_table(stored_position) + filler + block)
    if digest is not None:
        stored = digest.get("stored")
        if stored is None:
            covered = bytes(data[digest["start"]:digest["start"] + digest["size"]])
            stored = digest_value(user_info, covered, version, digest.get("addend", 0))
        data[digest_at:digest_at + 16] = bytes(stored).ljust(16, b"\0")[:16]
    return bytes(data)
