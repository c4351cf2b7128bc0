# Type stubs of vesk_data_access.qual.
# The docstrings are the module's help texts, written in by scripts/stub_docs.py.
"""Qualitative and DAD analyses: spectra, acquisition conditions, TIC, BPC and XIC
chromatograms, DAD chromatograms and max plots.
"""
from collections.abc import Sequence
from typing import NoReturn, SupportsIndex

from vesk_data_access.common import (
    PolarityTypes as PolarityTypes,
    SpectrumBasedChromatogramPoint as SpectrumBasedChromatogramPoint,
    SpectrumPoint,
    SpectrumTypes as SpectrumTypes,
    ValueRange as ValueRange,
)

# The classes' metaclass, the binding layer's subclass of type.
class _BoundType(type): ...

class QualAnalysis(metaclass=_BoundType):
    """One qualitative function of a measurement: mass spectra grouped by acquisition condition.

    Got from Measurement.get_qual_analysis(); the class cannot be called (it raises
    Exception("Inaccessible due to protection level")). The function's spectrum index block
    and its acquisition conditions are read when the analysis is made. The spectra, TIC, BPC
    and the nearest-spectrum search answer from what was read, also after the file is
    closed; XICs and spectrum points decode spectra from the file.

    Retention times are in minutes, x values of spectra in m/z.
    """
    def __new__(cls) -> NoReturn:
        """Refused: instances come only from the library. Always raises
        Exception("Inaccessible due to protection level").
        """
    @property
    def index(self) -> int:
        """The index given to Measurement.get_qual_analysis()."""
    @property
    def supplemental_properties(self) -> dict[str, str]:
        """Further properties of the function, name to value text: the same dictionary on every
        call, empty when the file stores none.
        """
    @property
    def unique_acquisition_conditions(self) -> list[AcquisitionCondition]:
        """The function's distinct acquisition conditions: the analysis's own list.

        When the file stores the function's conditions, these in stored order; otherwise one for
        each distinct condition of the spectra, sorted by MS level, polarity value, then
        collision energy (none first). Pass one to get_tic, get_bpc, find_nearest_spectrum or a
        ChromatogramFilterOption to select the spectra of that condition.
        """
    def get_spectra_count(self) -> int:
        """The number of spectra."""
    def get_spectrum(self, index: SupportsIndex) -> Spectrum:
        """A new Spectrum for the index-th spectrum; its points are decoded when first asked
        for.

        Args:
            index: 0 to get_spectra_count() - 1, as an int or anything operator.index()
                takes; negative indices are refused.

        Raises:
            Exception: "Index out of range".
            TypeError: index has no integer value.
        """
    def get_tic(
        self,
        acquisition_condition: AcquisitionCondition,
        retention_time_range: ValueRange | None = None,
    ) -> list[SpectrumBasedChromatogramPoint]:
        """The total-ion chromatogram (TIC) of the spectra of one acquisition condition.

        Made from the values stored with each spectrum: nothing is decoded, the file is not
        read.

        Args:
            acquisition_condition: the spectra whose condition equals it take part; an
                object that is no AcquisitionCondition matches none.
            retention_time_range: retention-time window (minutes), both ends included; None
                takes every spectrum.

        Returns:
            One point for each spectrum taken that has a retention time, in spectrum order:
            its index, retention time, total ion current as intensity and base-peak m/z as
            base_x_value (0.0 each when the file stores none).

        Raises:
            TypeError: retention_time_range is neither a ValueRange nor None.
        """
    def get_bpc(
        self,
        acquisition_condition: AcquisitionCondition,
        retention_time_range: ValueRange | None = None,
    ) -> list[SpectrumBasedChromatogramPoint]:
        """The base-peak chromatogram (BPC) of the spectra of one acquisition condition.

        Made from the values stored with each spectrum: nothing is decoded, the file is not
        read.

        Args:
            acquisition_condition: the spectra whose condition equals it take part; an
                object that is no AcquisitionCondition matches none.
            retention_time_range: retention-time window (minutes), both ends included; None
                takes every spectrum.

        Returns:
            One point for each spectrum taken that has a retention time, in spectrum order:
            its index, retention time, base-peak intensity as intensity and base-peak m/z as
            base_x_value (0.0 each when the file stores none).

        Raises:
            TypeError: retention_time_range is neither a ValueRange nor None.
        """
    def get_xic(
        self, chromatogram_filter_option: ChromatogramFilterOption
    ) -> list[SpectrumBasedChromatogramPoint]:
        """The extracted-ion chromatogram (XIC) that one filter option asks for.

        The same as get_multiple_xic([chromatogram_filter_option])[0].

        Args:
            chromatogram_filter_option: the condition, the m/z window and the retention-time
                window.

        Returns:
            One point for each spectrum of the option's condition and retention-time window, in
            spectrum order: its index, retention time, the sum of the intensities inside the m/z
            window as intensity and the m/z of the window's most intense point as base_x_value
            (0.0 and 0.0 when no point lies in the window).

        Raises:
            Exception: "chromatogram_filter_option is null" for None; the other checks of
                get_multiple_xic.
            TypeError: a window of the option is no ValueRange (the retention-time one may be
                None).
            ValueError: the file is closed.
            VeskException, ZstdError, ValueError, UnicodeDecodeError, IndexError or struct.error:
                the file is damaged; the README's Errors section says which damage raises which.
        """
    def get_multiple_xic(
        self, chromatogram_filter_options: Sequence[ChromatogramFilterOption]
    ) -> list[list[SpectrumBasedChromatogramPoint]]:
        """Extracted-ion chromatograms (XICs) for a batch of filter options, one list for each.

        Each spectrum that any option can use is decoded once for the whole batch; each option
        gets what get_xic would give for it alone. The scan of a spectrum over an m/z window
        (both ends included) ends at the first point above it, the points being stored in rising
        m/z.

        Args:
            chromatogram_filter_options: the options, in the order of the result lists.

        Returns:
            One list for each option, in option order; see get_xic for the points.

        Raises:
            Exception: "chromatogram_filter_options is null or empty", "element of
                chromatogram_filter_options should not be null" or "acquisition_condition should
                not be null", checked in this order before anything is read.
            TypeError: a window of an option is no ValueRange (a retention-time one may be
                None).
            ValueError: the file is closed.
            VeskException, ZstdError, ValueError, UnicodeDecodeError, IndexError or struct.error:
                the file is damaged; the README's Errors section says which damage raises which.
        """
    def find_nearest_spectrum(
        self, acquisition_condition: AcquisitionCondition, retention_time: float
    ) -> Spectrum:
        """The spectrum of one acquisition condition nearest to a retention time, as a new
        Spectrum.

        Only spectra with a retention time count; of equally near ones the lowest index wins.

        Args:
            acquisition_condition: the spectra whose condition equals it take part.
            retention_time: the target retention time (minutes).

        Raises:
            Exception: "No spectrum has retention time information." when
                no spectrum of the condition has a retention time, or none is nearer
                than the largest float (a NaN or infinite target).
            TypeError: retention_time is no number.
        """

class DADAnalysis(metaclass=_BoundType):
    """One diode-array (DAD) function of a measurement: spectra over a wavelength axis.

    Got from Measurement.get_dad_analysis(); the class cannot be called (it raises
    Exception("Inaccessible due to protection level")). The function's spectrum index block
    is read when the analysis is made; chromatograms and spectrum points decode the spectra
    from the file.

    Retention times are in minutes, wavelengths in nm.
    """
    def __new__(cls) -> NoReturn:
        """Refused: instances come only from the library. Always raises
        Exception("Inaccessible due to protection level").
        """
    @property
    def index(self) -> int:
        """The index given to Measurement.get_dad_analysis()."""
    @property
    def supplemental_properties(self) -> dict[str, str]:
        """Further properties of the function, name to value text: the same dictionary on every
        call, empty when the file stores none.
        """
    def get_spectra_count(self) -> int:
        """The number of spectra."""
    def get_spectrum(self, index: SupportsIndex) -> DADSpectrum:
        """A new DADSpectrum for the index-th spectrum; its points are decoded when first asked
        for.

        Args:
            index: 0 to get_spectra_count() - 1, as an int or anything operator.index()
                takes; negative indices are refused.

        Raises:
            Exception: "Index out of range".
            TypeError: index has no integer value.
        """
    def get_chromatogram(
        self, extract_wavelength_range: ValueRange
    ) -> list[SpectrumBasedChromatogramPoint]:
        """The mean intensity of each spectrum over a wavelength window.

        Each spectrum is taken as the straight line through its points; its value is the
        trapezoid integral of that line over the part of the window the spectrum covers, divided
        by the length of that part (a window meeting the spectrum in one point takes that
        point's intensity).

        Args:
            extract_wavelength_range: the wavelength window (nm), both ends included.

        Returns:
            One point for each spectrum with a retention time, in spectrum order: its index,
            retention time, the mean as intensity and the wavelength of the largest value in the
            window as base_x_value; a window outside the spectrum (or an empty spectrum) gives
            intensity 0.0 and base_x_value -1.0.

        Raises:
            TypeError: extract_wavelength_range is no ValueRange.
            ZeroDivisionError: a spectrum of two or more points whose first and last
                wavelengths are equal and lie strictly inside the window: the length it covers
                is zero.
            ValueError: the file is closed.
            VeskException, ZstdError, ValueError, UnicodeDecodeError, IndexError or struct.error:
                the file is damaged; the README's Errors section says which damage raises which.
        """
    def get_max_plot(
        self, extract_wavelength_range: ValueRange, wavelength_tolerance: float
    ) -> list[SpectrumBasedChromatogramPoint]:
        """The max plot: for each spectrum, the mean intensity around its largest point in a window.

        The peak is the first point of largest intensity inside the window; the value is the
        plain mean of the intensities of the points within wavelength_tolerance of the peak's
        wavelength on either side (both ends included), which may reach beyond the window.

        Args:
            extract_wavelength_range: the wavelength window (nm) searched for the peak, both
                ends included.
            wavelength_tolerance: the half-width (nm) of the span averaged around the peak; a
                negative one averages nothing and gives intensity 0.0 at the peak.

        Returns:
            One point for each spectrum with a retention time, in spectrum order: its index,
            retention time, the mean as intensity and the peak's wavelength as base_x_value; a
            spectrum without a point in the window gives intensity 0.0 and base_x_value -1.0.

        Raises:
            TypeError: wavelength_tolerance is no number, or extract_wavelength_range is no
                ValueRange; before anything is read.
            ValueError: the file is closed.
            VeskException, ZstdError, ValueError, UnicodeDecodeError, IndexError or struct.error:
                the file is damaged; the README's Errors section says which damage raises which.
        """
    def find_nearest_spectrum(self, retention_time: float) -> DADSpectrum:
        """The spectrum nearest to a retention time, as a new DADSpectrum.

        Only spectra with a retention time count; of equally near ones the lowest index wins.

        Args:
            retention_time: the target retention time (minutes).

        Raises:
            Exception: "No spectrum has retention time information." when
                no spectrum has a retention time, or none is nearer
                than the largest float (a NaN or infinite target).
            TypeError: retention_time is no number.
        """

class Spectrum(metaclass=_BoundType):
    """One mass spectrum of a qualitative analysis: its header values and its points.

    Got from QualAnalysis.get_spectrum() or find_nearest_spectrum(); the class cannot be
    called (it raises Exception("Inaccessible due to protection level")). The header values
    answer from what the analysis read; the points are decoded from the file when first
    asked for, then kept.
    """
    def __new__(cls) -> NoReturn:
        """Refused: instances come only from the library. Always raises
        Exception("Inaccessible due to protection level").
        """
    @property
    def index(self) -> int:
        """The spectrum's index in its analysis."""
    @property
    def acquisition_condition(self) -> AcquisitionCondition:
        """The spectrum's acquisition condition, as its analysis linked it.

        It equals one of the analysis's unique_acquisition_conditions, and is that very
        object when the file stores the function's conditions.
        """
    @property
    def precursor_index(self) -> int | None:
        """The index of this spectrum's precursor spectrum as stored, or None when the file
        stores none.
        """
    @property
    def retention_time(self) -> float | None:
        """The retention time (minutes), or None when the file stores none."""
    @property
    def product_indices(self) -> list[int] | None:
        """The indices of this spectrum's product spectra as stored, or None when the file
        stores none: the same list on every call.
        """
    @property
    def spectrum_type(self) -> SpectrumTypes:
        """Whether the points are centroided or a profile; SpectrumTypes.NA when the file
        stores none.
        """
    @property
    def supplemental_properties(self) -> dict[str, str]:
        """Further properties of the spectrum, name to value text: the same dictionary on every
        call, empty when the file stores none.
        """
    def get_spectrum_points(self) -> list[SpectrumPoint]:
        """The spectrum's points (x is the m/z), in stored order.

        Decoded on the first call; every later call returns the same list without reading. A call
        that raises keeps nothing: the next call reads again.

        Raises:
            ValueError: the file is closed.
            VeskException, ZstdError, ValueError, UnicodeDecodeError, IndexError or struct.error:
                the file is damaged; the README's Errors section says which damage raises which.
        """
    def get_profile_spectrum_points(self) -> list[SpectrumPoint]:
        """The points of the profile spectrum stored with this one (x is the m/z).

        Decoded anew on every call, into a new list.

        Raises:
            Exception: "No profile spectrum" when the file stores none for this spectrum.
            ValueError: the file is closed.
            VeskException, ZstdError, ValueError, UnicodeDecodeError, IndexError or struct.error:
                the file is damaged; the README's Errors section says which damage raises which.
        """

class DADSpectrum(metaclass=_BoundType):
    """One diode-array (DAD) spectrum: the intensities of one scan over the wavelength axis.

    Got from DADAnalysis.get_spectrum() or find_nearest_spectrum(); the class cannot be
    called (it raises Exception("Inaccessible due to protection level")). The points are
    decoded from the file when first asked for, then kept.
    """
    def __new__(cls) -> NoReturn:
        """Refused: instances come only from the library. Always raises
        Exception("Inaccessible due to protection level").
        """
    @property
    def index(self) -> int:
        """The spectrum's index in its analysis."""
    @property
    def retention_time(self) -> float | None:
        """The retention time (minutes), or None when the file stores none."""
    @property
    def supplemental_properties(self) -> dict[str, str]:
        """Further properties of the spectrum, name to value text: the same dictionary on every
        call, empty when the file stores none.
        """
    def get_spectrum_points(self) -> list[SpectrumPoint]:
        """The spectrum's points: one for each wavelength of the axis (x in nm), in axis order.

        A spectrum that stores fewer intensities than wavelengths gives 0.0 for the rest, one
        that stores more drops the extra ones. A function without a wavelength axis gives the
        points as the spectrum stores them. Decoded on the first call; every later call returns
        the same list. A call that raises keeps nothing: the next call reads again.

        Raises:
            ValueError: the file is closed.
            VeskException, ZstdError, ValueError, UnicodeDecodeError, IndexError or struct.error:
                the file is damaged; the README's Errors section says which damage raises which.
        """

class AcquisitionCondition(metaclass=_BoundType):
    """One scan condition of a qualitative analysis.

    MS level, polarity, collision energy, precursor m/z and range, scanned m/z range, the
    spectrum type the data were measured in, and the vendor-specific and triple-quadrupole
    scan conditions. Found in QualAnalysis.unique_acquisition_conditions and
    Spectrum.acquisition_condition; the class cannot be called (it raises
    Exception("Inaccessible due to protection level")). Equal conditions select the same
    spectra: == compares every field, the additional conditions included, and hash() agrees
    with it. Values are read-only.
    """
    def __new__(cls) -> NoReturn:
        """Refused: instances come only from the library. Always raises
        Exception("Inaccessible due to protection level").
        """
    @property
    def ms_level(self) -> int:
        """The MS level: 1 for a full scan, 2 for a scan of fragments, and so on; 1 when
        the file stores none.
        """
    @property
    def polarity(self) -> PolarityTypes:
        """The ion polarity; PolarityTypes.NA when the file stores none."""
    @property
    def collision_energy(self) -> float | None:
        """The collision energy, or None when the file stores none."""
    @property
    def precursor_value(self) -> float | None:
        """The precursor m/z, or None when the file stores none."""
    @property
    def original_measured_spectrum_type(self) -> SpectrumTypes:
        """The spectrum type the data were measured in: from the function's stored conditions
        their stored type (NA when none); from the spectra themselves UNKNOWN, PROFILE or
        CENTROID.
        """
    @property
    def precursor_range(self) -> ValueRange | None:
        """The precursor m/z range, or None when the file stores none."""
    @property
    def mass_range(self) -> ValueRange | None:
        """The scanned m/z range, or None when the file stores none."""
    @property
    def additional_conditions(
        self,
    ) -> list[
        AgilentMassHunterCondition
        | SCIEXAnalystCondition
        | ShimadzuIoModuleCondition
        | ThermoFisherRawFileReaderCondition
        | WatersMassLynxCondition
        | PrecursorIonScanCondition
        | ProductIonScanCondition
        | NeutralLossScanCondition
        | NeutralGainScanCondition
    ]:
        """The vendor-specific condition, if any, then the triple-quadrupole scan condition, if
        any: the condition's own list, made when first asked for.
        """
    def __hash__(self) -> int:
        """A hash of the seven values and the additional conditions, agreeing with ==.

        The fields are folded as result = 31 * result + hash(field), from 1, None adding 0;
        __hash__() returns that unbounded integer, and hash() reduces it as for any int.
        """
    def __eq__(self, other: object) -> bool:
        """True when other is an AcquisitionCondition with equal values and equal additional
        conditions (in the same order); False for any other object.
        """

class AgilentMassHunterCondition(metaclass=_BoundType):
    """The part of an acquisition condition that Agilent MassHunter records: the fragmentor
    voltage.

    Found in AcquisitionCondition.additional_conditions; the class cannot be called (it
    raises Exception("Inaccessible due to protection level")). Values are read-only.
    """
    def __new__(cls) -> NoReturn:
        """Refused: instances come only from the library. Always raises
        Exception("Inaccessible due to protection level").
        """
    @property
    def fragmentor_voltage(self) -> float | None:
        """The fragmentor voltage, or None when the file stores none."""
    def __hash__(self) -> int:
        """A hash of fragmentor_voltage, agreeing with ==.

        The fields are folded as result = 31 * result + hash(field), from 1, None adding 0;
        __hash__() returns that unbounded integer, and hash() reduces it as for any int.
        """
    def __eq__(self, other: object) -> bool:
        """True when other is of this class, with equal fragmentor_voltage;
        False for any other object.
        """

class SCIEXAnalystCondition(metaclass=_BoundType):
    """The part of an acquisition condition that SCIEX Analyst records: the experiment index
    and the declustering potential (DP).

    Found in AcquisitionCondition.additional_conditions; the class cannot be called (it
    raises Exception("Inaccessible due to protection level")). Values are read-only.
    """
    def __new__(cls) -> NoReturn:
        """Refused: instances come only from the library. Always raises
        Exception("Inaccessible due to protection level").
        """
    @property
    def experiment_index(self) -> int | None:
        """The experiment's index in the method, or None when the file stores none."""
    @property
    def dp(self) -> float | None:
        """The declustering potential (DP), or None when the file stores none."""
    def __hash__(self) -> int:
        """A hash of experiment_index, dp, agreeing with ==.

        The fields are folded as result = 31 * result + hash(field), from 1, None adding 0;
        __hash__() returns that unbounded integer, and hash() reduces it as for any int.
        """
    def __eq__(self, other: object) -> bool:
        """True when other is of this class, with equal experiment_index, dp;
        False for any other object.
        """

class ShimadzuIoModuleCondition(metaclass=_BoundType):
    """The part of an acquisition condition that the Shimadzu IO module records: the event
    number.

    Found in AcquisitionCondition.additional_conditions; the class cannot be called (it
    raises Exception("Inaccessible due to protection level")). Values are read-only.
    """
    def __new__(cls) -> NoReturn:
        """Refused: instances come only from the library. Always raises
        Exception("Inaccessible due to protection level").
        """
    @property
    def event_no(self) -> int | None:
        """The event number, or None when the file stores none."""
    def __hash__(self) -> int:
        """A hash of event_no, agreeing with ==.

        The fields are folded as result = 31 * result + hash(field), from 1, None adding 0;
        __hash__() returns that unbounded integer, and hash() reduces it as for any int.
        """
    def __eq__(self, other: object) -> bool:
        """True when other is of this class, with equal event_no;
        False for any other object.
        """

class ThermoFisherRawFileReaderCondition(metaclass=_BoundType):
    """The part of an acquisition condition that Thermo Fisher RawFileReader records: the
    in-source CID (SID) and the scan filter. Equality and hash take the SID alone.

    Found in AcquisitionCondition.additional_conditions; the class cannot be called (it
    raises Exception("Inaccessible due to protection level")). Values are read-only.
    """
    def __new__(cls) -> NoReturn:
        """Refused: instances come only from the library. Always raises
        Exception("Inaccessible due to protection level").
        """
    @property
    def sid(self) -> float | None:
        """The in-source CID (SID), or None when the file stores none."""
    @property
    def scan_filter(self) -> str | None:
        """The scan filter text, or None when the file stores none; shown in the text form,
        but no part of equality or hash.
        """
    def __hash__(self) -> int:
        """A hash of sid, agreeing with ==.

        The fields are folded as result = 31 * result + hash(field), from 1, None adding 0;
        __hash__() returns that unbounded integer, and hash() reduces it as for any int.
        """
    def __eq__(self, other: object) -> bool:
        """True when other is of this class, with equal sid;
        False for any other object.
        """

class WatersMassLynxCondition(metaclass=_BoundType):
    """The part of an acquisition condition that Waters MassLynx records: the function number
    and the cone voltage.

    Found in AcquisitionCondition.additional_conditions; the class cannot be called (it
    raises Exception("Inaccessible due to protection level")). Values are read-only.
    """
    def __new__(cls) -> NoReturn:
        """Refused: instances come only from the library. Always raises
        Exception("Inaccessible due to protection level").
        """
    @property
    def function_number(self) -> int | None:
        """The function number, or None when the file stores none."""
    @property
    def cone_voltage(self) -> float | None:
        """The cone voltage, or None when the file stores none."""
    def __hash__(self) -> int:
        """A hash of function_number, cone_voltage, agreeing with ==.

        The fields are folded as result = 31 * result + hash(field), from 1, None adding 0;
        __hash__() returns that unbounded integer, and hash() reduces it as for any int.
        """
    def __eq__(self, other: object) -> bool:
        """True when other is of this class, with equal function_number, cone_voltage;
        False for any other object.
        """

class PrecursorIonScanCondition(metaclass=_BoundType):
    """A triple-quadrupole precursor-ion scan: Q1 scans its range for the precursors of one
    product ion.

    Found in AcquisitionCondition.additional_conditions; the class cannot be called (it
    raises Exception("Inaccessible due to protection level")). Values are read-only.
    """
    def __new__(cls) -> NoReturn:
        """Refused: instances come only from the library. Always raises
        Exception("Inaccessible due to protection level").
        """
    @property
    def product_ion_mz(self) -> float | None:
        """The product ion's m/z, or None when the file stores none."""
    @property
    def q1_range(self) -> ValueRange | None:
        """The first quadrupole's m/z range, or None when the file stores none."""
    def __hash__(self) -> int:
        """A hash of product_ion_mz, q1_range, agreeing with ==.

        The fields are folded as result = 31 * result + hash(field), from 1, None adding 0;
        __hash__() returns that unbounded integer, and hash() reduces it as for any int.
        """
    def __eq__(self, other: object) -> bool:
        """True when other is of this class, with equal product_ion_mz, q1_range;
        False for any other object.
        """

class ProductIonScanCondition(metaclass=_BoundType):
    """A triple-quadrupole product-ion scan: Q3 scans its range for the products of one
    precursor ion.

    Found in AcquisitionCondition.additional_conditions; the class cannot be called (it
    raises Exception("Inaccessible due to protection level")). Values are read-only.
    """
    def __new__(cls) -> NoReturn:
        """Refused: instances come only from the library. Always raises
        Exception("Inaccessible due to protection level").
        """
    @property
    def precursor_ion_mz(self) -> float | None:
        """The precursor ion's m/z, or None when the file stores none."""
    @property
    def q3_range(self) -> ValueRange | None:
        """The third quadrupole's m/z range, or None when the file stores none."""
    def __hash__(self) -> int:
        """A hash of precursor_ion_mz, q3_range, agreeing with ==.

        The fields are folded as result = 31 * result + hash(field), from 1, None adding 0;
        __hash__() returns that unbounded integer, and hash() reduces it as for any int.
        """
    def __eq__(self, other: object) -> bool:
        """True when other is of this class, with equal precursor_ion_mz, q3_range;
        False for any other object.
        """

class NeutralLossScanCondition(metaclass=_BoundType):
    """A triple-quadrupole neutral-loss scan: Q1 and Q3 scan their ranges offset by one loss.

    Found in AcquisitionCondition.additional_conditions; the class cannot be called (it
    raises Exception("Inaccessible due to protection level")). Values are read-only.
    """
    def __new__(cls) -> NoReturn:
        """Refused: instances come only from the library. Always raises
        Exception("Inaccessible due to protection level").
        """
    @property
    def neutral_loss_mz(self) -> float | None:
        """The neutral loss (m/z), or None when the file stores none."""
    @property
    def q1_range(self) -> ValueRange | None:
        """The first quadrupole's m/z range, or None when the file stores none."""
    @property
    def q3_range(self) -> ValueRange | None:
        """The third quadrupole's m/z range, or None when the file stores none."""
    def __hash__(self) -> int:
        """A hash of neutral_loss_mz, q1_range, q3_range, agreeing with ==.

        The fields are folded as result = 31 * result + hash(field), from 1, None adding 0;
        __hash__() returns that unbounded integer, and hash() reduces it as for any int.
        """
    def __eq__(self, other: object) -> bool:
        """True when other is of this class, with equal neutral_loss_mz, q1_range, q3_range;
        False for any other object.
        """

class NeutralGainScanCondition(metaclass=_BoundType):
    """A triple-quadrupole neutral-gain scan: Q1 and Q3 scan their ranges offset by one gain.

    Found in AcquisitionCondition.additional_conditions; the class cannot be called (it
    raises Exception("Inaccessible due to protection level")). Values are read-only.
    """
    def __new__(cls) -> NoReturn:
        """Refused: instances come only from the library. Always raises
        Exception("Inaccessible due to protection level").
        """
    @property
    def neutral_gain_mz(self) -> float | None:
        """The neutral gain (m/z), or None when the file stores none."""
    @property
    def q1_range(self) -> ValueRange | None:
        """The first quadrupole's m/z range, or None when the file stores none."""
    @property
    def q3_range(self) -> ValueRange | None:
        """The third quadrupole's m/z range, or None when the file stores none."""
    def __hash__(self) -> int:
        """A hash of neutral_gain_mz, q1_range, q3_range, agreeing with ==.

        The fields are folded as result = 31 * result + hash(field), from 1, None adding 0;
        __hash__() returns that unbounded integer, and hash() reduces it as for any int.
        """
    def __eq__(self, other: object) -> bool:
        """True when other is of this class, with equal neutral_gain_mz, q1_range, q3_range;
        False for any other object.
        """

class ChromatogramFilterOption(metaclass=_BoundType):
    """One extracted-ion chromatogram request, for QualAnalysis.get_xic and get_multiple_xic.

    The option keeps the objects it is given and checks nothing; the XIC methods check what
    they read when they are called, so a changed option takes effect at the next call.

    Args:
        acquisition_condition: selects the spectra whose condition equals it.
        extract_mz_range: the m/z window summed in each spectrum, both ends included.
        retention_time_range: the retention-time window (minutes), both ends included; None
            takes every spectrum with a retention time.
    """
    def __init__(
        self,
        acquisition_condition: AcquisitionCondition,
        extract_mz_range: ValueRange,
        retention_time_range: ValueRange | None = None,
    ) -> None:
        """Keeps the three objects as given; see help(ChromatogramFilterOption)."""
    @property
    def extract_mz_range(self) -> ValueRange:
        """The m/z window summed in each spectrum, both ends included; settable, unchecked."""
    @extract_mz_range.setter
    def extract_mz_range(self, value: ValueRange) -> None: ...
    @property
    def acquisition_condition(self) -> AcquisitionCondition:
        """Selects the spectra whose condition equals it; settable, unchecked."""
    @acquisition_condition.setter
    def acquisition_condition(self, value: AcquisitionCondition) -> None: ...
    @property
    def retention_time_range(self) -> ValueRange | None:
        """The retention-time window (minutes), both ends included, or None for every
        spectrum with a retention time; settable, unchecked.
        """
    @retention_time_range.setter
    def retention_time_range(self, value: ValueRange | None) -> None: ...
