# Type stubs of vesk_data_access.quan.
# The docstrings are the module's help texts, written in by scripts/stub_docs.py.
"""Quantitative and analog analyses: stored chromatograms of compounds (SRM, SIM) and of
other detectors.
"""
from typing import NoReturn

from vesk_data_access.common import (
    ChromatogramPoint,
    CompoundTypes,
    PolarityTypes,
    QuanAnalysisTypes as QuanAnalysisTypes,
)

# The classes' metaclass, the binding layer's subclass of type.
class _BoundType(type): ...

class QuanAnalysis(metaclass=_BoundType):
    """One quantitative function: the stored SRM or SIM chromatogram of a compound.

    An SRM (selected reaction monitoring) chromatogram follows one transition, from the
    first quadrupole's m/z (q1) to the third's (q3); a SIM (selected ion monitoring) one
    follows one m/z (extract_value, within extract_tolerance). Got from
    Measurement.get_quan_analysis(); the class cannot be called (it raises
    Exception("Inaccessible due to protection level")). The chromatogram is decoded when the
    analysis is made: everything answers from memory, also after the file is closed.
    """
    def __new__(cls) -> NoReturn:
        """Refused: instances come only from the library. Always raises
        Exception("Inaccessible due to protection level").
        """
    @property
    def index(self) -> int:
        """The index given to Measurement.get_quan_analysis()."""
    @property
    def chromatogram_points(self) -> list[ChromatogramPoint]:
        """The stored chromatogram (retention time in minutes, intensity), in stored order: the
        same list on every call.
        """
    @property
    def collision_energy(self) -> float | None:
        """The collision energy, or None when the file stores none."""
    @property
    def compound_name(self) -> str | None:
        """The compound's name, or None when the file stores none."""
    @property
    def q1(self) -> float | None:
        """The first-quadrupole m/z of an SRM transition, or None when the file stores none."""
    @property
    def q3(self) -> float | None:
        """The third-quadrupole m/z of an SRM transition, or None when the file stores none."""
    @property
    def estimated_retention_time(self) -> float | None:
        """The compound's expected retention time (minutes), or None when the file stores none."""
    @property
    def extract_value(self) -> float | None:
        """The m/z that a SIM trace extracts, or None when the file stores none."""
    @property
    def extract_tolerance(self) -> float | None:
        """The m/z tolerance on either side of extract_value, or None when the file stores none."""
    @property
    def quan_analysis_type(self) -> QuanAnalysisTypes:
        """SRM or SIM; QuanAnalysisTypes.NA when the file stores none."""
    @property
    def compound_type(self) -> CompoundTypes:
        """Internal standard, reference or both; CompoundTypes.UNKNOWN when the file stores none."""
    @property
    def polarity(self) -> PolarityTypes:
        """The ion polarity; PolarityTypes.NA when the file stores none."""
    @property
    def concentration(self) -> float | None:
        """The compound's concentration as stored, or None when the file stores none."""
    @property
    def supplemental_properties(self) -> dict[str, str]:
        """Further properties of the function, name to value text: the same dictionary on every
        call, empty when the file stores none. A stored transition flag shows as
        "IsQuanTransition" ("True" or "False").
        """

class AnalogAnalysis(metaclass=_BoundType):
    """One analog function: the stored trace of a detector other than the mass spectrometer.

    Such as a UV channel or a pump's pressure. Got from Measurement.get_analog_analysis(); the
    class cannot be called (it raises Exception("Inaccessible due to protection level")).
    The trace is decoded when the analysis is made: everything answers from memory, also
    after the file is closed.
    """
    def __new__(cls) -> NoReturn:
        """Refused: instances come only from the library. Always raises
        Exception("Inaccessible due to protection level").
        """
    @property
    def index(self) -> int:
        """The index given to Measurement.get_analog_analysis()."""
    @property
    def chromatogram_points(self) -> list[ChromatogramPoint]:
        """The stored chromatogram (retention time in minutes, intensity), in stored order: the
        same list on every call.
        """
    @property
    def description(self) -> str | None:
        """What the trace shows, such as "UV 254 nm", or None when the file stores nothing."""
    @property
    def supplemental_properties(self) -> dict[str, str]:
        """Further properties of the trace, name to value text (such as its unit): the same
        dictionary on every call, empty when the file stores none.
        """
