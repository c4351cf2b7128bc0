# Type stubs of vesk_data_access.common.
# The docstrings are the module's help texts, written in by scripts/stub_docs.py.
"""The value types and enumerations of vesk_data_access.

ValueRange (a window), SpectrumPoint, ChromatogramPoint and SpectrumBasedChromatogramPoint
(the points of spectra and chromatograms), and the enumerations of stored values.
"""
import enum

class CompoundTypes(enum.Flag):
    """The role of a quantified compound, as flags: UNKNOWN (0, none stored), ISTD (an internal
    standard), REFERENCE, BOTH (ISTD | REFERENCE).
    """
    UNKNOWN = 0
    ISTD = 1
    REFERENCE = 2
    BOTH = 3

class InstrumentManufacturers(enum.Enum):
    """The maker of the instrument that recorded a measurement: NA, GENERIC, AGILENT, BRUKER,
    SCIEX, SHIMADZU, THERMOFISHER, WATERS.
    """
    NA = 0
    GENERIC = 1
    AGILENT = 2
    BRUKER = 3
    SCIEX = 4
    SHIMADZU = 5
    THERMOFISHER = 6
    WATERS = 7

class PolarityTypes(enum.Flag):
    """Ion polarity, as flags: NA (0, none stored), POSITIVE, NEGATIVE, BOTH (POSITIVE |
    NEGATIVE).
    """
    NA = 0
    POSITIVE = 1
    NEGATIVE = 2
    BOTH = 3

class QuanAnalysisTypes(enum.Flag):
    """The kind of a quantitative chromatogram, as flags: NA (0, none stored), SRM (selected
    reaction monitoring), SIM (selected ion monitoring), ALL (255).
    """
    NA = 0
    SRM = 1
    SIM = 2
    ALL = 255

class SpectrumTypes(enum.Flag):
    """How a spectrum's points are stored or were measured, as flags: NA (0, none stored),
    CENTROID, PROFILE, UNKNOWN, BOTH (CENTROID | PROFILE).
    """
    NA = 0
    CENTROID = 1
    PROFILE = 2
    UNKNOWN = 4
    BOTH = 3

class AnalysisTypes(enum.Flag):
    """Kinds of analysis, as flags: NA (0), QUAL, QUAN, DAD, ANALOG, ALL (the four)."""
    NA = 0
    QUAL = 1
    QUAN = 2
    DAD = 4
    ANALOG = 8
    ALL = 15

class ValueRange:
    """An inclusive range of two floats: an m/z, wavelength (nm) or retention-time (minutes)
    window.

    The smaller value becomes min (for equal values, or with a NaN, value2 does). Ranges
    are read-only and compare and hash by value; the text form is "1.50000 to 2.00000".

    Args:
        value1: one bound: a float, an int, or an object with __float__ or __index__ (such
            as a numpy number or a Decimal); a str is refused.
        value2: the other bound, likewise.

    Raises:
        TypeError: a bound is no number (a str, None).
        OverflowError: an int too large for a float.
    """
    def __init__(self, value1: float, value2: float) -> None:
        """Sets the bounds from value1 and value2, the smaller as min; see help(ValueRange)."""
    @property
    def min(self) -> float:
        """The lower bound (a float)."""
    @property
    def max(self) -> float:
        """The upper bound (a float)."""
    def contains_value(self, value: float) -> bool:
        """True when min <= value <= max: both ends included, no tolerance; False when value or a
        bound is NaN.

        Raises:
            TypeError: value is no number.
        """
    def __hash__(self) -> int:
        """The unbounded integer 31 * (31 + hash(min)) + hash(max); hash() reduces it as for any
        int. Equal ranges hash alike.
        """
    def __eq__(self, other: object) -> bool:
        """True when value is a ValueRange (a subclass counts) with equal bounds; False for any
        other object, and when a bound is NaN.
        """

class SpectrumPoint:
    """One point of a spectrum: the m/z of a mass spectrum, or the wavelength (nm) of a DAD
    spectrum, and the intensity.

    Read-only; points compare by identity. The text form is "445.12, 1000.0".

    Args:
        x: a float, an int, or an object with __float__ or __index__ (such as a numpy
            number or a Decimal); a str is refused.
        intensity: likewise.

    Raises:
        TypeError: a value is no number (a str, None).
        OverflowError: an int too large for a float.
    """
    def __init__(self, x: float, intensity: float) -> None:
        """Sets x and intensity; see help(SpectrumPoint)."""
    @property
    def x(self) -> float:
        """The m/z of a mass spectrum's point, the wavelength (nm) of a DAD one."""
    @property
    def intensity(self) -> float:
        """The intensity, as stored."""

class SpectrumBasedChromatogramPoint:
    """One chromatogram point computed from one spectrum.

    The spectrum's index and retention time (minutes), the chromatogram's value for it,
    and an x that the chromatogram reports with it (base_x_value: see there). Read-only;
    points compare by identity. The text form is "[12] 3.5, 1000.0, [Base X] 445.12".

    Args:
        spectrum_index: an int of 32 bits, or an object with __int__ or __index__: a float
            or a Decimal is truncated toward zero; a str is refused.
        retention_time: a float, an int, or an object with __float__ or __index__ (such
            as a numpy number or a Decimal); a str is refused.
        intensity: likewise.
        base_x: likewise.

    Raises:
        TypeError: a value is no number (a str, None).
        ValueError: spectrum_index is a NaN float.
        OverflowError: spectrum_index beyond 32 bits or infinite, or an int too large for
            a float.
    """
    def __init__(
        self, spectrum_index: int, retention_time: float, intensity: float, base_x: float
    ) -> None:
        """Sets the four values; see help(SpectrumBasedChromatogramPoint)."""
    @property
    def spectrum_index(self) -> int:
        """The index of the spectrum in its analysis (an int)."""
    @property
    def retention_time(self) -> float:
        """The spectrum's retention time (minutes)."""
    @property
    def intensity(self) -> float:
        """The chromatogram's value for the spectrum."""
    @property
    def base_x_value(self) -> float:
        """The x that the chromatogram reports with the point: an m/z, or a wavelength (nm).

        TIC and BPC: the spectrum's base-peak m/z (0.0 when the file stores none).
        XIC: the m/z of the most intense point in the window (0.0 when none lies there).
        DAD chromatogram: the wavelength of the largest value in the window; DAD max plot:
        the peak's wavelength (-1.0 for both when no point lies in the window).
        """

class ChromatogramPoint:
    """One point of a stored chromatogram: the retention time (minutes) and the intensity.

    Read-only; points compare by identity. The text form is "1.5, 2000.0".

    Args:
        retention_time: a float, an int, or an object with __float__ or __index__ (such
            as a numpy number or a Decimal); a str is refused.
        intensity: likewise.

    Raises:
        TypeError: a value is no number (a str, None).
        OverflowError: an int too large for a float.
    """
    def __init__(self, retention_time: float, intensity: float) -> None:
        """Sets retention_time and intensity; see help(ChromatogramPoint)."""
    @property
    def retention_time(self) -> float:
        """The retention time (minutes)."""
    @property
    def intensity(self) -> float:
        """The intensity, as stored."""
