"""Damaged files never crash, hang or exhaust the process: thousands of damaged copies of
writer-made files (truncated at every block boundary, bit flips, random byte runs, splices of
two files, counts and lengths set to 0, -1 and huge values) are opened and walked through the
public API in worker processes with a time and a memory limit. Every call must return a value
or raise one of the documented exceptions (tests/public_walk.py); a signal, a timeout or a
MemoryError fails the test. The README's Errors section lists every exception class they
raise, so that a caller knows what to catch.

VESK_STRESS_FILES sets the number of damaged files (default 3000).
"""

from __future__ import annotations

import collections
import inspect
import os
import pkgutil
import random
import re
import resource
import signal
import subprocess
import sys
import typing
from pathlib import Path

import pytest

import public_walk
from vesk_writer import samples

HERE = Path(__file__).resolve().parent
README = HERE.parent / "README.md"
COUNT = int(os.environ.get("VESK_STRESS_FILES", "3000"))
FILES_PER_WORKER = 250
SECONDS_PER_FILE = 20
MEMORY_LIMIT = 2 << 30
# Tagged integers whose value a damaged file may change: lead byte and width.
TAGGED = {0xC1: 2, 0xC2: 4, 0xC3: 4, 0xC4: 8}
EXTREMES = [0, -1, 1, 0x7FFFFFFF, -0x80000000, 0xFFFF, 0x7FFFFFFFFFFFFFFF]


def _boundaries(placed) -> list[int]:
    """Starts and ends of every placed block, and the bytes just inside them."""
    cuts = set()
    for _, _, at, size in placed:
        for p in (at, at + 1, at + 2, at + size - 2, at + size - 1, at + size):
            cuts.add(p)
    return sorted(cuts)


def _set_tagged(data: bytearray, rng: random.Random) -> bool:
    spots = [i for i, byte in enumerate(data) if byte in TAGGED and i + TAGGED[byte] < len(data)]
    if not spots:
        return False
    at = rng.choice(spots)
    width = TAGGED[data[at]]
    value = rng.choice(EXTREMES) % (1 << (8 * width))
    data[at + 1:at + 1 + width] = value.to_bytes(width, "little")
    return True


def damaged_copies(count: int, seed: int = 20261219):
    """(name, bytes, kind) for `count` damaged files, the same for every run."""
    rng = random.Random(seed)
    placed: dict = {}
    originals = samples.seeds(placed)
    names = sorted(originals)
    made = 0
    # Every block boundary of every original, cut once.
    for name in names:
        for cut in _boundaries(placed[name]):
            if made < count:
                yield f"{name}-cut{cut}", originals[name][:cut], "truncated"
                made += 1
    kinds = ["bit flips", "byte run", "splice", "tagged value"]
    while made < count:
        name = rng.choice(names)
        data = bytearray(originals[name])
        kind = kinds[made % len(kinds)]
        if kind == "bit flips":
            for _ in range(rng.randint(1, 4)):
                data[rng.randrange(len(data))] ^= 1 << rng.randrange(8)
        elif kind == "byte run":
            at = rng.randrange(len(data))
            run = bytes(rng.randrange(256) for _ in range(rng.randint(1, 16)))
            data[at:at + len(run)] = run
        elif kind == "splice":
            other = originals[rng.choice(names)]
            data = data[:rng.randrange(len(data))] + other[rng.randrange(len(other)):]
        elif not _set_tagged(data, rng):
            continue
        yield f"{name}-{made}", bytes(data), kind
        made += 1


def _limit_worker():
    # A damaged file may only ever take a bounded amount of memory: past the limit allocation
    # fails, and a MemoryError fails the test. Sanitizer builds reserve huge address ranges,
    # so they run without it.
    if "asan" not in os.environ.get("LD_PRELOAD", ""):
        resource.setrlimit(resource.RLIMIT_AS, (MEMORY_LIMIT, MEMORY_LIMIT))


def _run_worker(paths: list[Path]) -> dict[str, str]:
    """Outcome per path: "ok", "FAIL ...", or what ended the worker while it was on it."""
    outcomes: dict[str, str] = {}
    pending = list(paths)
    while pending:
        proc = subprocess.Popen(
            [sys.executable, str(HERE / "public_walk.py"), *map(str, pending)],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
            preexec_fn=_limit_worker)
        try:
            out, err = proc.communicate(timeout=SECONDS_PER_FILE * len(pending))
        except subprocess.TimeoutExpired:
            proc.kill()
            out, err = proc.communicate()
            err = "timeout\n" + err
        current = None
        for line in out.splitlines():
            path, _, status = line.partition(" ")
            if status == "start":
                current = path
            else:
                outcomes[path] = status
                current = None
        remaining = [p for p in pending if str(p) not in outcomes]
        if proc.returncode == 0 and not remaining:
            break
        # The worker died (a signal, an abort, a timeout) on `current`, or between two files:
        # record it and go on with the files after it.
        if current is None:
            current = str(remaining[0]) if remaining else str(pending[-1])
        reason = (f"signal {signal.Signals(-proc.returncode).name}" if proc.returncode < 0
                  else f"exit {proc.returncode}")
        last = err.strip().splitlines()[-1:] or [""]
        outcomes[current] = f"FAIL {reason}: {last[0]}"
        pending = [p for p in remaining if str(p) != current]
    return outcomes


class Stress(typing.NamedTuple):
    kind_of: dict[str, str]  # path -> kind of damage
    outcomes: dict[str, str]  # path -> "ok ..." or "FAIL ..."
    missing: list[str]  # paths without an outcome
    raised: collections.Counter  # exception class -> count
    raised_by: collections.Counter  # (described call, exception class) -> count


@pytest.fixture(scope="module")
def stress(tmp_path_factory):
    """The damaged copies walked once for every test of this module: the kind and outcome of
    each, and the exception classes raised, with their counts, in all and by call."""
    folder = tmp_path_factory.mktemp("damaged")
    kinds = collections.Counter()
    paths, kind_of = [], {}
    for name, data, kind in damaged_copies(COUNT):
        path = folder / f"{name}.vesk"
        path.write_bytes(data)
        paths.append(path)
        kind_of[str(path)] = kind
        kinds[kind] += 1
    outcomes: dict[str, str] = {}
    for start in range(0, len(paths), FILES_PER_WORKER):
        outcomes.update(_run_worker(paths[start:start + FILES_PER_WORKER]))
    raised, raised_by = collections.Counter(), collections.Counter()
    for outcome in outcomes.values():
        if outcome.startswith("ok"):
            for item in outcome[3:].split(","):
                if item:
                    call, _, rest = item.partition("=")
                    name, _, n = rest.partition(":")
                    raised[name] += int(n)
                    raised_by[call, name] += int(n)
    print(f"\n{len(paths)} damaged files {dict(kinds)}; exceptions raised {dict(raised)}")
    missing = [p for p in map(str, paths) if p not in outcomes]
    return Stress(kind_of, outcomes, missing, raised, raised_by)


def test_damaged_files_end_in_values_or_documented_exceptions(stress):
    kind_of, outcomes, missing, *_ = stress
    failures = {p: o for p, o in outcomes.items() if not o.startswith("ok")}
    assert not missing, missing[:5]
    assert not failures, "\n".join(f"{kind_of[p]} {Path(p).name}: {o}"
                                   for p, o in list(failures.items())[:20])


def readme_errors() -> str:
    text = README.read_text()
    section = text[text.index("\n## Errors\n"):]
    return section[:section.index("\n## ", 1)]


def listed(name: str, classes: list[str]) -> bool:
    """A class is listed by its whole name or by the end of it ("VeskException" lists
    "vesk_data_access.exception.VeskException"; "struct.error" keeps its module)."""
    return any(name == c or name.endswith("." + c) for c in classes)


def readme_classes() -> list[str]:
    """The classes the Errors section lists: the name that opens each item of it."""
    return re.findall(r"^- `([\w.]+)`", readme_errors(), re.M)


def test_the_readme_lists_every_exception_class_a_damaged_file_raises(stress):
    raised = stress.raised
    errors = readme_errors()
    classes = readme_classes()
    # Those met, and those the walk accepts: the documented classes and the built-in
    # Exception with its texts.
    expected = {*raised, *map(public_walk.class_name, public_walk.DOCUMENTED), "Exception"}
    assert raised
    assert [name for name in sorted(expected) if not listed(name, classes)] == []
    words = " ".join(errors.split())  # texts may break across lines
    assert [t for t in sorted(public_walk.BUILTIN_TEXTS) if f'"{t}"' not in words] == []


def raises_section(obj) -> str:
    """The Raises section of the help text of `obj`: its indented lines under "Raises:"."""
    match = re.search(r"^Raises:\n((?:[ \t]+\S.*\n?)+)", inspect.getdoc(obj) or "", re.M)
    return match[1] if match else ""


def named_in_help(call: str, name: str, classes: list[str]) -> bool:
    """Whether help() of the described call (tests/public_walk.py) names the exception class
    `name` in its Raises section, by the name the README lists it under."""
    short = next((c for c in classes if listed(name, [c])), name)
    section = raises_section(pkgutil.resolve_name(call))
    return re.search(rf"(?<![\w.]){re.escape(short)}(?!\w)", section) is not None


def test_the_help_of_each_call_names_every_exception_class_it_raised(stress):
    classes = readme_classes()
    unnamed = {f"{call}: {name}": n for (call, name), n in sorted(stress.raised_by.items())
               if not named_in_help(call, name, classes)}
    print(f"\n{sum(unnamed.values())} of {sum(stress.raised_by.values())} exceptions raised "
          f"of a class the call's help does not name")
    assert stress.raised_by
    assert unnamed == {}


@pytest.mark.parametrize("name", sorted(samples.seeds()))
def test_originals_walk_cleanly(name, tmp_path):
    path = tmp_path / name
    path.write_bytes(samples.seeds()[name])
    outcome = _run_worker([path])[str(path)]
    assert outcome.startswith("ok"), outcome
