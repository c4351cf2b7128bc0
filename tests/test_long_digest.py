"""A digest over a long run of the file: opening hashes it a piece at a time, in little memory
and with other threads running, and finds a changed byte anywhere in it. Each file is opened in
a fresh interpreter, whose peak memory and ticker thread say what the open cost."""

import hashlib
import json
import subprocess
import sys

import pytest

from vesk_writer import files as f
from vesk_writer import records as r

COVERED = 256 << 20
# What the open may add to the process at its peak; the run is four times as long.
MEMORY_BOUND = 64 << 20
# A ticker thread ticks about once a millisecond while it can take the GIL; an open that held
# the GIL throughout let it tick once or twice in the 0.4 s or more of a 256 MiB hash.
MANY_TICKS = 20

OPEN_AND_MEASURE = r"""
import json, sys, threading, time
from vesk_data_access.access import VeskFile
from vesk_data_access.exception import VeskException

def status(key):
    with open("/proc/self/status") as lines:
        for line in lines:
            if line.startswith(key + ":"):
                return int(line.split()[1]) * 1024

ticks = 0
running = True

def tick():
    global ticks
    while running:
        time.sleep(0.001)
        ticks += 1

ticker = threading.Thread(target=tick)
ticker.start()
time.sleep(0.05)
try:
    with open("/proc/self/clear_refs", "w") as refs:
        refs.write("5")  # the peak resident size starts again from the resident size now
    before = status("VmRSS")
except OSError:
    before = status("VmHWM")
ticks_before = ticks
try:
    VeskFile(sys.argv[1])
    outcome = "opened"
except VeskException as error:
    outcome = str(error)
grown, ticked = status("VmHWM") - before, ticks - ticks_before
running = False
ticker.join()
print(json.dumps({"outcome": outcome, "grown": grown, "ticks": ticked}))
"""


def write_long_digest_file(path, version, changed_at=None):
    """A file whose digest covers COVERED bytes from right after the stored digest: the end of
    the description block (and, before format 3.3, the global jump table), then zeros left as
    a hole, with the measurement index block after the run. `changed_at`: an offset into the
    run whose byte is set to 1 after the digest was taken."""
    entries = [r.measurement_index_entry(5, r.measurement_description("long"))]
    block = f.measurement_index_block(entries)
    shape = f.vesk_file(version, user_info=b"u", entries=entries,
                        digest={"start": "after_digest", "size": COVERED, "stored": bytes(16)})
    head = shape[:len(shape) - len(block) - f.JUMP_TABLE_SIZE]
    start = len(head) - 2  # END_OF_VESK_DESCRIPTION, right after the stored digest
    index_at = start + COVERED
    if f.at_least(version, 3):
        first, last = head, block + f.global_jump_table(index_at)
    else:
        first, last = head + f.global_jump_table(index_at), block
    md5 = hashlib.md5(b"u" + first[start:])
    zeros = bytes(1 << 20)
    left = COVERED - (len(first) - start)
    while left > 0:
        md5.update(zeros[:left])
        left -= len(zeros)
    first = first[:start - 16] + f.shifted_digest(md5.digest(), version) + first[start:]
    with open(path, "wb") as out:
        out.write(first)
        out.seek(index_at)
        out.write(last)
        if changed_at is not None:
            out.seek(start + changed_at)
            out.write(b"\x01")


@pytest.mark.parametrize("version, changed_at, outcome", [
    ((3, 6, 0), None, "opened"),
    ((3, 2, 0), None, "opened"),  # the global jump table is read from the run's window
    ((3, 6, 0), 200 << 20, "File is corrupted"),
])
def test_a_long_digest_is_hashed_in_little_memory_while_other_threads_run(
        tmp_path, version, changed_at, outcome):
    path = tmp_path / "long_digest.vesk"
    write_long_digest_file(path, version, changed_at)
    done = subprocess.run([sys.executable, "-c", OPEN_AND_MEASURE, str(path)], check=True,
                          capture_output=True, text=True, timeout=120)
    measured = json.loads(done.stdout.splitlines()[-1])
    assert measured["outcome"] == outcome
    assert measured["grown"] < MEMORY_BOUND
    assert measured["ticks"] >= MANY_TICKS
