#!/usr/bin/python3
"""Prints a short walk through Vesk files: for each file its versions, every measurement with
its sample metadata, and every analysis with its counts, its acquisition conditions, its first
spectra, its TIC and the XIC of its base peak (drawn as one-line sparklines), and the sizes of
its chromatograms.

    /usr/bin/python3 examples/walk.py FILE...

Needs only the standard library and vesk_data_access. A step that cannot be read (a damaged
file, a path that cannot be opened) is reported on stderr in one line naming the file, the step
and the exception, and the walk goes on with the rest of the file and with the next file. Exits
with 1 when anything could not be read, else 0. On a terminal, long steps show their progress
on stderr.
"""

from __future__ import annotations

import contextlib
import signal
import struct
import sys

from vesk_data_access.access import VeskFile
from vesk_data_access.common import ValueRange
from vesk_data_access.exception import VeskException
from vesk_data_access.qual import ChromatogramFilterOption

WIDTH = 48  # sparkline columns
CONDITIONS_SHOWN = 4
SPECTRA_SHOWN = 2
POINTS_SHOWN = 3
XIC_PPM = 10.0


class Progress:
    """One self-erasing status line on stderr, shown only when stderr is a terminal and erased
    before anything is printed."""

    def __init__(self) -> None:
        self.enabled = sys.stderr.isatty()
        self.showing = False

    def show(self, text: str) -> None:
        if self.enabled:
            sys.stdout.flush()
            sys.stderr.write("\r\x1b[K" + text[:78])
            sys.stderr.flush()
            self.showing = True

    def clear(self) -> None:
        if self.showing:
            sys.stderr.write("\r\x1b[K")
            sys.stderr.flush()
            self.showing = False


PROGRESS = Progress()

# What reading a damaged or unreadable file raises (the README's Errors section), besides the
# built-in Exception itself, which the library raises with a fixed text for what a file cannot
# answer. Any other exception (a TypeError, say) is a fault of this script and ends it with a
# traceback.
READ_ERRORS = (VeskException, ValueError, IndexError, struct.error, OSError, ZeroDivisionError)


def is_read_error(e: Exception) -> bool:
    return isinstance(e, READ_ERRORS) or type(e) is Exception


def error_text(e: Exception) -> str:
    """"VeskException: Vesk symbol error", on one line (an enumeration's error spans three);
    struct's error keeps its module to say what it is."""
    name = "struct.error" if type(e) is struct.error else type(e).__name__
    return name + ": " + " ".join(line.strip() for line in str(e).splitlines())


class FileWalk:
    """The steps of walking one file. A step that meets a read error reports it in one line
    and ends; the walk goes on after it."""

    def __init__(self, path: str) -> None:
        self.path = path
        self.ok = True

    @contextlib.contextmanager
    def step(self, name: str):
        PROGRESS.show(f"{self.path}: {name}")
        try:
            yield
        except Exception as e:
            if not is_read_error(e):
                raise
            self.ok = False
            PROGRESS.clear()
            sys.stdout.flush()  # the line lands after what the walk printed before it
            print(f"{self.path}: {name}: {error_text(e)}", file=sys.stderr, flush=True)
        finally:
            PROGRESS.clear()


def say(line: str = "") -> None:
    PROGRESS.clear()
    print(line)


def encodable(text: str) -> bool:
    try:
        text.encode(sys.stdout.encoding or "ascii")
    except (UnicodeEncodeError, LookupError):
        return False
    return True


# Eight levels of block characters, or ASCII where the output cannot show them.
BLOCKS = "\u2581\u2582\u2583\u2584\u2585\u2586\u2587\u2588"
BARS = BLOCKS if encodable(BLOCKS) else "_.-:=+*#"
PLUS_MINUS = "\u00b1" if encodable("\u00b1") else "+/-"


def sparkline(values: list[float]) -> str:
    """The values squeezed into WIDTH columns (each the largest value of its share)."""
    if not values:
        return "(empty)"
    columns = min(WIDTH, len(values))
    peaks = [max(values[i * len(values) // columns:(i + 1) * len(values) // columns])
             for i in range(columns)]
    low, high = min(peaks), max(peaks)
    span = high - low
    if span <= 0:
        return BARS[0] * columns
    return "".join(BARS[min(len(BARS) - 1, int((p - low) / span * len(BARS)))] for p in peaks)


def number(x: float) -> str:
    return f"{x:.3g}" if abs(x) >= 1e4 else f"{x:.1f}"


def trace_line(label: str, times: list[float], intensities: list[float]) -> str:
    """"TIC   ▁▁▃█▃▁  36 points, apex 9.1e+06 at 2.60 min"."""
    if not intensities:
        return f"{label:<23} (no points)"
    top = max(range(len(intensities)), key=intensities.__getitem__)
    return (f"{label:<23} {sparkline(intensities)}  {len(intensities)} points, "
            f"apex {number(intensities[top])} at {times[top]:.2f} min")


def metadata_lines(m) -> list[str]:
    rows = [
        ("acquired", m.measurement_date_time and (
            f"{m.measurement_date_time:%Y-%m-%d %H:%M:%S}"
            + (f" by {m.measurement_user_name}" if m.measurement_user_name else ""))),
        ("instrument", m.instrument_product_name and (
            m.instrument_product_name + (f" ({m.instrument_manufacturer.name})"
                                         if m.instrument_manufacturer else ""))),
        ("method", m.acquisition_method_file_name),
        ("injection", m.injection_volume is not None and (
            f"volume {m.injection_volume}, dilution factor {m.dilution_factor}")),
        ("plate / well", (m.plate_code or m.well_code) and f"{m.plate_code} / {m.well_code}"),
        ("converted from", m.original_file_path),
        ("properties", "; ".join(f"{k}={v}" for k, v in m.supplemental_properties.items())),
    ]
    return [f"  {label:<15}{value}" for label, value in rows if value]


def walk_traces(a, c) -> None:
    """The TIC of one acquisition condition and the XIC of its base peak."""
    tic = a.get_tic(c)
    say("      " + trace_line("TIC", [p.retention_time for p in tic], [p.intensity for p in tic]))
    bpc = a.get_bpc(c)
    base = max(bpc, key=lambda p: p.intensity, default=None)
    if base is None or base.intensity <= 0:
        say(f"      {'XIC':<23} (no base peak stored)")
        return
    mz = base.base_x_value
    half = mz * XIC_PPM * 1e-6
    xic = a.get_xic(ChromatogramFilterOption(c, ValueRange(mz - half, mz + half)))
    say("      " + trace_line(f"XIC {mz:.4f} {PLUS_MINUS}{XIC_PPM:g} ppm",
                              [p.retention_time for p in xic], [p.intensity for p in xic]))


def walk_qual(walk: FileWalk, a, label: str, where: str) -> None:
    conditions = a.unique_acquisition_conditions
    say(f"  {label} {a.index}: {a.get_spectra_count()} spectra, "
        f"{len(conditions)} acquisition conditions")
    for k, c in enumerate(conditions[:CONDITIONS_SHOWN]):
        say(f"    {c}")
        with walk.step(f"{where}, condition {k}"):
            walk_traces(a, c)
    if len(conditions) > CONDITIONS_SHOWN:
        say(f"    ... and {len(conditions) - CONDITIONS_SHOWN} more conditions")
    for i in range(min(SPECTRA_SHOWN, a.get_spectra_count())):
        with walk.step(f"{where}, spectrum {i}"):
            s = a.get_spectrum(i)
            points = s.get_spectrum_points()
            shown = ", ".join(f"{p.x:.4f} ({number(p.intensity)})" for p in points[:POINTS_SHOWN])
            rt = "-" if s.retention_time is None else f"{s.retention_time:.3f} min"
            more = ", ..." if len(points) > POINTS_SHOWN else ""
            say(f"    spectrum {i} at {rt}, {len(points)} points: {shown}{more}")


def walk_dad(walk: FileWalk, a, label: str, where: str) -> None:
    count = a.get_spectra_count()
    axis = None
    with walk.step(f"{where}, spectrum 0"):
        axis = [p.x for p in a.get_spectrum(0).get_spectrum_points()] if count else []
    if axis is None:
        say(f"  {label} {a.index}: {count} spectra")
        return
    span = f", {min(axis):g}-{max(axis):g} nm" if axis else ""
    say(f"  {label} {a.index}: {count} spectra, {len(axis)} wavelengths{span}")
    if not axis:
        return
    centre = 254.0 if min(axis) <= 254.0 <= max(axis) else axis[len(axis) // 2]
    with walk.step(f"{where}, chromatogram at {centre:g} nm"):
        trace = a.get_chromatogram(ValueRange(centre - 4.0, centre + 4.0))
        say("    " + trace_line(f"{centre - 4:g}-{centre + 4:g} nm",
                                [p.retention_time for p in trace], [p.intensity for p in trace]))


def walk_chromatogram(walk: FileWalk, a, label: str, where: str) -> None:
    points = a.chromatogram_points
    say(f"  {label} {a.index}: {a}")
    say("    " + trace_line("trace", [p.retention_time for p in points],
                            [p.intensity for p in points]))


def walk_measurement(walk: FileWalk, m, index: int) -> None:
    name = m.sample_name or "(no sample name)"
    say(f"\nMeasurement {index}: {name}" + (f" (ID {m.sample_id})" if m.sample_id else ""))
    for line in metadata_lines(m):
        say(line)
    counts = (m.get_qual_analysis_count(), m.get_dad_analysis_count(),
              m.get_quan_analysis_count(), m.get_analog_analysis_count())
    say("  {:<15}{} qualitative, {} DAD, {} quantitative, {} analog".format("functions",
                                                                           *counts))
    kinds = [(m.get_qual_analysis, "Qualitative", walk_qual),
             (m.get_dad_analysis, "DAD", walk_dad),
             (m.get_quan_analysis, "Quantitative", walk_chromatogram),
             (m.get_analog_analysis, "Analog", walk_chromatogram)]
    for (get_analysis, label, walk_analysis), count in zip(kinds, counts):
        for j in range(count):
            where = f"Measurement {index}, {label} {j}"
            with walk.step(where):
                walk_analysis(walk, get_analysis(j), label, where)


def walk_file(path: str) -> bool:
    """Prints the walk through one file; False when anything of it could not be read."""
    walk = FileWalk(path)
    with walk.step("opening"):
        with VeskFile(path) as f:
            count = f.get_measurement_count()
            say(f"{f}\n  Vesk format {f.get_file_format_version()}, converter "
                f"{f.get_converter_version()}, {count} measurement{'s' * (count != 1)}")
            for i in range(count):
                with walk.step(f"Measurement {i}"):
                    walk_measurement(walk, f.get_measurement(i), i)
    return walk.ok


def main(argv: list[str]) -> int:
    # Quietly end when the output is cut short (`walk.py FILE | head`).
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    sys.stdout.reconfigure(errors="replace")  # texts of the file that the terminal cannot show
    if len(argv) < 2:
        print(f"usage: {argv[0]} FILE...", file=sys.stderr)
        return 2
    ok = True
    for n, path in enumerate(argv[1:]):
        if n:
            say()
        ok = walk_file(path) and ok
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
