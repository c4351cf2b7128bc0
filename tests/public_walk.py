"""Walks a Vesk file through the public API as a user trying every call would, and reports the
outcome of each call. Also the worker of the damaged-file stress test:

    /usr/bin/python3 tests/public_walk.py FILE...

prints one line per file: "<file> ok <call>=<class>:<count>,..." (the documented exceptions
met: each by the public object whose help() describes the call that raised it, such as
"vesk_data_access.qual.Spectrum.get_spectrum_points" or, for opening a file,
"vesk_data_access.access.VeskFile", and by its class, with its module, a built-in one by its
name alone) when every call returned a value or raised one of them, else "<file> FAIL <what>".
Before each file it prints "<file> start", so that a parent can tell which file a crash or hang
happened on.
"""

from __future__ import annotations

import collections
import struct
import sys

from vesk_data_access.access import VeskFile
from vesk_data_access.common import ValueRange
from vesk_data_access.exception import VeskException
from vesk_data_access.qual import ChromatogramFilterOption

# What a damaged file may raise: the library's format errors, the interpreter's errors that the
# reader passes on unchanged, and the built-in Exception texts of misuse or empty results.
DOCUMENTED = (VeskException, ValueError, IndexError, struct.error, OSError, ZeroDivisionError)
BUILTIN_TEXTS = {"Index out of range", "No profile spectrum",
                 "No spectrum has retention time information."}

SPECTRA_PER_ANALYSIS = 40
# The documented exceptions met in the current file, by (described call, class name).
raised: collections.Counter = collections.Counter()


def class_name(cls: type) -> str:
    """"vesk_data_access.zstd.ZstdError", "struct.error"; "IndexError" for a built-in class."""
    if cls.__module__ == "builtins":
        return cls.__qualname__
    return f"{cls.__module__}.{cls.__qualname__}"


def described_call(call) -> str:
    """The public object whose help() describes `call`: the class itself for a class, the
    method of the class that defines it for a bound method."""
    if isinstance(call, type):
        return f"{call.__module__}.{call.__qualname__}"
    owner = next(c for c in type(call.__self__).__mro__ if call.__name__ in vars(c))
    return f"{owner.__module__}.{owner.__qualname__}.{call.__name__}"


class Failure(Exception):
    pass


def attempt(call, *args):
    """The call's result, or None when it raised a documented exception."""
    try:
        return call(*args)
    except MemoryError as e:  # a subclass of Exception: test it before the documented ones
        raise Failure(f"MemoryError in {getattr(call, '__name__', call)}") from e
    except DOCUMENTED as e:
        raised[described_call(call), class_name(type(e))] += 1
        return None
    except Exception as e:  # noqa: BLE001 - the built-in Exception with its documented texts
        if type(e) is Exception and e.args and e.args[0] in BUILTIN_TEXTS:
            raised[described_call(call), "Exception"] += 1
            return None
        raise Failure(f"{type(e).__name__}: {e} in {getattr(call, '__name__', call)}") from e


def walk_qual(q) -> None:
    str(q)
    conditions = q.unique_acquisition_conditions
    for c in conditions:
        str(c), hash(c), c == c
    for i in range(min(q.get_spectra_count(), SPECTRA_PER_ANALYSIS)):
        s = q.get_spectrum(i)
        attempt(s.get_spectrum_points)
        attempt(s.get_profile_spectrum_points)
        attempt(s.__str__)
        s.retention_time, s.spectrum_type, s.supplemental_properties, s.acquisition_condition
    for c in conditions[:4]:
        attempt(q.get_tic, c)
        attempt(q.get_bpc, c, ValueRange(0.0, 5.0))
        attempt(q.find_nearest_spectrum, c, 1.0)
        options = [ChromatogramFilterOption(c, ValueRange(100.0, 100.02)),
                   ChromatogramFilterOption(c, ValueRange(0.0, 1e9), ValueRange(0.5, 3.0))]
        attempt(q.get_multiple_xic, options)
        attempt(q.get_xic, options[0])


def walk_dad(d) -> None:
    str(d), d.supplemental_properties
    for i in range(min(d.get_spectra_count(), SPECTRA_PER_ANALYSIS)):
        s = d.get_spectrum(i)
        attempt(s.get_spectrum_points)
        attempt(s.__str__)
        s.retention_time
    attempt(d.find_nearest_spectrum, 1.0)
    attempt(d.get_chromatogram, ValueRange(200.0, 300.0))
    attempt(d.get_max_plot, ValueRange(200.0, 300.0), 4.0)


def walk_measurement(m) -> None:
    str(m), m.sample_name, m.measurement_date_time, m.supplemental_properties
    for i in range(m.get_qual_analysis_count()):
        q = attempt(m.get_qual_analysis, i)
        if q is not None:
            walk_qual(q)
    for i in range(m.get_dad_analysis_count()):
        d = attempt(m.get_dad_analysis, i)
        if d is not None:
            walk_dad(d)
    for getter, count in ((m.get_quan_analysis, m.get_quan_analysis_count()),
                          (m.get_analog_analysis, m.get_analog_analysis_count())):
        for i in range(count):
            a = attempt(getter, i)
            if a is not None:
                str(a), len(a.chromatogram_points), a.supplemental_properties


def walk(path: str) -> None:
    f = attempt(VeskFile, path)
    if f is None:
        return
    with f:
        f.get_file_format_version(), f.get_converter_version()
        for i in range(f.get_measurement_count()):
            m = attempt(f.get_measurement, i)
            if m is not None:
                walk_measurement(m)


def main(paths: list[str]) -> None:
    for path in paths:
        print(path, "start", flush=True)
        raised.clear()
        try:
            walk(path)
        except Failure as e:
            print(path, "FAIL", e, flush=True)
            continue
        except Exception as e:  # noqa: BLE001 - a call that must not fail did
            print(path, "FAIL", f"{type(e).__name__}: {e}", flush=True)
            continue
        print(path, "ok", ",".join(f"{call}={name}:{n}" for (call, name), n in
                                   sorted(raised.items())), flush=True)


if __name__ == "__main__":
    main(sys.argv[1:])
